/*
 * Forwards calls to a sound event held weakly, so a handle does not keep the instance alive. Each
 * call locks the pointer first, which holds the event until the call is done.
 */
#include "engine/media/SoundEvent.h"

#include "platform/audio/Event.h"

#include <utility>

namespace tamsic::media {

using platform::audio::Result;

SoundEvent::SoundEvent(std::weak_ptr<platform::audio::Event> event, std::string path)
    : m_event(std::move(event)), m_path(std::move(path))
{
}

void SoundEvent::start() const
{
    if (const auto event = m_event.lock())
        event->start();
}

void SoundEvent::stop() const
{
    if (const auto event = m_event.lock())
        event->stop();
}

void SoundEvent::setVolume(float volume) const
{
    if (const auto event = m_event.lock())
        event->setVolume(volume);
}

Result SoundEvent::setParameter(const std::string& name, float value) const
{
    const auto event = m_event.lock();
    // An expired event also gives Ok, so the result alone does not prove the value was set.
    return event != nullptr ? event->setParameterValue(name, value) : Result::Ok;
}

} // namespace tamsic::media
