/*
 * Keeps cues and parameters by number and refuses a number that addCues has not registered. A cue
 * begins at once through promptCue or later through a prompt from prepareCue, and both ways end in
 * onCueBegun, which logs it and makes it current.
 */
#include "platform/audio/MusicPlayer.h"

#include <algorithm>
#include <cmath>

namespace platform::audio {

void MusicPlayer::addCues(const std::vector<std::int32_t>& cues, const std::vector<std::int32_t>& parameters)
{
    m_cues.insert(cues.begin(), cues.end());
    // emplace leaves a parameter that is already present alone, so adding more numbers does not
    // set its value back to zero.
    for (const std::int32_t parameter : parameters)
        m_parameters.emplace(parameter, 0.0f);
}

Result MusicPlayer::prepareCue(std::int32_t cueId, std::shared_ptr<MusicPrompt>& prompt)
{
    if (!hasCue(cueId))
        return Result::NotFound;
    // weak_from_this gives an empty pointer unless a shared_ptr owns the player, and begin would
    // then return NotInitialized.
    prompt = std::make_shared<MusicPrompt>(cueId, weak_from_this());
    return Result::Ok;
}

Result MusicPlayer::promptCue(std::int32_t cueId)
{
    if (!hasCue(cueId))
        return Result::NotFound;
    onCueBegun(cueId);
    return Result::Ok;
}

Result MusicPlayer::setParameterValue(std::int32_t parameterId, float value)
{
    const auto found = m_parameters.find(parameterId);
    if (found == m_parameters.end())
        return Result::NotFound;
    if (!std::isfinite(value))
        return Result::InvalidParameter;
    found->second = value;
    return Result::Ok;
}

Result MusicPlayer::setVolume(float volume)
{
    // NaN would pass through the clamp, so it is refused first.
    if (!std::isfinite(volume))
        return Result::InvalidParameter;
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    return Result::Ok;
}

Result MusicPlayer::reset()
{
    m_playedCues.clear();
    m_currentCue = -1;
    for (auto& [id, value] : m_parameters)
        value = 0.0f;
    return Result::Ok;
}

Result MusicPlayer::setPaused(bool paused)
{
    m_paused = paused;
    return Result::Ok;
}

float MusicPlayer::getParameterValue(std::int32_t parameterId) const
{
    const auto found = m_parameters.find(parameterId);
    return found == m_parameters.end() ? 0.0f : found->second;
}

} // namespace platform::audio
