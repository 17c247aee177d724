/*
 * Keeps one process-wide machine description, built on first use; replacing or resetting it
 * assigns into the same object, so references handed out earlier see the change.
 */
#include "platform/audio/AudioMachine.h"

#include <utility>

namespace platform::audio {

namespace {

AudioMachine& machine()
{
    static AudioMachine current;
    return current;
}

} // namespace

const AudioMachine& audioMachine()
{
    return machine();
}

void setAudioMachine(AudioMachine replacement)
{
    machine() = std::move(replacement);
}

void resetAudioMachine()
{
    machine() = AudioMachine{};
}

} // namespace platform::audio
