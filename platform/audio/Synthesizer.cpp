/*
 * Renders recipes into sample buffers by adding tones on top of each other. Event layers, notes
 * and drum hits all become a ToneLayer plus a Placement, and addTone runs each through oscillator,
 * filters and envelope into the shared buffer. Gain and clipping come last, once everything is
 * summed. Plain events give one channel; cues and musical events give two. Seeds are counted up
 * from 1 in each call, so the order in which layers are added decides which noise each one gets.
 */
#include "platform/audio/Synthesizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::audio {

namespace {

constexpr float RATE = static_cast<float>(MIX_RATE);
constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
constexpr std::size_t FILTER_UPDATE_FRAMES = 16;

// Deterministic white noise in -1..1.
class Noise {
public:
    // Xorshift can never leave a state of zero; the added one keeps seed 0 from starting there.
    explicit Noise(std::uint32_t seed) : m_state(seed * 2654435761u + 1u) {}
    float next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        // Dividing by 2^31 brings the 32-bit state to 0..2, and the subtraction centres it on
        // zero.
        return static_cast<float>(m_state) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t m_state;
};

// Softens the jumps of square and saw waves, which would otherwise alias into a harsh buzz.
float polyBlep(float phase, float step)
{
    // Just after the wrap the correction climbs from -1 to 0 within one step; just before it, from
    // 0 to 1. A saw that would jump from 1 to -1 thus meets the wrap at 0 from both sides: 1 - 1
    // before and -1 - (-1) after.
    if (phase < step) {
        const float t = phase / step;
        return t + t - t * t - 1.0f;
    }
    if (phase > 1.0f - step) {
        const float t = (phase - 1.0f) / step;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

float oscillator(Waveform waveform, float phase, float step, Noise& noise)
{
    switch (waveform) {
    case Waveform::Sine:
        return std::sin(TWO_PI * phase);
    case Waveform::Square:
        // The square jumps twice a cycle: up at phase 0 and down at 0.5. The second correction is
        // therefore subtracted and looks at the phase half a cycle on.
        return (phase < 0.5f ? 1.0f : -1.0f) + polyBlep(phase, step) - polyBlep(std::fmod(phase + 0.5f, 1.0f), step);
    case Waveform::Saw:
        return 2.0f * phase - 1.0f - polyBlep(phase, step);
    case Waveform::Triangle:
        return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
    case Waveform::Noise:
        return noise.next();
    }
    return 0.0f;
}

float envelopeAt(const Envelope& envelope, float t, float length)
{
    // An attack or decay of zero never enters its branch, so neither division sees a zero. With
    // the kick's attack 0.002, decay 0.2 and sustain 0, the level at t = 0.102 is 1 - 0.1 / 0.2 =
    // 0.5.
    if (t < envelope.attack)
        return t / envelope.attack;
    const float afterAttack = t - envelope.attack;
    float level = envelope.sustain;
    if (afterAttack < envelope.decay)
        level = 1.0f + (envelope.sustain - 1.0f) * (afterAttack / envelope.decay);
    // Release scales whatever level decay or sustain has reached, down to zero at the tone's end.
    // The attack returns before this, so a release that overlaps it has no effect there.
    const float untilEnd = length - t;
    if (untilEnd < envelope.release)
        level *= std::max(0.0f, untilEnd / envelope.release);
    return level;
}

float onePoleCoefficient(float hz)
{
    // Gives the share of the distance to the input that the filter covers each frame: about 0.145
    // at 1200 Hz. The cap, 21600 Hz at this rate, keeps the cut-off below half the mix rate.
    return 1.0f - std::exp(-TWO_PI * std::min(hz, RATE * 0.45f) / RATE);
}

// Adds one tone into out (mono frames, or one channel pair with gains when stereo), at the frame
// offset; frames past the end wrap to the start when the buffer loops.
struct Placement {
    std::vector<float>* out;
    std::int32_t channels;
    std::size_t firstFrame;
    float leftGain;
    float rightGain;
    bool wrap;
};

void addTone(const ToneLayer& layer, std::uint32_t seed, const Placement& place)
{
    Noise noise(seed);
    const std::size_t frames = static_cast<std::size_t>(layer.length * RATE);
    const std::size_t total = place.out->size() / static_cast<std::size_t>(place.channels);
    // Both frequencies must be above zero for the logarithm. The kick's sweep from 140 to 45 Hz
    // passes about 79 Hz halfway, the geometric middle, not 92.5.
    const float sweep = std::log(layer.toHz / layer.fromHz);
    const float lowpassTo = layer.lowpassToHz > 0.0f ? layer.lowpassToHz : layer.lowpassHz;
    const float lowSweep = layer.lowpassHz > 0.0f ? std::log(lowpassTo / layer.lowpassHz) : 0.0f;
    const float highCoefficient = layer.highpassHz > 0.0f ? onePoleCoefficient(layer.highpassHz) : 0.0f;
    // Sweeps are exponential: the step and the cut-off grow by a fixed factor each frame.
    const double stepGrowth = std::exp(static_cast<double>(sweep) / static_cast<double>(frames));
    // Kept in double because it is multiplied once a frame, and rounding errors would add up over
    // a long tone.
    double step = layer.fromHz / RATE;
    float phase = 0.0f;
    float low1 = 0.0f;
    float low2 = 0.0f;
    float highState = 0.0f;
    float coefficient = 0.0f;
    for (std::size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / RATE;
        const auto stepNow = static_cast<float>(step);
        float sample = oscillator(layer.waveform, phase, stepNow, noise);
        phase += stepNow;
        // Keeps the phase in 0..1, the range that oscillator and polyBlep expect.
        phase -= std::floor(phase);
        step *= stepGrowth;
        if (layer.lowpassHz > 0.0f) {
            // The cut-off moves slowly enough to be set again every few frames only.
            if (i % FILTER_UPDATE_FRAMES == 0)
                coefficient = onePoleCoefficient(layer.lowpassHz * std::exp(lowSweep * t / layer.length));
            // Two poles, so a falling cut-off is heard as a falling colour, not only a softer level.
            low1 += coefficient * (sample - low1);
            low2 += coefficient * (low1 - low2);
            sample = low2;
        }
        if (layer.highpassHz > 0.0f) {
            // The high-pass follows the slow part of the signal and takes it away, leaving the
            // fast part.
            highState += highCoefficient * (sample - highState);
            sample -= highState;
        }
        // The envelope comes after the filters, so their lag cannot smear the fade at the tone's
        // end.
        sample *= layer.level * envelopeAt(layer.envelope, t, layer.length);
        std::size_t frame = place.firstFrame + i;
        // Without wrapping, every later frame lies past the end too, so the tone can stop. With
        // it, a drum hit near the loop's end rings on over its start.
        if (frame >= total) {
            if (!place.wrap)
                break;
            frame %= total;
        }
        if (place.channels == 1) {
            (*place.out)[frame] += sample;
        } else {
            (*place.out)[2 * frame] += sample * place.leftGain;
            (*place.out)[2 * frame + 1] += sample * place.rightGain;
        }
    }
}

void panGains(float pan, float& left, float& right)
{
    // Maps -1..1 to a quarter circle, so the two gains' squares always sum to 2. Centre gives 1
    // and 1; full left gives about 1.414 and 0.
    const float angle = (pan + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    left = std::cos(angle) * std::numbers::sqrt2_v<float>;
    right = std::sin(angle) * std::numbers::sqrt2_v<float>;
}

float midiToHz(std::int32_t midi)
{
    // Note 69 is 440 Hz and twelve notes double it: 81 gives 880 Hz, 60 about 261.6 Hz.
    return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
}

ToneLayer drumTone(DrumKind kind, float level, std::vector<ToneLayer>& extra)
{
    // Each drum decays to a sustain of 0 shortly before its length is over, so it ends without a
    // click. The snare needs two layers: its noise goes into extra and its pitched body is
    // returned.
    ToneLayer body;
    body.level = level;
    switch (kind) {
    case DrumKind::Kick:
        body.fromHz = 140.0f;
        body.toHz = 45.0f;
        body.length = 0.22f;
        body.envelope = Envelope{0.002f, 0.2f, 0.0f, 0.01f};
        break;
    case DrumKind::Snare: {
        body.fromHz = 190.0f;
        body.toHz = 160.0f;
        body.length = 0.12f;
        body.level = level * 0.5f;
        body.envelope = Envelope{0.001f, 0.1f, 0.0f, 0.01f};
        ToneLayer rattle;
        rattle.waveform = Waveform::Noise;
        rattle.length = 0.16f;
        rattle.level = level * 0.6f;
        rattle.highpassHz = 1200.0f;
        rattle.lowpassHz = 8000.0f;
        rattle.envelope = Envelope{0.001f, 0.14f, 0.0f, 0.01f};
        extra.push_back(rattle);
        break;
    }
    case DrumKind::Hat:
        body.waveform = Waveform::Noise;
        body.length = 0.05f;
        body.highpassHz = 7000.0f;
        body.envelope = Envelope{0.001f, 0.045f, 0.0f, 0.004f};
        break;
    }
    return body;
}

} // namespace

SoundBuffer Synthesizer::synthesizeEvent(const EventRecipe& recipe)
{
    if (recipe.musical) {
        // A copy, since the event's gain replaces the cue's own. The event also decides about
        // looping, which synthesizeCue always switches on.
        CueRecipe music = recipe.music;
        music.gain = recipe.gain;
        SoundBuffer buffer = synthesizeCue(music, CueLayers::All);
        buffer.loop = recipe.loop;
        return buffer;
    }
    SoundBuffer buffer;
    buffer.channels = 1;
    buffer.loop = recipe.loop;
    buffer.samples.assign(static_cast<std::size_t>(recipe.seconds() * RATE), 0.0f);
    // Each layer gets its own seed; two noise layers with the same one would only add up to a
    // louder copy.
    std::uint32_t seed = 1;
    for (const ToneLayer& layer : recipe.layers)
        addTone(layer, seed++, Placement{&buffer.samples, 1, static_cast<std::size_t>(layer.start * RATE), 1.0f, 1.0f, recipe.loop});
    for (float& sample : buffer.samples)
        sample = std::clamp(sample * recipe.gain, -1.0f, 1.0f);
    return buffer;
}

SoundBuffer Synthesizer::synthesizeCue(const CueRecipe& recipe, CueLayers layers)
{
    // All takes every line; otherwise a line is taken when its accent flag matches the asked set.
    // Both sets give buffers of the same length, as that follows from beats and tempo alone.
    const auto wanted = [layers](bool accent) {
        return layers == CueLayers::All || accent == (layers == CueLayers::Accent);
    };
    SoundBuffer buffer;
    buffer.channels = 2;
    buffer.loop = true;
    const float beatSeconds = 60.0f / recipe.tempo;
    const std::size_t frames = static_cast<std::size_t>(recipe.seconds() * RATE);
    buffer.samples.assign(frames * 2, 0.0f);
    std::uint32_t seed = 1;
    for (const MusicPart& part : recipe.parts) {
        if (!wanted(part.accent))
            continue;
        float left = 1.0f;
        float right = 1.0f;
        panGains(part.pan, left, right);
        // The line repeats until the loop is full.
        float beat = 0.0f;
        // Needs at least one note and lengths above zero, or the modulo fails or the loop never
        // ends. Three one-beat notes in 16 beats play five times, then the first once more.
        for (std::size_t i = 0; beat < static_cast<float>(recipe.beats); i = (i + 1) % part.notes.size()) {
            const MusicNote& note = part.notes[i];
            if (note.midi >= 0) {
                ToneLayer tone;
                tone.waveform = part.waveform;
                tone.fromHz = tone.toHz = midiToHz(note.midi);
                tone.length = note.beats * beatSeconds;
                tone.envelope = part.envelope;
                // Attack and release get at most half the note each, so they never overlap: a 0.1
                // s note turns an attack of 0.08 into 0.05.
                tone.envelope.attack = std::min(tone.envelope.attack, tone.length * 0.5f);
                tone.envelope.release = std::min(tone.envelope.release, tone.length * 0.5f);
                tone.level = part.level;
                tone.lowpassHz = part.lowpassHz;
                addTone(tone, seed, Placement{&buffer.samples, 2, static_cast<std::size_t>(beat * beatSeconds * RATE), left, right, true});
            }
            ++seed;
            beat += note.beats;
        }
    }
    for (const DrumPart& drum : recipe.drums) {
        if (!wanted(drum.accent))
            continue;
        float left = 1.0f;
        float right = 1.0f;
        panGains(drum.pan, left, right);
        // Four steps a beat. At tempo 120 a step lasts 0.125 s, or 6000 frames, so step 3 starts
        // at frame 18000.
        const std::size_t steps = static_cast<std::size_t>(recipe.beats) * 4;
        for (std::size_t step = 0; step < steps; ++step) {
            if (drum.steps[step % drum.steps.size()] != 'x')
                continue;
            std::vector<ToneLayer> hit;
            // The call fills hit with extra layers before its result is added, so a snare's noise
            // takes the earlier seed and its body the next.
            hit.push_back(drumTone(drum.kind, drum.level, hit));
            const std::size_t at = static_cast<std::size_t>(static_cast<float>(step) * beatSeconds * 0.25f * RATE);
            for (const ToneLayer& layer : hit)
                addTone(layer, seed++, Placement{&buffer.samples, 2, at, left, right, true});
        }
    }
    for (float& sample : buffer.samples)
        sample = std::clamp(sample * recipe.gain, -1.0f, 1.0f);
    return buffer;
}

} // namespace platform::audio
