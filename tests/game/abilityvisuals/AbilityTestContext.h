/*
 * Builds the render, input, sound, music and GUI systems without real devices and acts as the
 * ability context itself, so code under test can be handed the fixture. Getters give out those
 * systems and plain fields that a test sets directly, while calls such as messages to the host and
 * city hits are recorded for the test to inspect. Players come from addPlayer, and m_localId picks
 * the local one, from whose slot the islands are counted.
 */
#pragma once

#include "engine/InputSystem.h"
#include "engine/MusicSystem.h"
#include "engine/SoundSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "engine/network/NetworkMessage.h"
#include "engine/scene/Entity.h"
#include "game/abilityvisuals/AbilityClientContext.h"
#include "game/match/common/Player.h"
#include "platform/audio/AudioMachine.h"
#include "platform/audio/Event.h"
#include "platform/audio/EventSystem.h"
#include "platform/gfx/HeadlessMachine.h"
#include "platform/gui/GuiMachine.h"
#include "platform/gui/MovieView.h"
#include "platform/input/PadMachine.h"
#include "platform/os/FileSystem.h"
#include "tests/support/OwnTestFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace abilitytest {

// Every sound the ability presentation plays, as the sound project names them.
inline const std::vector<std::string>& abilitySounds()
{
    // SetUp registers every path exactly as spelled here, some with a leading slash and some
    // without, so keep the spelling when editing an entry.
    static const std::vector<std::string> sounds = {
        "global/sfx/strategy/ResourceAbilityUsed", "global/sfx/strategy/IncomingWarning",
        "/global/sfx/rsa/RadarJamActive", "/global/sfx/rsa/RadarJamUsed",
        "global/sfx/strategy/ResourceAbilityMenuOpen", "global/sfx/strategy/ResourceAbilityMenuOver",
        "global/sfx/puzzle/ResourceLevelReached", "/global/sfx/rsa/StarGeneratorActivated",
        "/global/sfx/rsa/StarGeneratorTransformed", "/global/sfx/rsa/StarGeneratorOver",
        "/global/sfx/rsa/MissileZapper", "/global/sfx/gui/DisruptThunder"};
    return sounds;
}

// The engine systems a client's ability presentation runs on, headless, with a scripted match: its
// players, the local player, the globe's islands and the messages sent to the host.
class AbilityFixture : public ::testing::Test, public qv::AbilityClientContext {
protected:
    // Systems are built in order of need: input takes the renderer, music takes the sound system,
    // and the GUI takes renderer, input and sound. A failed ASSERT returns from this function
    // alone, so the SetUp of a derived fixture that called it would still run on.
    void SetUp() override
    {
        ASSERT_TRUE(platform::os::createFolder("data/gui"));
        platform::audio::ProjectDefinition project;
        project.groups = {"global"};
        // Each path becomes one event with the same four parameters, so a new sound needs just an
        // entry in abilitySounds unless it uses another parameter.
        for (const std::string& path : abilitySounds())
            project.events.push_back(platform::audio::EventDefinition{
                path, "master", 16, 1.0f, {"RelativeTime", "RelativeLocation", "Location", "Level"}});
        platform::audio::AudioMachine machine;
        // The key is the sound system's root folder followed by the project name passed to
        // loadProject below; change them together.
        machine.projectFiles["data/sounds/master/Abilities.fev"] = project;
        // Installed before the sound system is created, so that the project is there when it gets
        // loaded.
        platform::audio::setAudioMachine(machine);
        tamsic::graphics::RenderMode mode;
        mode.width = 1280;
        mode.height = 1024;
        m_render = std::make_unique<tamsic::graphics::RenderSystem>(mode);
        m_input = std::make_unique<tamsic::InputSystem>(*m_render);
        m_sound = std::make_unique<tamsic::SoundSystem>("data/sounds/", true);
        ASSERT_TRUE(m_sound->loadProject("master/Abilities.fev"));
        m_music = std::make_unique<tamsic::MusicSystem>(*m_sound);
        m_guiSystem = std::make_unique<tamsic::gui::GUISystem>(*m_render, m_input.get(), m_sound.get());
    }

    // Music goes before the sound system it was built on, and the renderer goes last. The platform
    // machines are global state, so they are reset after the systems are gone and the next test
    // starts without this one's pads, sounds or movies.
    void TearDown() override
    {
        m_input.reset();
        m_guiSystem.reset();
        m_music.reset();
        m_sound.reset();
        m_render.reset();
        platform::input::padMachine::reset();
        platform::gfx::HeadlessMachine::reset();
        platform::audio::resetAudioMachine();
        platform::gui::GuiMachine::reset();
    }

    // The reference stays valid when more players are added, because the vector holds pointers and
    // growing it moves no player. Ids and slots are not checked for duplicates; the lookups below
    // return the first match.
    qv::Player& addPlayer(std::uint8_t id, std::int32_t slot, std::int32_t city = 0)
    {
        m_players.push_back(std::make_unique<qv::Player>(L"P" + std::to_wstring(id), id, slot, false, false));
        qv::Player& player = *m_players.back();
        player.setCity(city);
        player.setHealth(100);
        player.setStateFlags(1 | 2);
        return player;
    }

    // Adds up the starts of every instance of the event, so one instance started twice counts as
    // 2, and a path with no instances gives 0.
    std::int32_t starts(const std::string& path) const
    {
        std::int32_t count = 0;
        for (const auto& instance : m_sound->getEventSystem()->getInstances(path))
            count += instance->getStartCount();
        return count;
    }

    // Keeps just the method names, in the order methodCalls lists them, so a test can compare a
    // whole sequence without the arguments.
    static std::vector<std::string> calls(const tamsic::gui::GUI& movie)
    {
        std::vector<std::string> names;
        for (const auto& call : movie.getMovieView().methodCalls())
            names.push_back(call.method);
        return names;
    }

    // AbilityClientContext
    const tamsic::ConfigFile& getRules() const override { return m_rules; }
    tamsic::InputSystem* getInputSystem() const override { return m_input.get(); }
    tamsic::SoundSystem* getSoundSystem() const override { return m_sound.get(); }
    tamsic::MusicSystem* getMusicSystem() const override { return m_music.get(); }
    tamsic::gui::GUISystem* getGuiSystem() const override { return m_guiSystem.get(); }
    bool isMouseControllerDisabled() const override { return m_mouseControllerDisabled; }
    bool isGamePadRumbleEnabled() const override { return m_rumbleEnabled; }
    std::int32_t getFlippedMouseButtons() const override { return m_flippedMouseButtons; }
    tamsic::Signal<>& inputSettingsChanged() override { return m_inputSettingsChanged; }
    bool isGameInputEnabled() const override { return m_gameInputEnabled; }
    // Returns what setViewMatrix last stored, so a view changed by the code under test is what it
    // reads back next.
    tamsic::Matrix4 getViewMatrix() const override { return m_view; }
    tamsic::Matrix4 getProjectionMatrix() const override { return {}; }
    void setViewMatrix(const tamsic::Matrix4& view) override { m_view = view; }
    void showAimCursor() override { ++m_aimCursors; }
    // Null until a test has added a player whose id equals m_localId.
    qv::Player* getLocalPlayer() const override { return getPlayerById(m_localId); }
    qv::Player* getPlayerById(std::uint8_t id) const override
    {
        for (const auto& player : m_players)
            if (player->getId() == id)
                return player.get();
        return nullptr;
    }
    qv::Player* getPlayerByGlobeSlot(std::int32_t slot) const override
    {
        for (const auto& player : m_players)
            if (player->getGlobeSlot() == slot)
                return player.get();
        return nullptr;
    }
    void sendToHost(const tamsic::network::NetworkMessage& message) override { m_sent.push_back(message); }
    // Handlers are stored and not called by the fixture; a test fetches one by message id and
    // invokes it. A second handler for the same id replaces the first.
    void addMessageHandler(std::uint32_t id, MessageHandler handler) override { m_handlers[id] = std::move(handler); }
    // Counts islands around a ring of six from the local player's slot, which is island 0. With
    // local slot 4, slot 1 gives (1 - 4) % 6 = -3, then -3 + 6 = 3; without the added 6 the C++
    // remainder would stay negative.
    std::int32_t getIslandIndex(std::int32_t slot) const override { return ((slot - localSlot()) % 6 + 6) % 6; }
    // Inverse of getIslandIndex for islands 0 to 5: with local slot 4, island 3 gives 7 % 6 = 1.
    std::int32_t getGlobeSlot(std::int32_t island) const override { return (island + localSlot()) % 6; }
    tamsic::Vector3 getGlobePosition() const override { return {0.0f, 0.0f, -400.0f}; }
    // Uses find because operator[] would insert an empty node for an unknown id.
    std::shared_ptr<tamsic::scene::Entity> getCityNode(std::uint8_t id) const override
    {
        const auto found = m_cityNodes.find(id);
        return found == m_cityNodes.end() ? nullptr : found->second;
    }
    void onCityMissileHit(std::uint8_t id, std::int32_t damage) override { m_cityHits.emplace_back(id, damage); }
    void playCityKillEffect(std::uint8_t id) override { m_killEffects.push_back(id); }

    // Falls back to slot 0 without a local player, so that islands and slots then have the same
    // numbers.
    std::int32_t localSlot() const
    {
        const qv::Player* const local = getLocalPlayer();
        return local != nullptr ? local->getGlobeSlot() : 0;
    }

    // Each test reads and writes its movies in a folder of its own.
    testsupport::OwnTestFolder m_folder;
    // The systems are null before SetUp and again after TearDown.
    std::unique_ptr<tamsic::graphics::RenderSystem> m_render;
    std::unique_ptr<tamsic::InputSystem> m_input;
    std::unique_ptr<tamsic::SoundSystem> m_sound;
    std::unique_ptr<tamsic::MusicSystem> m_music;
    std::unique_ptr<tamsic::gui::GUISystem> m_guiSystem;
    tamsic::ConfigFile m_rules;
    // The getters read these switches on every call, so a test may flip one midway and the next
    // query sees it.
    bool m_mouseControllerDisabled = false;
    bool m_rumbleEnabled = true;
    std::int32_t m_flippedMouseButtons = 0;
    tamsic::Signal<> m_inputSettingsChanged;
    bool m_gameInputEnabled = true;
    tamsic::Matrix4 m_view{};
    std::int32_t m_aimCursors = 0;
    std::vector<std::unique_ptr<qv::Player>> m_players;
    std::uint8_t m_localId = 0;
    // Copies of the messages in the order they were sent.
    std::vector<tamsic::network::NetworkMessage> m_sent;
    std::map<std::uint32_t, MessageHandler> m_handlers;
    // Filled by the tests; a player without an entry has no city node.
    std::map<std::uint8_t, std::shared_ptr<tamsic::scene::Entity>> m_cityNodes;
    std::vector<std::pair<std::uint8_t, std::int32_t>> m_cityHits;
    std::vector<std::uint8_t> m_killEffects;
};

} // namespace abilitytest
