#pragma once

#include "platform/audio/AudioOutput.h"
#include "platform/audio/Mixer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace platform::audio {

// The mix played through SDL's audio device. The mixer lives on SDL's audio thread; the game thread
// hands each update's state over through one slot under a mutex the audio thread only tries, so the
// audio thread never waits on the game. States are built and freed on the game thread.
class DeviceAudioOutput : public AudioOutput {
public:
    // Null with the reason when the audio subsystem or the device cannot be opened.
    static std::unique_ptr<DeviceAudioOutput> open(std::uint32_t bufferFrames, std::string& error);

    DeviceAudioOutput() = default;
    ~DeviceAudioOutput() override;
    DeviceAudioOutput(const DeviceAudioOutput&) = delete;
    DeviceAudioOutput& operator=(const DeviceAudioOutput&) = delete;

    void submit(MixState state) override;
    void advance(double) override {}

private:
    static void onAudio(void* self, std::uint8_t* stream, int bytes);
    void fill(float* out, std::size_t frames);

    Mixer m_mixer;
    std::mutex m_handOver;
    std::unique_ptr<MixState> m_pending = std::make_unique<MixState>();
    std::unique_ptr<MixState> m_current = std::make_unique<MixState>();
    bool m_fresh = false;
    std::uint32_t m_device = 0;
    bool m_subsystemUp = false;
};

} // namespace platform::audio
