/*
 * Keeps the state, volume and parameters of one playable event. start and stop only change the
 * state, and finishFadeOut later frees a stopped instance. Category volume and pause are looked up
 * at each query, so a change there also reaches events already playing.
 */
#include "platform/audio/Event.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace platform::audio {

namespace {

std::atomic<std::uint64_t> nextSerial{1};

} // namespace

Event::Event(const EventDefinition& definition, std::weak_ptr<EventCategory> category)
    : m_path(definition.path), m_category(std::move(category)), m_volume(definition.volume), m_serial(nextSerial++)
{
    for (const auto& name : definition.parameters)
        m_parameters.emplace(name, 0.0f);
}

Result Event::start()
{
    m_state = State::Playing;
    // Counts a start of an already playing event too, so a restart can be seen although the state
    // stays Playing.
    ++m_startCount;
    return Result::Ok;
}

Result Event::stop()
{
    if (m_state == State::Playing)
        m_state = State::Stopping;
    return Result::Ok;
}

Result Event::setVolume(float volume)
{
    // std::clamp would let NaN through, since comparisons with it are false. A refused value
    // leaves the old volume in place.
    if (!std::isfinite(volume))
        return Result::InvalidParameter;
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    return Result::Ok;
}

Result Event::setParameterValue(const std::string& name, float value)
{
    const auto found = m_parameters.find(name);
    if (found == m_parameters.end())
        return Result::NotFound;
    if (!std::isfinite(value))
        return Result::InvalidParameter;
    found->second = value;
    return Result::Ok;
}

Result Event::getParameterValue(const std::string& name, float& value) const
{
    const auto found = m_parameters.find(name);
    if (found == m_parameters.end())
        return Result::NotFound;
    value = found->second;
    return Result::Ok;
}

bool Event::isPaused() const
{
    const auto category = m_category.lock();
    return category != nullptr && category->isPausedInTree();
}

float Event::getAudibleVolume() const
{
    const auto category = m_category.lock();
    // An own volume of 0.5 under a tree volume of 0.8 gives 0.4; if the category is gone, the own
    // volume counts alone.
    return category != nullptr ? m_volume * category->getVolumeInTree() : m_volume;
}

void Event::finishFadeOut()
{
    // An event started again since its stop is Playing here and is left alone.
    if (m_state == State::Stopping)
        m_state = State::Idle;
}

} // namespace platform::audio
