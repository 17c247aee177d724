/*
 * Runs an event system against an in-memory machine whose one project has one category and one
 * event. The fixture installs the machine, then creates and initialises the system, leaving the
 * load to the tests. They check the category tree, volume limits, unloading, and calls made before
 * init.
 */
#include "support/ScopedAudioMachine.h"

#include "platform/audio/AudioMachine.h"
#include "platform/audio/EventSystem.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform::audio;

namespace {

class EventSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AudioMachine machine;
        ProjectDefinition project;
        project.categories = {"sfx/ingame/ui"};
        project.events = {EventDefinition{"sfx/click", "sfx/ingame/ui", 1, 1.0f, {}}};
        // The key is the media path set below joined to the name the tests load: "media/" +
        // "p.fev".
        machine.projectFiles["media/p.fev"] = project;
        m_audioMachine.use(machine);
        ASSERT_EQ(EventSystem::create(m_system), Result::Ok);
        ASSERT_EQ(m_system->init(8), Result::Ok);
        m_system->setMediaPath("media/");
    }

    testsupport::ScopedAudioMachine m_audioMachine;
    // Declared after the machine, so it is destroyed first.
    std::unique_ptr<EventSystem> m_system;
};

} // namespace

TEST_F(EventSystemTest, CategoryParentsAreMadeUpToMaster)
{
    std::shared_ptr<Project> project;
    ASSERT_EQ(m_system->load("p.fev", project), Result::Ok);
    std::shared_ptr<EventCategory> ui;
    // The lookup takes a leading slash, though getPath() gives paths without one.
    ASSERT_EQ(m_system->getCategory("/sfx/ingame/ui", ui), Result::Ok);
    ASSERT_NE(ui->getParent(), nullptr);
    EXPECT_EQ(ui->getParent()->getPath(), "sfx/ingame");
    EXPECT_EQ(ui->getParent()->getParent()->getPath(), "sfx");
    EXPECT_EQ(ui->getParent()->getParent()->getParent()->getPath(), "master");

    std::shared_ptr<EventCategory> sfx = ui->getParent()->getParent();
    EXPECT_EQ(sfx->setVolume(2.0f), Result::Ok);
    // A volume above 1 is accepted but reads back as 1; NaN is refused and leaves the old value.
    EXPECT_EQ(sfx->getVolume(), 1.0f);
    EXPECT_EQ(sfx->setVolume(std::nanf("")), Result::InvalidParameter);
    EXPECT_EQ(sfx->getVolume(), 1.0f);
}

TEST_F(EventSystemTest, UnloadingAProjectEndsItsEvents)
{
    std::shared_ptr<Project> project;
    ASSERT_EQ(m_system->load("p.fev", project), Result::Ok);
    std::shared_ptr<Event> event;
    ASSERT_EQ(m_system->getEvent("sfx/click", event), Result::Ok);
    std::weak_ptr<Event> held = event;
    // With the test's own reference gone, the weak pointer expires only if the system lets go too.
    event.reset();
    ASSERT_EQ(m_system->unload(project), Result::Ok);
    project.reset();
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(m_system->getEvent("sfx/click", event), Result::NotFound);
}

TEST_F(EventSystemTest, NothingLoadsBeforeInit)
{
    // SetUp has already initialised m_system, so this needs a second one.
    std::unique_ptr<EventSystem> fresh;
    ASSERT_EQ(EventSystem::create(fresh), Result::Ok);
    std::shared_ptr<Project> project;
    EXPECT_EQ(fresh->load("p.fev", project), Result::NotInitialized);
    std::shared_ptr<MusicPlayer> music;
    EXPECT_EQ(fresh->getMusicPlayer(music), Result::NotInitialized);
}
