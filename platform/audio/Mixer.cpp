/*
 * Sums event voices and music into interleaved stereo floats. apply matches a new state against
 * the voices it has: it updates those still asked for, starts new ones, marks the rest as stopping
 * and shares out each event's loudness. render then works in short blocks, sliding gains towards
 * their targets and fading what is stopping; voices also feed a mono reverb send, music joins
 * after the reverb, and the limiter comes last. Both methods change the same lists without taking
 * a lock, so their calls must not overlap.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace platform::audio {

namespace {

// Gains ramp across a block, so a block is short enough for a change to be heard as a slide, not a step.
constexpr std::size_t BLOCK_FRAMES = 256;
// How much of the full level a stopping voice loses per frame.
constexpr float FADE_STEP = 1.0f / (Mixer::STOP_FADE_SECONDS * MIX_RATE);
constexpr float MUSIC_FADE_STEP = 1.0f / (Mixer::MUSIC_FADE_SECONDS * MIX_RATE);
// MixBuilder clamps its play clock to the same range; the two must change together.
constexpr float MIN_PITCH = 0.125f;
constexpr float MAX_PITCH = 8.0f;

// An equal-power pan scaled by the square root of 2, so that a centred sound keeps its gain on
// both sides. Hard right gives about 0 on the left and 1.41 times the gain on the right.
void panGains(float gain, float pan, float& left, float& right)
{
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    left = gain * std::cos(angle) * std::numbers::sqrt2_v<float>;
    right = gain * std::sin(angle) * std::numbers::sqrt2_v<float>;
}

// The sample between two frames of one channel; the frame after the last is the first of a loop.
float sampleAt(const SoundBuffer& sound, double position, std::size_t channel)
{
    const std::size_t frames = sound.frames();
    // The position must lie within the sound, from 0 to below its frame count. Position 2.25 gives
    // frame 2 plus a quarter of the way to frame 3; past the last frame of a one-shot, that
    // frame's value is held.
    const std::size_t index = static_cast<std::size_t>(position);
    const std::size_t next = index + 1 < frames ? index + 1 : (sound.loop ? 0 : index);
    const float t = static_cast<float>(position - static_cast<double>(index));
    const auto channels = static_cast<std::size_t>(sound.channels);
    const float a = sound.samples[index * channels + channel];
    const float b = sound.samples[next * channels + channel];
    return a + (b - a) * t;
}

} // namespace

// The send buffer holds one block, so renderBlock must not be given more than BLOCK_FRAMES.
Mixer::Mixer() : m_send(BLOCK_FRAMES, 0.0f), m_limiter(BLOCK_FRAMES)
{
    m_voices.reserve(256);
    m_sounding.reserve(256);
}

std::size_t Mixer::getVoiceCount(std::uint64_t event) const
{
    // Fading voices count too, so tails take up room within the event's maximum.
    return static_cast<std::size_t>(
        std::count_if(m_voices.begin(), m_voices.end(), [event](const Voice& voice) { return voice.request.event == event; }));
}

Mixer::Voice* Mixer::findVoice(std::uint64_t instance)
{
    for (Voice& voice : m_voices) {
        // A restarted instance can have a fading voice beside its new one; only the one still
        // sounding is found.
        if (voice.request.instance == instance && !voice.stopping)
            return &voice;
    }
    return nullptr;
}

// An event never sounds with more voices than its maximum: the fading tails of stopped instances go
// first, then the oldest.
void Mixer::makeRoom(const VoiceRequest& request)
{
    // At least 1: with a limit of 0 the loop would go on with no voice left to erase.
    const auto limit = static_cast<std::size_t>(std::max(1, request.maxVoices));
    while (getVoiceCount(request.event) >= limit) {
        auto victim = m_voices.end();
        for (auto it = m_voices.begin(); it != m_voices.end(); ++it) {
            if (it->request.event != request.event)
                continue;
            // With a limit of 3 and voices of age 4 sounding and ages 6 and 7 stopping, 6 goes.
            // The victim is cut at once, without a further fade.
            if (victim == m_voices.end() || (it->stopping && !victim->stopping) ||
                (it->stopping == victim->stopping && it->age < victim->age))
                victim = it;
        }
        m_voices.erase(victim);
    }
}

// A chorus is the voices of one event started by the same apply at the same pitch. They run in
// step and add up in full, hence the even split between them; sounds out of step add up roughly by
// power, hence the square root. The starting pitch is used, so later pitch changes do not regroup
// voices.
std::tuple<std::uint64_t, std::uint64_t, std::uint32_t> Mixer::chorusOf(const Voice& voice)
{
    return {voice.request.event, voice.startedBy, std::bit_cast<std::uint32_t>(voice.startPitch)};
}

// A voice's share is its chorus's share of the event, 1/sqrt of the event's choruses, split evenly
// among the chorus's voices; a voice started alone is a chorus of one. Sorted by event and chorus,
// each event's choruses lie side by side.
void Mixer::shareLoudness()
{
    m_sounding.clear();
    for (Voice& voice : m_voices) {
        // Stopping voices keep the share they had last and do not lower that of the others.
        if (!voice.stopping)
            m_sounding.push_back(&voice);
    }
    std::sort(m_sounding.begin(), m_sounding.end(),
              [](const Voice* a, const Voice* b) { return chorusOf(*a) < chorusOf(*b); });
    for (std::size_t first = 0; first < m_sounding.size();) {
        const std::uint64_t event = m_sounding[first]->request.event;
        std::size_t end = first + 1;
        std::size_t choruses = 1;
        for (; end < m_sounding.size() && m_sounding[end]->request.event == event; ++end)
            choruses += chorusOf(*m_sounding[end]) != chorusOf(*m_sounding[end - 1]) ? 1 : 0;
        // Three voices started together and one started later make two choruses: the event share
        // is 0.707, so the three get 0.236 each and the late one 0.707.
        const float eventShare = 1.0f / std::sqrt(static_cast<float>(choruses));
        for (std::size_t chorus = first; chorus < end;) {
            std::size_t chorusEnd = chorus + 1;
            while (chorusEnd < end && chorusOf(*m_sounding[chorusEnd]) == chorusOf(*m_sounding[chorus]))
                ++chorusEnd;
            for (std::size_t i = chorus; i < chorusEnd; ++i)
                m_sounding[i]->share = eventShare / static_cast<float>(chorusEnd - chorus);
            chorus = chorusEnd;
        }
        first = end;
    }
}

void Mixer::apply(const MixState& state)
{
    ++m_applied;
    // Ages only grow, so any voice at or above this one was added by this call.
    const std::uint64_t firstNew = m_age + 1;
    for (Voice& voice : m_voices)
        voice.seen = false;
    for (const VoiceRequest& request : state.voices) {
        // A request without samples is passed over; a voice its instance already has then counts
        // as unseen and fades.
        if (request.sound == nullptr || request.sound->samples.empty())
            continue;
        Voice* voice = findVoice(request.instance);
        if (voice != nullptr && voice->request.startCount != request.startCount) {
            // Marked before makeRoom runs, so the old sound is preferred as the victim. With a
            // maximum of 1 there is no room for its tail, and it is cut.
            voice->stopping = true; // a restart: the old sound fades under the new one
            voice = nullptr;
        }
        if (voice == nullptr) {
            makeRoom(request);
            Voice added;
            added.request = request;
            added.age = ++m_age;
            added.startedBy = m_applied;
            added.startPitch = request.pitch;
            m_voices.push_back(std::move(added));
            voice = &m_voices.back();
        }
        // Only these settings follow the request. The sound stays the one the voice started with,
        // so its position remains valid.
        voice->request.gain = request.gain;
        voice->request.pan = request.pan;
        voice->request.pitch = request.pitch;
        voice->request.paused = request.paused;
        voice->seen = true;
    }
    for (Voice& voice : m_voices) {
        if (!voice.seen)
            voice.stopping = true;
    }
    // Runs once every ended voice is marked, so those no longer count, and before the starting
    // gains below, which need the shares.
    shareLoudness();
    // A new voice begins at its own level at once; its sound's envelope makes the start.
    for (Voice& voice : m_voices) {
        // Older voices keep the gains they last reached and slide to the new ones in renderVoice.
        if (voice.age >= firstNew)
            panGains(voice.request.paused ? 0.0f : voice.request.gain * voice.share, voice.request.pan, voice.left, voice.right);
    }

    const MusicRequest& music = state.music;
    MusicVoice* current = nullptr;
    for (MusicVoice& playing : m_music) {
        if (playing.stopping)
            continue;
        // The cue that already plays goes on from its place. With cue -1 nothing matches, so all
        // music fades out.
        if (playing.request.cue == music.cue)
            current = &playing;
        else
            playing.stopping = true;
    }
    if (current == nullptr && music.cue >= 0 && music.base != nullptr && !music.base->samples.empty()) {
        MusicVoice started;
        started.request = music;
        started.gain = music.gain;
        started.accentGain = music.accentGain;
        m_music.push_back(std::move(started));
        current = &m_music.back();
    }
    if (current != nullptr) {
        current->request.gain = music.gain;
        current->request.accentGain = music.accentGain;
        current->request.pitch = music.pitch;
        current->request.paused = music.paused;
    }

    // While the wet gain is 0 the reverb is not run, so an old tail would wait in it and sound
    // when it is turned on again. This compares with the previous settings and must come before
    // they are replaced.
    if (state.reverb.wet <= 0.0f && m_reverbSettings.wet > 0.0f)
        m_reverb.clear();
    m_reverbSettings = state.reverb;
    m_reverb.setDecay(state.reverb.decaySeconds);
}

void Mixer::render(float* out, std::size_t frames)
{
    while (frames > 0) {
        const std::size_t block = std::min(frames, BLOCK_FRAMES);
        renderBlock(out, block);
        out += 2 * block;
        frames -= block;
    }
}

void Mixer::renderBlock(float* out, std::size_t frames)
{
    std::fill(out, out + 2 * frames, 0.0f);
    std::fill(m_send.begin(), m_send.begin() + static_cast<std::ptrdiff_t>(frames), 0.0f);
    for (Voice& voice : m_voices)
        renderVoice(voice, out, frames);
    std::erase_if(m_voices, [](const Voice& voice) { return voice.finished; });
    // After the voices, which fill the send, and before the music, which never enters it and so
    // stays dry.
    if (m_reverbSettings.wet > 0.0f)
        m_reverb.process(m_send.data(), out, frames, m_reverbSettings.wet);
    for (MusicVoice& music : m_music)
        renderMusic(music, out, frames);
    std::erase_if(m_music, [](const MusicVoice& music) { return music.stopping && music.fade <= 0.0f; });
    m_limiter.process(out, frames);
}

void Mixer::renderVoice(Voice& voice, float* out, std::size_t frames)
{
    const VoiceRequest& request = voice.request;
    float left = 0.0f;
    float right = 0.0f;
    panGains(request.paused ? 0.0f : request.gain * voice.share, request.pan, left, right);
    // The gain moves in equal steps over the block: from 0.2 to 0.712 in 256 frames it rises by
    // 0.002 a frame.
    const float leftStep = (left - voice.left) / static_cast<float>(frames);
    const float rightStep = (right - voice.right) / static_cast<float>(frames);
    // A paused voice keeps its place once its gain has slid to nothing; one stopped meanwhile has
    // nothing left to fade and goes.
    if (request.paused && voice.left == 0.0f && voice.right == 0.0f) {
        voice.finished = voice.stopping;
        return;
    }
    const SoundBuffer& sound = *request.sound;
    const double length = static_cast<double>(sound.frames());
    // Paused, the position stands still while the gain slides to zero, so the voice later goes on
    // from the same place.
    const double pitch = request.paused ? 0.0 : std::clamp(request.pitch, MIN_PITCH, MAX_PITCH);
    const bool stereo = sound.channels == 2;
    float gainLeft = voice.left;
    float gainRight = voice.right;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        gainLeft += leftStep;
        gainRight += rightStep;
        if (voice.stopping) {
            voice.fade -= FADE_STEP;
            if (voice.fade <= 0.0f) {
                voice.finished = true;
                break;
            }
        }
        const float first = sampleAt(sound, voice.position, 0) * voice.fade;
        const float second = stereo ? sampleAt(sound, voice.position, 1) * voice.fade : first;
        const float outLeft = first * gainLeft;
        const float outRight = second * gainRight;
        out[2 * frame] += outLeft;
        out[2 * frame + 1] += outRight;
        // Taken after gain, pan and fade, so the reverb hears a voice as loud as the mix does.
        m_send[frame] += 0.5f * (outLeft + outRight);
        voice.position += pitch;
        if (voice.position >= length) {
            if (!sound.loop) {
                voice.finished = true;
                break;
            }
            // Subtracting keeps the fraction, so the loop has no jump: 999.5 plus 1.5 in 1000
            // frames becomes 1. Once is enough for loops of at least 8 frames, the highest pitch.
            voice.position -= length;
        }
    }
    // The targets are stored, not the summed steps, so rounding does not build up and a paused
    // voice reaches the exact 0 tested above.
    voice.left = left;
    voice.right = right;
}

void Mixer::renderMusic(MusicVoice& music, float* out, std::size_t frames)
{
    const MusicRequest& request = music.request;
    const float gain = request.paused ? 0.0f : request.gain;
    const float accentGain = request.paused ? 0.0f : request.accentGain;
    if (request.paused && music.gain == 0.0f)
        return;
    const float gainStep = (gain - music.gain) / static_cast<float>(frames);
    const float accentStep = (accentGain - music.accentGain) / static_cast<float>(frames);
    const SoundBuffer& base = *request.base;
    // Both layers are read at one position, so an accent of another length is left out.
    const bool hasAccent = request.accent != nullptr && request.accent->frames() == base.frames();
    const double length = static_cast<double>(base.frames());
    const double pitch = request.paused ? 0.0 : std::clamp(request.pitch, MIN_PITCH, MAX_PITCH);
    float current = music.gain;
    float currentAccent = music.accentGain;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        current += gainStep;
        currentAccent += accentStep;
        if (music.stopping) {
            music.fade -= MUSIC_FADE_STEP;
            if (music.fade <= 0.0f)
                break;
        }
        // Both channels are read without a check, so a cue's buffers must be stereo.
        for (std::size_t channel = 0; channel < 2; ++channel) {
            float sample = sampleAt(base, music.position, channel);
            if (hasAccent)
                sample += sampleAt(*request.accent, music.position, channel) * currentAccent;
            // The accent joins before the gain, so the cue's volume scales both: base 0.5, accent
            // 0.4 at 0.5 and gain 0.8 give 0.56.
            out[2 * frame + channel] += sample * current * music.fade;
        }
        music.position += pitch;
        if (music.position >= length)
            music.position -= length;
    }
    music.gain = gain;
    music.accentGain = accentGain;
}

} // namespace platform::audio
