#pragma once

#include "platform/audio/SoundRecipe.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::audio {

// Reads a sound bank, the recipes the mixer synthesizes a project's sounds from. One declaration per
// line (blanks separate words; empty lines and lines starting with '#' are skipped):
//
//   QVBANK 1                 signature and version, the first line
//   sound <event path> [loop] [gain=<0..1>] [tempo=<bpm> beats=<n>]
//         [map=<parameter>:<pitch|pan|level>:<in0>:<in1>:<out0>:<out1>]...
//                            an event's recipe; the tone lines below it are its layers, or with a tempo
//                            and beats (a musical sound) the part and drum lines, as under a cue
//   tone <sine|square|saw|triangle|noise> length=<s> [at=<s>] [from=<hz>] [to=<hz>] [attack=<s>] [decay=<s>]
//        [sustain=<0..1>] [release=<s>] [level=<0..1>] [lowpass=<hz>] [lowpassTo=<hz>] [highpass=<hz>]
//   cue <id> tempo=<bpm> beats=<n> [gain=<0..1>] [map=<parameter id>:<pitch|level|accent>:...]
//                            a music cue's loop; the part and drum lines below it are its layers
//   part <sine|square|saw|triangle> [level=] [attack=] [decay=] [sustain=] [release=] [lowpass=] [pan=<-1..1>]
//        [accent] <note>/<beats>...      notes such as C4, F#3 or Bb2, "-" a rest; 1/16 beat at least
//   drum <kick|snare|hat> [level=] [pan=] [accent] <steps>      sixteenth steps, 'x' a hit and '.' a rest
//
// Anything else, a repeated recipe, a recipe without layers, a number that is not finite or out of range,
// more layers, notes or maps than allowed, or a line that takes the bank past the samples one bank may
// make refuses the whole bank with its line. Pitch maps to a ratio (1/4..4), pan to -1..1, level and
// accent to 0..1.
class SoundBankParser {
public:
    static constexpr std::size_t MAX_FILE_BYTES = 1u << 20;
    static constexpr float MAX_SOUND_SECONDS = 20.0f;
    static constexpr float MAX_CUE_SECONDS = 60.0f;
    static constexpr std::size_t MAX_LAYERS = 32;
    static constexpr std::size_t MAX_MAPPINGS = 16;
    static constexpr float MIN_NOTE_BEATS = 0.0625f;
    // What synthesizing one bank may write at most, counting each layer's samples over its recipe and
    // each buffer that holds a recipe's sound (a cue makes two, its base and its accent layers): more
    // than twice what the game's bank makes, and a few hundred megabytes at worst.
    static constexpr std::size_t MAX_BANK_SAMPLES = std::size_t{1} << 27;

    // False with the reason (and its line) in error; bank is complete only on true.
    static bool parse(const std::string& text, SoundBank& bank, std::string& error);

    enum class FileResult { Ok, FileNotFound, InvalidFile };
    static FileResult parseFile(const std::string& path, SoundBank& bank, std::string& error);
};

} // namespace platform::audio
