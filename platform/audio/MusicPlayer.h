#pragma once

#include "platform/audio/AudioResult.h"
#include "platform/audio/MusicPrompt.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace platform::audio {

// The interactive music of the loaded projects: cues and parameters by number, volume and pause.
class MusicPlayer : public std::enable_shared_from_this<MusicPlayer> {
public:
    void addCues(const std::vector<std::int32_t>& cues, const std::vector<std::int32_t>& parameters);

    Result prepareCue(std::int32_t cueId, std::shared_ptr<MusicPrompt>& prompt);
    Result promptCue(std::int32_t cueId);
    Result setParameterValue(std::int32_t parameterId, float value);
    Result setVolume(float volume);
    Result reset();
    Result setPaused(bool paused);

    // The cues begun, in order, since the last reset.
    const std::vector<std::int32_t>& getPlayedCues() const { return m_playedCues; }
    float getParameterValue(std::int32_t parameterId) const;
    float getVolume() const { return m_volume; }
    bool isPaused() const { return m_paused; }
    bool hasCue(std::int32_t cueId) const { return m_cues.count(cueId) != 0; }
    // The cue sounding now: the last one begun, until it ends or the player is reset; -1 for none.
    std::int32_t getCurrentCue() const { return m_currentCue; }

    void onCueBegun(std::int32_t cueId)
    {
        m_playedCues.push_back(cueId);
        m_currentCue = cueId;
    }
    void onCueEnded(std::int32_t cueId)
    {
        if (m_currentCue == cueId)
            m_currentCue = -1;
    }

private:
    std::set<std::int32_t> m_cues;
    std::map<std::int32_t, float> m_parameters;
    std::vector<std::int32_t> m_playedCues;
    std::int32_t m_currentCue = -1;
    float m_volume = 1.0f;
    bool m_paused = false;
};

} // namespace platform::audio
