/*
 * Feeds short project texts to ProjectFileParser and checks what a good text yields, how a bad one
 * is refused, and how EventSystem passes both outcomes on. The first two tests call parse directly
 * on strings, so they touch neither disk nor audio system. The last one writes two project files
 * to a folder of its own and loads them by name, which shows that the parser's message comes out
 * of getLastLoadError unchanged. Throughout, a refusal is recognised by the line number and the
 * start of its reason.
 */
#include "support/ScopedAudioMachine.h"

#include "platform/audio/AudioMachine.h"
#include "platform/audio/EventSystem.h"
#include "platform/audio/ProjectFileParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace platform::audio;

namespace {

TEST(ProjectFileParserTest, ReadsEveryDeclaration)
{
    // The header has to come first; after it a comment, a blank line and a line ending in \r\n are
    // mixed in, and none of them may disturb the values read. The \r in particular must not end up
    // in the category path.
    const std::string text = "QVSOUND 1\n"
                             "# a comment\n"
                             "\n"
                             "category sfx/ingame\r\n"
                             "group global/sfx\n"
                             "event global/sfx/click category=sfx max=4 volume=0.5 parameter=pitch parameter=size\n"
                             "event global/sfx/plain\n"
                             "reverb Space room=-1000 decayTime=7.5\n"
                             "cue 3\n"
                             "musicparameter 7\n";
    ProjectDefinition definition;
    std::string error;
    ASSERT_TRUE(ProjectFileParser::parse(text, definition, error)) << error;
    EXPECT_EQ(definition.categories, (std::vector<std::string>{"sfx/ingame"}));
    EXPECT_EQ(definition.groups, (std::vector<std::string>{"global/sfx"}));
    ASSERT_EQ(definition.events.size(), 2u);
    const EventDefinition& click = definition.events[0];
    EXPECT_EQ(click.path, "global/sfx/click");
    EXPECT_EQ(click.category, "sfx");
    EXPECT_EQ(click.maxInstances, 4);
    EXPECT_EQ(click.volume, 0.5f);
    EXPECT_EQ(click.parameters, (std::vector<std::string>{"pitch", "size"}));
    // The second event gives no attributes, so these two values are the defaults: category master
    // and one instance.
    EXPECT_EQ(definition.events[1].category, "master");
    EXPECT_EQ(definition.events[1].maxInstances, 1);
    // The count has to be asserted before the lookups below, because operator[] on a map inserts a
    // default preset for a missing key and would hide that nothing was read.
    ASSERT_EQ(definition.reverbPresets.count("Space"), 1u);
    EXPECT_EQ(definition.reverbPresets["Space"].room, -1000.0f);
    EXPECT_EQ(definition.reverbPresets["Space"].decayTime, 7.5f);
    // The text sets only room and decayTime, so 100 is the value a preset starts with.
    EXPECT_EQ(definition.reverbPresets["Space"].density, 100.0f);
    EXPECT_EQ(definition.musicCues, (std::vector<std::int32_t>{3}));
    EXPECT_EQ(definition.musicParameters, (std::vector<std::int32_t>{7}));
}

TEST(ProjectFileParserTest, RefusesAnyLineItCannotUseAndNamesIt)
{
    // The error is only the beginning of the expected message, so a case may stop before the part
    // that doesn't matter to it.
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "empty file"},
        {"QVSOUND 2\n", "line 1: not a sound project"},
        {"category sfx\n", "line 1: not a sound project"},
        {"QVSOUND 1\nsound x\n", "line 2: unknown declaration"},
        {"QVSOUND 1\ncategory\n", "line 2: category takes one path"},
        {"QVSOUND 1\ngroup a\ngroup a\n", "line 3: repeated group"},
        {"QVSOUND 1\nevent a\nevent a\n", "line 3: repeated event"},
        {"QVSOUND 1\nevent a max=0\n", "line 2: max must be 1..256"},
        {"QVSOUND 1\nevent a max=257\n", "line 2: max must be 1..256"},
        {"QVSOUND 1\nevent a max=2x\n", "line 2: max must be"},
        {"QVSOUND 1\nevent a volume=nan\n", "line 2: volume must be 0..1"},
        {"QVSOUND 1\nevent a volume=1.5\n", "line 2: volume must be 0..1"},
        {"QVSOUND 1\nevent a loud\n", "line 2: \"loud\" is no key=value"},
        {"QVSOUND 1\nevent a colour=red\n", "line 2: unknown event attribute"},
        {"QVSOUND 1\nreverb r room=inf\n", "line 2: reverb room is no finite number"},
        {"QVSOUND 1\nreverb r echo=1\n", "line 2: unknown reverb attribute"},
        {"QVSOUND 1\ncue one\n", "line 2: cue takes one integer"},
        {"QVSOUND 1\ncue 99999999999\n", "line 2: cue takes one integer"},
        {"QVSOUND 1\ncue 3\nmusicparameter 3\ncue 3\n", "line 4: repeated cue 3"},
        {"QVSOUND 1\ncue 3\ncue 03\n", "line 3: repeated cue 3"},
        {"QVSOUND 1\nmusicparameter 7\ncue 7\nmusicparameter 7\n", "line 4: repeated musicparameter 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ProjectDefinition definition;
        // A marker that has to survive: a refused text must leave the caller's definition as it
        // was. The repeated group shows this best, since its first "group a" is valid and still
        // must not appear in the result.
        definition.groups.push_back("kept");
        std::string error;
        EXPECT_FALSE(ProjectFileParser::parse(c.text, definition, error));
        // rfind with position 0 can only match at the very start, so this is a prefix test; a
        // match further into the message doesn't count.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(definition.groups, (std::vector<std::string>{"kept"}));
    }
    ProjectDefinition definition;
    std::string error;
    // The text is one byte longer than the limit. Only the refusal is checked here, not its
    // wording.
    EXPECT_FALSE(ProjectFileParser::parse(std::string(ProjectFileParser::MAX_FILE_BYTES + 1, '#'), definition, error));
}

TEST(ProjectFileParserTest, TheEventSystemReadsProjectsFromDisk)
{
    // Declared before the EventSystem so that it is destroyed after it, as locals go in reverse
    // order.
    const testsupport::ScopedAudioMachine defaultMachine;
    // The process id keeps test processes that run at the same time in one working directory from
    // sharing or deleting each other's folder.
    const std::filesystem::path folder = std::filesystem::path("sound-projects-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before anything loads it.
    std::ofstream(folder / "good.fev") << "QVSOUND 1\ncategory music\ngroup global/sfx\nevent global/sfx/click\n";
    std::ofstream(folder / "bad.fev") << "QVSOUND 1\nnonsense\n";

    EventSystem system;
    ASSERT_EQ(system.init(8), Result::Ok);
    system.setMediaPath(folder.string() + "/");
    std::shared_ptr<Project> project;
    // No bank is written beside the project, and load still has to answer Ok.
    ASSERT_EQ(system.load("good.fev", project), Result::Ok);
    std::shared_ptr<EventCategory> category;
    EXPECT_EQ(system.getCategory("music", category), Result::Ok);
    // A group comes back as a plain pointer, unlike the category and the event, so this test holds
    // no share in it.
    EventGroup* group = nullptr;
    EXPECT_EQ(system.getGroup("global/sfx", EventSystem::EventCache::Off, group), Result::Ok);
    std::shared_ptr<Event> event;
    EXPECT_EQ(system.getEvent("global/sfx/click", event), Result::Ok);

    EXPECT_EQ(system.load("bad.fev", project), Result::InvalidFile);
    // Here the whole message is compared, including the offending word in quotes.
    EXPECT_EQ(system.getLastLoadError(), "line 2: unknown declaration \"nonsense\"");
    EXPECT_EQ(system.load("missing.fev", project), Result::FileNotFound);
    std::filesystem::remove_all(folder);
}

} // namespace
