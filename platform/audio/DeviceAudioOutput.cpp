#include "platform/audio/DeviceAudioOutput.h"

#include <SDL.h>

#include <algorithm>

namespace platform::audio {

std::unique_ptr<DeviceAudioOutput> DeviceAudioOutput::open(std::uint32_t bufferFrames, std::string& error)
{
    auto output = std::make_unique<DeviceAudioOutput>();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("the audio subsystem did not start: ") + SDL_GetError();
        return nullptr;
    }
    output->m_subsystemUp = true;

    SDL_AudioSpec wanted{};
    wanted.freq = MIX_RATE;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(std::clamp<std::uint32_t>(bufferFrames, 256, 4096));
    wanted.callback = [](void* self, Uint8* stream, int bytes) { onAudio(self, stream, bytes); };
    wanted.userdata = output.get();
    SDL_AudioSpec obtained{};
    // Zero allowed changes: SDL converts to whatever the device takes, so the mixer always sees its own format.
    output->m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (output->m_device == 0) {
        error = std::string("the audio device did not open: ") + SDL_GetError();
        return nullptr; // the destructor gives the subsystem back
    }
    SDL_PauseAudioDevice(output->m_device, 0);
    return output;
}

DeviceAudioOutput::~DeviceAudioOutput()
{
    // Closing waits for a running callback, so the mixer outlives its last use.
    if (m_device != 0)
        SDL_CloseAudioDevice(m_device);
    if (m_subsystemUp)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void DeviceAudioOutput::submit(MixState state)
{
    const std::lock_guard lock(m_handOver);
    *m_pending = std::move(state); // the state the audio thread gave back is freed here, on the game thread
    m_fresh = true;
}

void DeviceAudioOutput::onAudio(void* self, std::uint8_t* stream, int bytes)
{
    auto* const output = static_cast<DeviceAudioOutput*>(self);
    const auto frames = static_cast<std::size_t>(bytes) / (2 * sizeof(float));
    float* const out = reinterpret_cast<float*>(stream); // SDL hands the buffer as bytes in the format asked for
    output->fill(out, frames);
}

void DeviceAudioOutput::fill(float* out, std::size_t frames)
{
    bool taken = false;
    {
        const std::unique_lock lock(m_handOver, std::try_to_lock);
        if (lock.owns_lock() && m_fresh) {
            std::swap(m_pending, m_current);
            m_fresh = false;
            taken = true;
        }
    }
    if (taken)
        m_mixer.apply(*m_current);
    m_mixer.render(out, frames);
}

} // namespace platform::audio
