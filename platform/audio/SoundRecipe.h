#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform::audio {

enum class Waveform { Sine, Square, Saw, Triangle, Noise };

// What a parameter the game sets moves on a playing sound. Accent only acts on music cues: the level
// of the cue's accent layer.
enum class ParameterTarget { Pitch, Pan, Level, Accent };

// A straight line from the parameter's range onto the target's, clamped at both ends.
struct ParameterMapping {
    std::string parameter; // an event parameter's name, or a music parameter's id
    ParameterTarget target = ParameterTarget::Level;
    float inLow = 0.0f;
    float inHigh = 1.0f;
    float outLow = 0.0f;
    float outHigh = 1.0f;

    float map(float value) const;
};

// Attack and decay run from the start, release ends the sound; sustain is the level between.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.0f;
    float sustain = 1.0f;
    float release = 0.02f;
};

// One layer of an event's sound: an oscillator or noise with an exponential pitch sweep, its envelope
// and simple one-pole filters whose low-pass cut-off sweeps too.
struct ToneLayer {
    Waveform waveform = Waveform::Sine;
    float start = 0.0f;  // seconds
    float length = 0.1f; // seconds
    float fromHz = 440.0f;
    float toHz = 440.0f;
    Envelope envelope;
    float level = 0.5f;
    float lowpassHz = 0.0f;   // 0: none
    float lowpassToHz = 0.0f; // 0: the same as lowpassHz
    float highpassHz = 0.0f;  // 0: none
};

struct MusicNote {
    std::int32_t midi = -1; // -1: a rest
    float beats = 1.0f;
};

// A melodic line of a cue, repeated until the cue's length is filled.
struct MusicPart {
    Waveform waveform = Waveform::Triangle;
    float level = 0.3f;
    Envelope envelope;
    float lowpassHz = 0.0f;
    float pan = 0.0f;
    bool accent = false;
    std::vector<MusicNote> notes;
};

enum class DrumKind { Kick, Snare, Hat };

// A drum line in sixteenth steps ('x' a hit, '.' a rest), repeated until the cue's length is filled.
struct DrumPart {
    DrumKind kind = DrumKind::Kick;
    float level = 0.5f;
    float pan = 0.0f;
    bool accent = false;
    std::string steps;
};

// A short music loop in a key; its end runs seamlessly into its start.
struct CueRecipe {
    std::int32_t id = 0;
    float tempo = 120.0f; // beats a minute
    std::int32_t beats = 16;
    float gain = 1.0f;
    std::vector<MusicPart> parts;
    std::vector<DrumPart> drums;
    std::vector<ParameterMapping> mappings;
    std::int32_t line = 0;

    float seconds() const { return static_cast<float>(beats) * 60.0f / tempo; }
};

struct EventRecipe {
    std::string path;
    bool loop = false;
    float gain = 1.0f;
    std::vector<ToneLayer> layers;
    std::vector<ParameterMapping> mappings;
    // A musical sound (a menu's music, a jingle) is written as a cue is, in parts and drums, not tones.
    bool musical = false;
    CueRecipe music;
    std::int32_t line = 0;

    float seconds() const;
};

// The recipes of one sound project: one for each event path and each music cue.
struct SoundBank {
    std::map<std::string, EventRecipe> events;
    std::map<std::int32_t, CueRecipe> cues;
};

} // namespace platform::audio
