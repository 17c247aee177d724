#pragma once

#include "platform/audio/AudioMachine.h"

#include <utility>

namespace testsupport {

// The sound library's machine for as long as it lives: the default one, or the one given; the default
// comes back when it goes, so the next test of the binary finds the machine it expects.
class ScopedAudioMachine {
public:
    ScopedAudioMachine() { platform::audio::resetAudioMachine(); }
    explicit ScopedAudioMachine(platform::audio::AudioMachine machine) { platform::audio::setAudioMachine(std::move(machine)); }
    ~ScopedAudioMachine() { platform::audio::resetAudioMachine(); }
    ScopedAudioMachine(const ScopedAudioMachine&) = delete;
    ScopedAudioMachine& operator=(const ScopedAudioMachine&) = delete;

    // Another machine from here on, for a test that reaches a second start-up path.
    void use(platform::audio::AudioMachine machine) { platform::audio::setAudioMachine(std::move(machine)); }
};

} // namespace testsupport
