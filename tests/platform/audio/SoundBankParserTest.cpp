/*
 * Checks SoundBankParser from single attributes up to the bank the game ships, and uses
 * Synthesizer to turn accepted recipes into samples. Small texts show how sounds of tones, musical
 * sounds and cues are read, and long tables of faulty texts show that a refusal names the line at
 * fault. A sweep then replaces numbers in a valid bank with hostile ones and synthesizes whatever
 * is still accepted. The last two tests read the shipped bank: one matches it against the sound
 * project in both directions, the other measures the peaks of its sounds.
 */
#include "support/ShippedSoundProject.h"
#include "support/TestPaths.h"

#include "platform/audio/SoundBankParser.h"
#include "platform/audio/Synthesizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

using namespace platform::audio;

namespace {

const std::string HEADER = "QVBANK 1\n";

// Parses a text that has to be refused and returns the reason. The expectation isn't fatal, so if
// the bank is accepted the failure is recorded here with the text, and the caller still gets a
// string to compare.
std::string parseError(const std::string& text)
{
    SoundBank bank;
    std::string error;
    EXPECT_FALSE(SoundBankParser::parse(text, bank, error)) << text;
    return error;
}

} // namespace

TEST(SoundBankParserTest, ReadsSoundsCuesAndMusicalSounds)
{
    // The indented lines belong to the sound or cue above them. Attributes and bare words such as
    // loop and accent stand on the same line as the values, and in a part the notes follow the
    // attributes.
    const std::string text = HEADER +
        "# a comment\n"
        "sound /ui/click gain=0.5 map=Chain:pitch:1:8:1:2 map=Pan:pan:-1:1:-1:1\n"
        "  tone sine length=0.05 from=1200 to=800 attack=0 decay=0.04 sustain=0 release=0.005 level=0.6\n"
        "  tone noise length=0.2 at=0.1 lowpass=4000 lowpassTo=200 highpass=100\n"
        "sound music/menu loop tempo=100 beats=4\n"
        "  part triangle level=0.3 C4/1 Eb4/1 F#4/1 -/1\n"
        "cue 7 tempo=120 beats=8 map=2:accent:0:1:0:1\n"
        "  drum kick x...\n"
        "  part saw accent pan=-0.5 A2/8\n";
    SoundBank bank;
    std::string error;
    ASSERT_TRUE(SoundBankParser::parse(text, bank, error)) << error;

    // at() throws when the path is missing, which fails the test instead of inserting an empty
    // recipe as operator[] would.
    const EventRecipe& click = bank.events.at("ui/click");
    EXPECT_FALSE(click.loop);
    EXPECT_FLOAT_EQ(click.gain, 0.5f);
    // Fatal, because the lines below index both layers.
    ASSERT_EQ(click.layers.size(), 2u);
    EXPECT_EQ(click.layers[0].waveform, Waveform::Sine);
    EXPECT_FLOAT_EQ(click.layers[0].toHz, 800.0f);
    EXPECT_FLOAT_EQ(click.layers[1].toHz, click.layers[1].fromHz); // no sweep unless asked
    // A sound lasts until its latest tone ends: the sine stops at 0.05 s, the noise starts at 0.1
    // s and runs for 0.2 s, which makes 0.3 s.
    EXPECT_FLOAT_EQ(click.seconds(), 0.3f);
    ASSERT_EQ(click.mappings.size(), 2u);
    EXPECT_EQ(click.mappings[0].target, ParameterTarget::Pitch);
    // The map takes 1..8 to 1..2 in a straight line. 4.5 lies 3.5 of 7 along the input, which is
    // half, so the output is 1.5.
    EXPECT_FLOAT_EQ(click.mappings[0].map(4.5f), 1.5f);
    EXPECT_FLOAT_EQ(click.mappings[0].map(100.0f), 2.0f); // clamped at the range's ends
    // The pan map takes -1..1 to itself, so -3 is held at the lower end.
    EXPECT_FLOAT_EQ(click.mappings[1].map(-3.0f), -1.0f);

    const EventRecipe& menu = bank.events.at("music/menu");
    EXPECT_TRUE(menu.loop);
    ASSERT_TRUE(menu.musical);
    ASSERT_EQ(menu.music.parts.size(), 1u);
    // Notes become MIDI numbers with C4 at 60: Eb4 is three semitones higher, F#4 six, and the
    // rest written as "-" is stored as -1.
    const std::vector<std::int32_t> notes{60, 63, 66, -1};
    for (std::size_t i = 0; i < notes.size(); ++i)
        EXPECT_EQ(menu.music.parts[0].notes[i].midi, notes[i]);
    // Four beats at 100 beats a minute: 4 * 60 / 100 = 2.4 s.
    EXPECT_FLOAT_EQ(menu.seconds(), 2.4f);

    const CueRecipe& cue = bank.cues.at(7);
    // Eight beats at 120 a minute last 4 s, although the drum pattern has only four steps.
    EXPECT_FLOAT_EQ(cue.seconds(), 4.0f);
    ASSERT_EQ(cue.drums.size(), 1u);
    EXPECT_EQ(cue.drums[0].steps, "x...");
    EXPECT_TRUE(cue.parts.at(0).accent);
    // Accent is accepted as a target in a cue; the table below shows that a sound of tones refuses
    // it.
    EXPECT_EQ(cue.mappings.at(0).target, ParameterTarget::Accent);
}

// Every fault refuses the whole bank and names its line.
TEST(SoundBankParserTest, RefusesImpossibleRecipesWithTheirLine)
{
    const std::string sound = "sound a\n";
    const std::string cue = "cue 1 tempo=120 beats=4\n";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"QVSOUND 1\n", "line 1: not a sound bank"},
        {"", "empty file"},
        {HEADER + "noise length=1\n", "line 2: unknown declaration \"noise\""},
        {HEADER + "tone sine length=1\n", "line 2: tone outside a sound of tones"},
        {HEADER + sound + "tone sine length=1\n" + sound, "line 4: repeated sound \"a\""},
        {HEADER + sound + "tone organ length=1\n", "line 3: tone takes a waveform"},
        {HEADER + sound + "tone sine from=440\n", "line 3: tone without a length"},
        {HEADER + sound + "tone sine length=nan\n", "line 3: length is no finite number"},
        {HEADER + sound + "tone sine length=inf\n", "line 3: length is no finite number"},
        {HEADER + sound + "tone sine length=1 from=-5\n", "line 3: from must be 20..20000"},
        {HEADER + sound + "tone sine length=1 lowpass=99999\n", "line 3: lowpass must be 20..20000"},
        {HEADER + sound + "tone sine length=1 level=2\n", "line 3: level must be 0..1"},
        {HEADER + sound + "tone sine length=25\n", "line 3: length must be"},
        {HEADER + sound + "tone sine length=5 at=18\n", "line 3: tone ends after"},
        {HEADER + sound + "tone sine length=0.1 attack=0.1 release=0.1\n", "line 3: attack and release are longer"},
        {HEADER + sound + "tone sine length=1 colour=red\n", "line 3: unknown tone attribute \"colour\""},
        {HEADER + sound + "tone sine length=1 level\n", "line 3: \"level\" is no key=value"},
        {HEADER + "sound a gain=1.5\n", "line 2: gain must be 0..1"},
        {HEADER + "sound a map=Chain:pitch:1:8:1\n", "line 2: map takes"},
        {HEADER + "sound a map=Chain:accent:0:1:0:1\n", "line 2: map target must be pitch, pan or level"},
        {HEADER + "sound a map=Chain:pitch:0:1:0:9\n", "line 2: map output must be 0.25..4"},
        {HEADER + "sound a map=Chain:pitch:nan:1:1:2\n", "line 2: map input range"},
        {HEADER + sound, "line 2: sound \"a\" has no tone"},
        {HEADER + "sound a tempo=100\n", "line 2: a musical sound takes both tempo= and beats="},
        {HEADER + "sound a tempo=40 beats=64\n", "line 2: sound longer than"},
        {HEADER + "cue x tempo=120 beats=4\n", "line 2: cue takes a number"},
        {HEADER + "cue 1 beats=4\n", "line 2: cue without tempo= and beats="},
        {HEADER + "cue 1 tempo=500 beats=4\n", "line 2: tempo must be 40..240"},
        {HEADER + "cue 1 tempo=120 beats=0\n", "line 2: beats must be 1..64"},
        {HEADER + "cue 1 tempo=40 beats=64\n", "line 2: cue longer than"},
        {HEADER + "cue 1 tempo=120 beats=4 map=x:pitch:0:1:1:2\n", "line 2: a cue maps music parameters by their number"},
        {HEADER + cue + "drum kick x...\n" + cue, "line 4: repeated cue 1"},
        {HEADER + cue, "line 2: cue 1 has no part or drum"},
        {HEADER + "part sine C4/1\n", "line 2: part outside a cue or musical sound"},
        {HEADER + cue + "part noise C4/1\n", "line 3: part takes a waveform"},
        {HEADER + cue + "part sine H4/1\n", "line 3: \"H4/1\" is no note/beats"},
        {HEADER + cue + "part sine C4\n", "line 3: \"C4\" is no note/beats"},
        {HEADER + cue + "part sine C9/1\n", "line 3: \"C9/1\" is no note/beats"},
        {HEADER + cue + "part sine C4/0\n", "line 3: note length in \"C4/0\" must be 0.0625..4 beats"},
        {HEADER + cue + "part sine C4/5\n", "line 3: note length in \"C4/5\" must be 0.0625..4 beats"},
        {HEADER + cue + "part sine level=1\n", "line 3: part without notes"},
        {HEADER + cue + "drum cowbell x...\n", "line 3: drum takes a kind"},
        {HEADER + cue + "drum kick x.o.\n", "line 3: \"x.o.\" is no step pattern"},
        {HEADER + cue + "drum kick pan=2 x...\n", "line 3: pan must be -1..1"},
        {HEADER + cue + "drum kick\n", "line 3: drum without steps"},
        {HEADER + sound + "tone sine length=1\n" + "drum kick x...\n", "line 4: drum outside a cue or musical sound"},
    };
    // The second parseError call stands in the failure message, so it runs only when the
    // comparison has failed.
    for (const auto& [text, error] : cases)
        EXPECT_EQ(parseError(text).rfind(error, 0), 0u) << text << "\n gave: " << parseError(text);
}

// Whatever a recipe asks for is bounded before anything is synthesized: hostile lengths, beats, counts
// and tempos refuse the bank with their line.
TEST(SoundBankParserTest, RefusesHostileLengthsBeatsAndCountsWithTheirLine)
{
    // With 64 beats the longest note allowed grows to 64, so 65 in the table below is just
    // outside, where the four-beat cue above already refuses 5.
    const std::string cue64 = "cue 1 tempo=120 beats=64\n";
    const std::string sound = "sound a\n";
    // Puts a space before each copy, so the result can be appended directly to a line that ends in
    // a word.
    const auto repeated = [](const std::string& word, int count) {
        std::string words;
        for (int i = 0; i < count; ++i)
            words += " " + word;
        return words;
    };
    // Counts go one past their limit: 257 notes or steps against 256, and 17 maps against 16. For
    // beats, a fraction such as 2.5 and a number too big for 32 bits such as 4000000000 get the
    // same range message as -1, so neither is rounded or wrapped into the range. Small positive
    // lengths are refused as well as negative ones.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {HEADER + cue64 + "part sine C4/0.000001\n", "line 3: note length in \"C4/0.000001\" must be 0.0625..64 beats"},
        {HEADER + cue64 + "part sine C4/1e-30\n", "line 3: note length in \"C4/1e-30\" must be"},
        {HEADER + cue64 + "part sine C4/1 -/0.01\n", "line 3: note length in \"-/0.01\" must be"},
        {HEADER + cue64 + "part sine C4/-1\n", "line 3: note length in \"C4/-1\" must be"},
        {HEADER + cue64 + "part sine C4/65\n", "line 3: note length in \"C4/65\" must be"},
        {HEADER + cue64 + "part sine C4/1e30\n", "line 3: note length in \"C4/1e30\" must be"},
        {HEADER + cue64 + "part sine" + repeated("C4/1", 257) + "\n", "line 3: more than 256 notes"},
        {HEADER + cue64 + "drum hat " + std::string(257, 'x') + "\n", "line 3: \"xxx"},
        {HEADER + "cue 1 tempo=0.000001 beats=4\n", "line 2: tempo must be 40..240"},
        {HEADER + "cue 1 tempo=1e30 beats=4\n", "line 2: tempo must be 40..240"},
        {HEADER + "cue 1 tempo=120 beats=4000000000\n", "line 2: beats must be 1..64"},
        {HEADER + "cue 1 tempo=120 beats=-1\n", "line 2: beats must be 1..64"},
        {HEADER + "cue 1 tempo=120 beats=2.5\n", "line 2: beats must be 1..64"},
        {HEADER + "sound a tempo=120 beats=1e9\n", "line 2: beats must be 1..64"},
        {HEADER + sound + "tone sine length=0.000001\n", "line 3: length must be"},
        {HEADER + sound + "tone sine length=1 at=-1\n", "line 3: at must be"},
        {HEADER + sound + "tone sine length=1 at=1e30\n", "line 3: at must be"},
        {HEADER + sound + "tone sine length=1 decay=1e30\n", "line 3: decay must be"},
        {HEADER + sound + "tone sine length=1 release=-0.1\n", "line 3: release must be"},
        {HEADER + sound + "tone sine length=1 from=0\n", "line 3: from must be 20..20000"},
        {HEADER + cue64 + "part sine attack=1e30 C4/1\n", "line 3: attack must be"},
        {HEADER + "sound a" + repeated("map=P:level:0:1:0:1", 17) + "\n", "line 2: more than 16 maps"},
        {HEADER + "cue 1 tempo=120 beats=4" + repeated("map=1:level:0:1:0:1", 17) + "\n", "line 2: more than 16 maps"},
    };
    // The text is cut to 200 characters because the repeated notes and maps would flood the
    // message.
    for (const auto& [text, error] : cases)
        EXPECT_EQ(parseError(text).rfind(error, 0), 0u) << text.substr(0, 200) << "\n gave: " << parseError(text);
}

// Every number of a small bank swapped in turn for a hostile one: the bank is refused, or it is
// synthesized in bounded time into finite samples.
TEST(SoundBankParserTest, HostileNumbersAnywhereAreRefusedOrMakeABoundedBank)
{
    // The unchanged lines form a small bank with a sound of tones, a musical sound and a cue, so
    // the numbers swapped below reach tone, part and drum attributes, maps, note lengths, tempo
    // and beats.
    const std::vector<std::string> lines = {
        "sound a gain=0.5 map=P:pitch:0:1:1:2",
        "tone sine length=0.05 at=0.01 from=440 to=220 attack=0.01 decay=0.01 sustain=0.5 release=0.01 level=0.5 lowpass=2000",
        "sound b tempo=120 beats=2",
        "part square level=0.3 attack=0.01 release=0.01 C4/0.5 -/0.25 E4/0.25",
        "cue 1 tempo=240 beats=2 gain=0.5 map=1:pitch:0:1:1:2",
        "part triangle pan=0.5 C4/1 G4/1",
        "drum kick level=0.5 pan=-0.5 x.x.",
    };
    // These values sit at or beyond typical edges: 65 is one more than the most beats allowed, and
    // 4294967296 is 2 to the power of 32, which would become 0 if it were cut to 32 bits. Some
    // remain valid in some places, so a swap may be accepted.
    const std::vector<std::string> hostile = {"0", "-1", "0.000001", "1e-30", "1e30", "65", "4294967296", "nan"};
    int accepted = 0;
    int refused = 0;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const std::string& original = lines[line];
        // Each number in the line: a run of digits and points after '=', '/' or ':'.
        for (std::size_t at = 0; at < original.size(); ++at) {
            // Only a number right after one of these separators is a candidate. Digits inside
            // words, such as the 4 of C4, are left alone.
            if (std::string("=/:").find(original[at]) == std::string::npos)
                continue;
            const std::size_t start = at + 1;
            // A number that ends the line, such as the 2 in "beats=2", gives npos here; the
            // minimum turns that into the line's length so that substr below stays in bounds.
            const std::size_t end = std::min(original.find_first_not_of("0123456789.", start), original.size());
            // Nothing numeric follows the separator, as in "map=P". A negative number is skipped
            // too, since the minus sign isn't in the set: "pan=-0.5" is not swapped.
            if (end == start)
                continue;
            for (const std::string& value : hostile) {
                std::string text = HEADER;
                // The bank is rebuilt in full with one number changed in one line. For the first
                // line and "nan", "gain=0.5" becomes "gain=nan" while the other six lines stay as
                // they are.
                for (std::size_t other = 0; other < lines.size(); ++other)
                    text += (other == line ? original.substr(0, start) + value + original.substr(end) : lines[other]) + "\n";
                SoundBank bank;
                std::string error;
                if (!SoundBankParser::parse(text, bank, error)) {
                    ++refused;
                    // Only the form is checked: the reason has to start with a line number,
                    // whichever line that is.
                    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
                    continue;
                }
                ++accepted;
                for (const auto& [path, recipe] : bank.events) {
                    // An accepted recipe has to be usable, so it is synthesized in full: its
                    // length must stay under the parser's own limit, and no sample may be infinite
                    // or NaN.
                    const SoundBuffer buffer = Synthesizer::synthesizeEvent(recipe);
                    EXPECT_LE(buffer.seconds(), SoundBankParser::MAX_SOUND_SECONDS) << text;
                    EXPECT_TRUE(std::all_of(buffer.samples.begin(), buffer.samples.end(), [](float sample) { return std::isfinite(sample); })) << text;
                }
                for (const auto& [id, recipe] : bank.cues) {
                    // All layers are requested, so the numbers of the accent parts and drums count
                    // as well as those of the base.
                    const SoundBuffer buffer = Synthesizer::synthesizeCue(recipe, Synthesizer::CueLayers::All);
                    EXPECT_LE(buffer.seconds(), SoundBankParser::MAX_CUE_SECONDS) << text;
                    EXPECT_TRUE(std::all_of(buffer.samples.begin(), buffer.samples.end(), [](float sample) { return std::isfinite(sample); })) << text;
                }
            }
        }
    }
    // Both counters have to move. Otherwise a parser that refused everything, or accepted
    // everything, could pass without one of the branches above having run.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

// Recipes within their own bounds still may not add up to more than one bank may make: the line that
// crosses the bound refuses the bank.
TEST(SoundBankParserTest, RefusesABankThatWouldMakeTooManySamples)
{
    std::string text = HEADER;
    for (int cue = 1; cue <= 100; ++cue)
        text += "cue " + std::to_string(cue) + " tempo=64 beats=64\n  drum kick x...\n";
    const std::string error = parseError(text);
    // Fatal, because the number is read from the message below: substr(5) skips "line " and stoi
    // would throw if no digits followed.
    ASSERT_EQ(error.rfind("line ", 0), 0u) << error;
    EXPECT_NE(error.find("more than " + std::to_string(SoundBankParser::MAX_BANK_SAMPLES) + " samples"), std::string::npos)
        << error;
    // Far fewer than all the cues were read.
    EXPECT_LT(std::stoi(error.substr(5)), 150);
}

// The game's bank covers its project exactly: a recipe for every event and cue, and no recipe for
// anything the project does not have.
TEST(SoundBankParserTest, TheShippedBankHasARecipeForEveryEventAndCueOfTheProject)
{
    ProjectDefinition project;
    ASSERT_TRUE(testsupport::readShippedSoundProject(project));
    SoundBank bank;
    std::string error;
    // The path is built from the source directory, so the test reads the shipped bank wherever it
    // is run from.
    ASSERT_EQ(SoundBankParser::parseFile(std::string(QV_SOURCE_DIR) + "/data/sounds/master/QuarvelSoundProject.bank",
                                         bank, error),
              SoundBankParser::FileResult::Ok)
        << error;

    // Gathers the project's paths while the loop checks that each has a recipe; the next loop uses
    // the set for the opposite direction.
    std::set<std::string> events;
    for (const EventDefinition& event : project.events) {
        events.insert(event.path);
        EXPECT_EQ(bank.events.count(event.path), 1u) << "no recipe for " << event.path;
    }
    for (const auto& [path, recipe] : bank.events) {
        EXPECT_EQ(events.count(path), 1u) << "line " << recipe.line << ": no event " << path;
        // A mapped parameter is one the event has, or it would never move.
        const EventDefinition* const event = testsupport::findSoundEvent(project, path);
        for (const ParameterMapping& mapping : recipe.mappings) {
            // The expectation on the path has already reported an event the project lacks.
            // Skipping here avoids dereferencing null and adding a second failure for the same
            // cause.
            if (event == nullptr)
                continue;
            EXPECT_NE(std::find(event->parameters.begin(), event->parameters.end(), mapping.parameter),
                      event->parameters.end())
                << path << " maps " << mapping.parameter;
        }
    }
    // Same check in both directions as for the events, by number instead of by path.
    const std::set<std::int32_t> cues(project.musicCues.begin(), project.musicCues.end());
    for (const std::int32_t cue : project.musicCues)
        EXPECT_EQ(bank.cues.count(cue), 1u) << "no recipe for cue " << cue;
    for (const auto& [id, recipe] : bank.cues)
        EXPECT_EQ(cues.count(id), 1u) << "line " << recipe.line << ": no cue " << id;
}

// Every shipped sound is heard and none clips on its own.
TEST(SoundBankParserTest, EveryShippedSoundIsAudibleAndWithinRange)
{
    SoundBank bank;
    std::string error;
    ASSERT_EQ(SoundBankParser::parseFile(std::string(QV_SOURCE_DIR) + "/data/sounds/master/QuarvelSoundProject.bank",
                                         bank, error),
              SoundBankParser::FileResult::Ok)
        << error;
    // The ASSERT macros return from this lambda only, so one bad sound ends its own check and the
    // loops below go on to the next.
    const auto check = [](const SoundBuffer& buffer, const std::string& name) {
        ASSERT_GT(buffer.frames(), 0u) << name;
        float peak = 0.0f;
        // Non-finite samples have to be caught before the peak is taken, since a NaN would slip
        // through std::max unnoticed.
        for (const float sample : buffer.samples) {
            ASSERT_TRUE(std::isfinite(sample)) << name;
            peak = std::max(peak, std::abs(sample));
        }
        // The two limits leave a band of 0.02 to 0.999 for the peak: below it a sound can hardly
        // be heard, and full scale itself already counts as clipping.
        EXPECT_GT(peak, 0.02f) << name << " is all but silent";
        EXPECT_LT(peak, 0.999f) << name << " clips";
    };
    for (const auto& [path, recipe] : bank.events)
        check(Synthesizer::synthesizeEvent(recipe), path);
    for (const auto& [id, recipe] : bank.cues) {
        // Only the base layer is measured. It has to loop and be exactly as long as the cue's
        // beats, truncated to whole frames, so that a note still ringing at the end can't lengthen
        // the loop and shift the beat.
        const SoundBuffer base = Synthesizer::synthesizeCue(recipe, Synthesizer::CueLayers::Base);
        check(base, "cue " + std::to_string(id));
        EXPECT_TRUE(base.loop);
        EXPECT_EQ(base.frames(), static_cast<std::size_t>(recipe.seconds() * MIX_RATE));
    }
}
