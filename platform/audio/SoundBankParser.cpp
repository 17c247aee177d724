/*
 * Turns the text of a sound bank into event and cue recipes, stopping at the first line it cannot
 * accept. parse() checks the signature, then hands the words of each declaration to a Reader,
 * whose methods return an empty string for success or the reason for failure. A sound or cue line
 * opens a recipe that later tone, part and drum lines extend, so line order matters. A running
 * sample count bounds what the bank makes, and finish() looks for recipes left empty. The caller's
 * bank is replaced only when the whole text passes.
 */
#include "platform/audio/SoundBankParser.h"

#include "platform/audio/ParseText.h"
#include "platform/audio/SoundBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <vector>

namespace platform::audio {

namespace {

const char* const SIGNATURE = "QVBANK";
const char* const VERSION = "1";

constexpr float MIN_HZ = 20.0f;
constexpr float MAX_HZ = 20000.0f;
constexpr float MIN_TEMPO = 40.0f;
constexpr float MAX_TEMPO = 240.0f;
constexpr std::int32_t MAX_BEATS = 64;
constexpr std::size_t MAX_NOTES = 256;
constexpr std::size_t MAX_STEPS = 256;

using Words = std::vector<std::string>;

// The frames a synthesized stretch of the given length holds, as the synthesizer counts them.
std::size_t framesOf(float seconds)
{
    // The cast drops any fraction of a frame. The sample count agrees with the synthesizer only
    // while both round the same way, so a change here has to be made there too.
    return static_cast<std::size_t>(seconds * static_cast<float>(MIX_RATE));
}

std::string rangeText(float low, float high)
{
    // A stream prints floats in short form, giving "0..0.25" where std::to_string would give
    // "0.000000..0.250000".
    std::ostringstream text;
    text << low << ".." << high;
    return text.str();
}

// A number attribute within its range; empty when fine, else the reason.
std::string readNumber(const std::string& key, const std::string& text, float low, float high, float& into)
{
    // The number goes into a local first, so a failure leaves the target field with the value it
    // had. Both bounds are inclusive: gain=1 passes a 0..1 range, while gain=1.5 returns "gain
    // must be 0..1".
    float value = 0.0f;
    if (!parseFiniteFloat(text, value))
        return key + " is no finite number";
    if (value < low || value > high)
        return key + " must be " + rangeText(low, high);
    into = value;
    return {};
}

// Whether a waveform word may name noise: a tone may sound it, a musical part may not.
enum class NoiseWaveform : std::uint8_t { Refused, Allowed };

bool readWaveform(const std::string& word, Waveform& waveform, NoiseWaveform noise)
{
    const bool noiseAllowed = noise == NoiseWaveform::Allowed;
    static const std::pair<const char*, Waveform> NAMES[] = {{"sine", Waveform::Sine}, {"square", Waveform::Square},
        {"saw", Waveform::Saw}, {"triangle", Waveform::Triangle}, {"noise", Waveform::Noise}};
    for (const auto& [name, value] : NAMES) {
        // A refused "noise" is treated like an unknown word: the loop runs out and the caller
        // reports its own list of waveforms.
        if (word == name && (noiseAllowed || value != Waveform::Noise)) {
            waveform = value;
            return true;
        }
    }
    return false;
}

// "C4", "F#3", "Bb2" as a MIDI note number (C4 is 60); "-" is a rest.
bool readNote(const std::string& text, std::int32_t& midi)
{
    if (text == "-") {
        // No pitch can equal -1, because the lowest one accepted, Cb0, comes out as 12 * 1 - 1 =
        // 11.
        midi = -1;
        return true;
    }
    // Semitones above C, indexed by letter. Octave numbers change at C, so A and B carry 9 and 11
    // and belong to the octave of the C below them.
    static const std::int32_t STEPS[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G')
        return false;
    // The accidental may push this outside 0..11, and it is not wrapped: Cb4 becomes 60 - 1 = 59
    // and B#3 becomes 48 + 12 = 60, the right pitches across the octave border.
    std::int32_t note = STEPS[text[0] - 'A'];
    std::size_t at = 1;
    if (text[at] == '#' || text[at] == 'b') {
        note += text[at] == '#' ? 1 : -1;
        ++at;
    }
    std::int32_t octave = 0;
    // The size test catches names that end after the accidental, such as "F#", before substr() is
    // handed to the number parser.
    if (at >= text.size() || !parseInt(text.substr(at), octave) || octave < 0 || octave > 8)
        return false;
    // MIDI note 0 is the C of octave -1, hence the + 1: "F#3" is 12 * 4 + 6 = 54 and "Bb2" is 12 *
    // 3 + 10 = 46.
    midi = 12 * (octave + 1) + note;
    return true;
}

// Whose parameter mapping is read: a sound's (pitch, pan or level of any named parameter) or a
// music cue's (pitch, level or accent of a numbered music parameter).
enum class MappingOwner : std::uint8_t { Sound, Cue };

std::string readMapping(const std::string& text, MappingOwner owner, ParameterMapping& mapping)
{
    const bool forCue = owner == MappingOwner::Cue;
    std::vector<std::string> fields;
    std::istringstream stream(text);
    for (std::string field; std::getline(stream, field, ':');)
        fields.push_back(field);
    // This check comes first because the code below indexes the fields directly. An empty target
    // or number is not caught here but by the comparisons and number parsing that follow.
    if (fields.size() != 6 || fields[0].empty())
        return "map takes <parameter>:<target>:<in0>:<in1>:<out0>:<out1>";
    mapping.parameter = fields[0];
    if (forCue) {
        std::int32_t id = 0;
        // The parsed number is used for this check alone; mapping.parameter keeps the text as it
        // was written.
        if (!parseInt(fields[0], id))
            return "a cue maps music parameters by their number";
    }
    // These defaults are the output range of level and accent. Pitch replaces both ends with
    // 0.25..4, and pan lowers just the low end, for -1..1.
    float outLow = 0.0f;
    float outHigh = 1.0f;
    if (fields[1] == "pitch") {
        mapping.target = ParameterTarget::Pitch;
        outLow = 0.25f;
        outHigh = 4.0f;
    } else if (fields[1] == "pan" && !forCue) {
        mapping.target = ParameterTarget::Pan;
        outLow = -1.0f;
    } else if (fields[1] == "level") {
        mapping.target = ParameterTarget::Level;
    } else if (fields[1] == "accent" && forCue) {
        mapping.target = ParameterTarget::Accent;
    } else {
        return "map target must be " + std::string(forCue ? "pitch, level or accent" : "pitch, pan or level");
    }
    // Inputs are on the parameter's own scale, which is not known here, so they need only be
    // finite.
    if (!parseFiniteFloat(fields[2], mapping.inLow) || !parseFiniteFloat(fields[3], mapping.inHigh))
        return "map input range is no pair of finite numbers";
    // Each output is held to the range by itself and their order is free, so a map may fall:
    // "speed:level:0:10:1:0" passes with outLow 1 and outHigh 0.
    std::string reason = readNumber("map output", fields[4], outLow, outHigh, mapping.outLow);
    if (reason.empty())
        reason = readNumber("map output", fields[5], outLow, outHigh, mapping.outHigh);
    return reason;
}

// The envelope keys shared by tone and part lines; false when the key is none of them.
bool envelopeField(const std::string& key, Envelope& envelope, float*& field, float& high)
{
    // Attack, decay and release are times and share this limit; sustain is a level and lowers it
    // to 1. The limit is written even when the key is not an envelope key, so callers use field
    // and high only after a true result.
    high = SoundBankParser::MAX_SOUND_SECONDS;
    if (key == "attack")
        field = &envelope.attack;
    else if (key == "decay")
        field = &envelope.decay;
    else if (key == "release")
        field = &envelope.release;
    else if (key == "sustain") {
        field = &envelope.sustain;
        high = 1.0f;
    } else
        return false;
    return true;
}

// Holds the state between lines: the bank being filled, the recipe still open and the samples
// counted so far. A failing method may leave a recipe half read, which does no harm because
// parse() stops there and drops the whole bank.
class Reader {
public:
    // Keeps a reference, so the bank has to outlive the Reader.
    explicit Reader(SoundBank& bank) : m_bank(bank) {}

    std::string readLine(const Words& line, std::int32_t number)
    {
        // Needs at least one word; parse() skips blank lines before calling.
        const std::string& keyword = line[0];
        if (keyword == "sound")
            return sound(line, number);
        if (keyword == "tone")
            return tone(line);
        if (keyword == "cue")
            return cue(line, number);
        if (keyword == "part")
            return part(line);
        if (keyword == "drum")
            return drum(line);
        return "unknown declaration \"" + keyword + "\"";
    }

    // Empty when every recipe has its layers, else the reason with the recipe's line.
    std::string finish()
    {
        // This has to wait for the end of the text, since a recipe's layers arrive on later lines.
        // A musical sound needs at least one part or drum, any other sound at least one tone.
        for (const auto& [path, recipe] : m_bank.events) {
            if (recipe.musical ? recipe.music.parts.empty() && recipe.music.drums.empty() : recipe.layers.empty())
                return "line " + std::to_string(recipe.line) + ": sound \"" + path + "\" has no " +
                       (recipe.musical ? "part or drum" : "tone");
        }
        for (const auto& [id, recipe] : m_bank.cues) {
            if (recipe.parts.empty() && recipe.drums.empty())
                return "line " + std::to_string(recipe.line) + ": cue " + std::to_string(id) + " has no part or drum";
        }
        return {};
    }

private:
    std::string sound(const Words& line, std::int32_t number)
    {
        if (line.size() < 2)
            return "sound without an event path";
        std::string path = line[1];
        // Leading slashes are dropped before the lookup, so "/sfx/hit" and "sfx/hit" are the same
        // sound and the second one is refused as repeated. A path of slashes alone ends up empty
        // and is refused too.
        while (!path.empty() && path.front() == '/')
            path.erase(path.begin());
        if (path.empty())
            return "sound without an event path";
        if (m_bank.events.count(path) != 0)
            return "repeated sound \"" + path + "\"";
        EventRecipe recipe;
        recipe.path = path;
        recipe.line = number;
        bool tempoGiven = false;
        bool beatsGiven = false;
        for (std::size_t i = 2; i < line.size(); ++i) {
            // The one word without a value, so it is taken before splitAttribute() would reject
            // it.
            if (line[i] == "loop") {
                recipe.loop = true;
                continue;
            }
            std::string key;
            std::string value;
            if (!splitAttribute(line[i], key, value))
                return "\"" + line[i] + "\" is no key=value";
            std::string reason;
            if (key == "gain") {
                reason = readNumber(key, value, 0.0f, 1.0f, recipe.gain);
            } else if (key == "map") {
                reason = addMapping(value, MappingOwner::Sound, recipe.mappings);
            } else if (key == "tempo" || key == "beats") {
                reason = timing(key, value, recipe.music);
                (key == "tempo" ? tempoGiven : beatsGiven) = true;
            } else {
                reason = "unknown sound attribute \"" + key + "\"";
            }
            if (!reason.empty())
                return reason;
        }
        // Either timing key makes the sound musical, and the test below then insists on both. A
        // sound with neither is made of tone lines and counts no samples until those arrive.
        recipe.musical = tempoGiven || beatsGiven;
        if (recipe.musical) {
            if (!tempoGiven || !beatsGiven)
                return "a musical sound takes both tempo= and beats=";
            if (recipe.music.seconds() > SoundBankParser::MAX_SOUND_SECONDS)
                return "sound longer than " + rangeText(0.0f, SoundBankParser::MAX_SOUND_SECONDS) + " seconds";
            // Counts one stereo buffer for the whole sound; each part or drum adds another later.
            // A musical sound with three parts therefore counts four stereo stretches of its
            // length.
            if (std::string reason = addSamples(STEREO * framesOf(recipe.music.seconds())); !reason.empty())
                return reason;
        }
        // Both pointers refer to the recipe stored in the bank, not to the local copy, so the
        // lines that follow extend what the caller will receive. For a sound of tones m_cue
        // becomes null, which makes part and drum lines fail instead of landing in an earlier cue.
        m_event = &m_bank.events.emplace(path, recipe).first->second;
        m_cue = m_event->musical ? &m_event->music : nullptr;
        return {};
    }

    std::string tone(const Words& line)
    {
        // Also refuses a tone that follows a cue line, because cue() closes the open sound.
        if (m_event == nullptr || m_event->musical)
            return "tone outside a sound of tones";
        if (m_event->layers.size() >= SoundBankParser::MAX_LAYERS)
            return "more than " + std::to_string(SoundBankParser::MAX_LAYERS) + " tones";
        ToneLayer layer;
        if (line.size() < 2 || !readWaveform(line[1], layer.waveform, NoiseWaveform::Allowed))
            return "tone takes a waveform: sine, square, saw, triangle or noise";
        bool lengthGiven = false;
        bool toGiven = false;
        for (std::size_t i = 2; i < line.size(); ++i) {
            std::string key;
            std::string value;
            if (!splitAttribute(line[i], key, value))
                return "\"" + line[i] + "\" is no key=value";
            std::string reason = toneAttribute(key, value, layer);
            if (!reason.empty())
                return reason;
            // Keys may come in any order, and a repeated key overwrites the earlier value. These
            // flags record only that the key appeared, which the layer's own defaults could not
            // show.
            lengthGiven = lengthGiven || key == "length";
            toGiven = toGiven || key == "to";
        }
        if (!lengthGiven)
            return "tone without a length";
        // A tone without to= holds its pitch. This waits until the loop is over because from= may
        // stand anywhere on the line.
        if (!toGiven)
            layer.toHz = layer.fromHz;
        // at= and length= are each within the limit by now, but their sum can still pass it.
        if (layer.start + layer.length > SoundBankParser::MAX_SOUND_SECONDS)
            return "tone ends after " + rangeText(0.0f, SoundBankParser::MAX_SOUND_SECONDS) + " seconds";
        if (layer.envelope.attack + layer.envelope.release > layer.length)
            return "attack and release are longer than the tone";
        // The tone's own samples, and what it adds to the end of the sound's buffer.
        const float end = std::max(m_event->seconds(), layer.start + layer.length);
        // A sound ending at 1.0 s that gets a 0.8 s tone at 0.5 s now ends at 1.3 s, so this adds
        // 0.8 s of frames for the tone and 0.3 s for the longer buffer. As end is at least the old
        // length, the unsigned subtraction cannot wrap.
        if (std::string reason = addSamples(framesOf(layer.length) + framesOf(end) - framesOf(m_event->seconds()));
            !reason.empty())
            return reason;
        m_event->layers.push_back(layer);
        return {};
    }

    static std::string toneAttribute(const std::string& key, const std::string& value, ToneLayer& layer)
    {
        // Filled in by envelopeField() and valid only when that returns true.
        float* field = nullptr;
        float high = 0.0f;
        if (envelopeField(key, layer.envelope, field, high))
            return readNumber(key, value, 0.0f, high, *field);
        // The lower bound is above zero, so a tone of no length is refused.
        if (key == "length")
            return readNumber(key, value, 0.001f, SoundBankParser::MAX_SOUND_SECONDS, layer.length);
        if (key == "at")
            return readNumber(key, value, 0.0f, SoundBankParser::MAX_SOUND_SECONDS, layer.start);
        if (key == "from")
            return readNumber(key, value, MIN_HZ, MAX_HZ, layer.fromHz);
        if (key == "to")
            return readNumber(key, value, MIN_HZ, MAX_HZ, layer.toHz);
        if (key == "level")
            return readNumber(key, value, 0.0f, 1.0f, layer.level);
        if (key == "lowpass")
            return readNumber(key, value, MIN_HZ, MAX_HZ, layer.lowpassHz);
        if (key == "lowpassTo")
            return readNumber(key, value, MIN_HZ, MAX_HZ, layer.lowpassToHz);
        if (key == "highpass")
            return readNumber(key, value, MIN_HZ, MAX_HZ, layer.highpassHz);
        return "unknown tone attribute \"" + key + "\"";
    }

    std::string cue(const Words& line, std::int32_t number)
    {
        CueRecipe recipe;
        recipe.line = number;
        if (line.size() < 2 || !parseInt(line[1], recipe.id))
            return "cue takes a number";
        // The id is compared as a number, so two spellings of the same value count as a repeat.
        if (m_bank.cues.count(recipe.id) != 0)
            return "repeated cue " + line[1];
        bool tempoGiven = false;
        bool beatsGiven = false;
        for (std::size_t i = 2; i < line.size(); ++i) {
            std::string key;
            std::string value;
            if (!splitAttribute(line[i], key, value))
                return "\"" + line[i] + "\" is no key=value";
            std::string reason;
            if (key == "tempo" || key == "beats") {
                reason = timing(key, value, recipe);
                tempoGiven = tempoGiven || key == "tempo";
                beatsGiven = beatsGiven || key == "beats";
            } else if (key == "gain") {
                reason = readNumber(key, value, 0.0f, 1.0f, recipe.gain);
            } else if (key == "map") {
                reason = addMapping(value, MappingOwner::Cue, recipe.mappings);
            } else {
                reason = "unknown cue attribute \"" + key + "\"";
            }
            if (!reason.empty())
                return reason;
        }
        if (!tempoGiven || !beatsGiven)
            return "cue without tempo= and beats=";
        if (recipe.seconds() > SoundBankParser::MAX_CUE_SECONDS)
            return "cue longer than " + rangeText(0.0f, SoundBankParser::MAX_CUE_SECONDS) + " seconds";
        // A cue counts two stereo buffers where a musical sound counts one, so with three parts it
        // comes to five stereo stretches of its length. The length check above runs first and
        // keeps this amount bounded.
        if (std::string reason = addSamples(CUE_BUFFERS * STEREO * framesOf(recipe.seconds())); !reason.empty())
            return reason;
        m_cue = &m_bank.cues.emplace(recipe.id, recipe).first->second;
        // Closes the sound that was open, so tone lines after a cue are refused.
        m_event = nullptr;
        return {};
    }

    static std::string timing(const std::string& key, const std::string& value, CueRecipe& recipe)
    {
        if (key == "tempo")
            return readNumber(key, value, MIN_TEMPO, MAX_TEMPO, recipe.tempo);
        // parseInt() writes straight into the recipe, so the range is checked afterwards; a bad
        // value goes no further because the file fails.
        if (!parseInt(value, recipe.beats) || recipe.beats < 1 || recipe.beats > MAX_BEATS)
            return "beats must be 1.." + std::to_string(MAX_BEATS);
        return {};
    }

    std::string part(const Words& line)
    {
        // Has to come before any note is read, since note() takes its longest length from the open
        // cue.
        if (m_cue == nullptr)
            return "part outside a cue or musical sound";
        // Parts and drums share one limit, so with MAX_LAYERS drums in place even the first part
        // is refused.
        if (m_cue->parts.size() + m_cue->drums.size() >= SoundBankParser::MAX_LAYERS)
            return "more than " + std::to_string(SoundBankParser::MAX_LAYERS) + " parts and drums";
        MusicPart part;
        if (line.size() < 2 || !readWaveform(line[1], part.waveform, NoiseWaveform::Refused))
            return "part takes a waveform: sine, square, saw or triangle";
        for (std::size_t i = 2; i < line.size(); ++i) {
            const std::string& word = line[i];
            if (word == "accent") {
                part.accent = true;
                continue;
            }
            // The words after the waveform mix attributes and notes in any order, and an '=' tells
            // them apart. Notes keep the order in which they are written.
            std::string reason = word.find('=') != std::string::npos ? partAttribute(word, part) : note(word, part);
            if (!reason.empty())
                return reason;
        }
        // Rests are stored as notes, so a part holding just "-/4" passes.
        if (part.notes.empty())
            return "part without notes";
        // Counted before the part is stored, so a part that breaks the bound is not added.
        if (std::string reason = addLayerSamples(); !reason.empty())
            return reason;
        m_cue->parts.push_back(part);
        return {};
    }

    static std::string partAttribute(const std::string& word, MusicPart& part)
    {
        std::string key;
        std::string value;
        if (!splitAttribute(word, key, value))
            return "\"" + word + "\" is no key=value";
        float* field = nullptr;
        float high = 0.0f;
        if (envelopeField(key, part.envelope, field, high))
            return readNumber(key, value, 0.0f, high, *field);
        if (key == "level")
            return readNumber(key, value, 0.0f, 1.0f, part.level);
        if (key == "lowpass")
            return readNumber(key, value, MIN_HZ, MAX_HZ, part.lowpassHz);
        if (key == "pan")
            return readNumber(key, value, -1.0f, 1.0f, part.pan);
        return "unknown part attribute \"" + key + "\"";
    }

    std::string note(const std::string& word, MusicPart& part) const
    {
        const std::size_t slash = word.find('/');
        MusicNote note;
        // A word without a slash is refused here, which also catches misspelled flags: "acent" is
        // reported as no note.
        if (slash == std::string::npos || !readNote(word.substr(0, slash), note.midi))
            return "\"" + word + "\" is no note/beats";
        // The shortest note bounds how many the synthesizer plays to fill the cue.
        if (!parseFiniteFloat(word.substr(slash + 1), note.beats) || note.beats < SoundBankParser::MIN_NOTE_BEATS ||
            note.beats > static_cast<float>(m_cue->beats))
            return "note length in \"" + word + "\" must be " +
                   rangeText(SoundBankParser::MIN_NOTE_BEATS, static_cast<float>(m_cue->beats)) + " beats";
        if (part.notes.size() >= MAX_NOTES)
            return "more than " + std::to_string(MAX_NOTES) + " notes";
        part.notes.push_back(note);
        return {};
    }

    std::string drum(const Words& line)
    {
        if (m_cue == nullptr)
            return "drum outside a cue or musical sound";
        if (m_cue->parts.size() + m_cue->drums.size() >= SoundBankParser::MAX_LAYERS)
            return "more than " + std::to_string(SoundBankParser::MAX_LAYERS) + " parts and drums";
        DrumPart drum;
        static const std::pair<const char*, DrumKind> KINDS[] = {
            {"kick", DrumKind::Kick}, {"snare", DrumKind::Snare}, {"hat", DrumKind::Hat}};
        bool known = false;
        for (const auto& [name, kind] : KINDS) {
            // The length is tested inside the loop, so a bare "drum" line matches nothing and gets
            // the same message as an unknown kind.
            if (line.size() >= 2 && line[1] == name) {
                drum.kind = kind;
                known = true;
            }
        }
        if (!known)
            return "drum takes a kind: kick, snare or hat";
        for (std::size_t i = 2; i < line.size(); ++i) {
            const std::string& word = line[i];
            std::string key;
            std::string value;
            std::string reason;
            if (word == "accent") {
                drum.accent = true;
            } else if (splitAttribute(word, key, value)) {
                if (key == "level")
                    reason = readNumber(key, value, 0.0f, 1.0f, drum.level);
                else if (key == "pan")
                    reason = readNumber(key, value, -1.0f, 1.0f, drum.pan);
                else
                    reason = "unknown drum attribute \"" + key + "\"";
            } else if (drum.steps.empty() && word.size() <= MAX_STEPS &&
                       word.find_first_not_of("x.") == std::string::npos) {
                drum.steps = word;
            } else {
                reason = "\"" + word + "\" is no step pattern of 'x' and '.'";
            }
            if (!reason.empty())
                return reason;
        }
        if (drum.steps.empty())
            return "drum without steps";
        if (std::string reason = addLayerSamples(); !reason.empty())
            return reason;
        m_cue->drums.push_back(drum);
        return {};
    }

    // Channels in a buffer, used to turn frames into samples. Tones are counted without it, as one
    // channel.
    static constexpr std::size_t STEREO = 2;
    static constexpr std::size_t CUE_BUFFERS = 2;

    // A part or drum is played over its whole cue (or musical sound), in stereo.
    std::string addLayerSamples() { return addSamples(STEREO * framesOf(m_cue->seconds())); }

    // Counts samples the bank makes; the reason once they pass the bound.
    std::string addSamples(std::size_t samples)
    {
        // The total only grows and may reach the bound exactly. Callers limit each length before
        // they come here, so a single addition stays small.
        m_samples += samples;
        if (m_samples > SoundBankParser::MAX_BANK_SAMPLES)
            return "the bank makes more than " + std::to_string(SoundBankParser::MAX_BANK_SAMPLES) + " samples";
        return {};
    }

    static std::string addMapping(const std::string& text, MappingOwner owner, std::vector<ParameterMapping>& mappings)
    {
        if (mappings.size() >= SoundBankParser::MAX_MAPPINGS)
            return "more than " + std::to_string(SoundBankParser::MAX_MAPPINGS) + " maps";
        // The entry is added first and filled in place. If readMapping() fails, a half-read entry
        // stays in the list, but the recipe that holds it is discarded with the file.
        mappings.emplace_back();
        return readMapping(text, owner, mappings.back());
    }

    SoundBank& m_bank;
    // Null before the first sound and after a cue line.
    EventRecipe* m_event = nullptr;
    // Where part and drum lines go: the open cue, or the music inside the open musical sound.
    // While a sound of tones is open it is null.
    CueRecipe* m_cue = nullptr;
    std::size_t m_samples = 0;
};

} // namespace

bool SoundBankParser::parse(const std::string& text, SoundBank& bank, std::string& error)
{
    if (text.size() > MAX_FILE_BYTES) {
        error = "file larger than " + std::to_string(MAX_FILE_BYTES) + " bytes";
        return false;
    }
    // Everything is read into a local bank, so a failure on the last line still leaves the
    // caller's bank as it was.
    SoundBank read;
    Reader reader(read);
    std::istringstream stream(text);
    std::string line;
    std::int32_t number = 0;
    bool signed_ = false;
    while (std::getline(stream, line)) {
        ++number;
        // getline() stops at the line feed, so files with CR LF line ends leave a carriage return
        // that would stick to the last word.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const Words parts = splitWords(line);
        if (!signed_) {
            if (parts.size() != 2 || parts[0] != SIGNATURE || parts[1] != VERSION) {
                error = "line 1: not a sound bank (expected \"QVBANK 1\")";
                return false;
            }
            signed_ = true;
            continue;
        }
        if (parts.empty() || parts[0][0] == '#')
            continue;
        // Numbers count every line of the text, skipped ones too, so the message matches what an
        // editor shows.
        const std::string reason = reader.readLine(parts, number);
        if (!reason.empty()) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    // Reached when getline() delivered no line at all; a text holding just a line break fails the
    // signature test instead.
    if (!signed_) {
        error = "empty file";
        return false;
    }
    // On success this also clears any message the caller's string still held.
    error = reader.finish();
    if (!error.empty())
        return false;
    bank = std::move(read);
    return true;
}

SoundBankParser::FileResult SoundBankParser::parseFile(const std::string& path, SoundBank& bank, std::string& error)
{
    std::string text;
    if (!readTextFile(path, MAX_FILE_BYTES, text)) {
        std::error_code missing;
        // Both cases return FileNotFound and only the message differs. The error_code overload
        // keeps exists() from throwing when the path cannot be examined.
        error = std::filesystem::exists(path, missing) ? "the file cannot be read" : "no such file";
        return FileResult::FileNotFound;
    }
    return parse(text, bank, error) ? FileResult::Ok : FileResult::InvalidFile;
}

} // namespace platform::audio
