/*
 * Begins and ends one cue on a player held only weakly, so a prompt can outlive its player without
 * keeping it alive.
 */
#include "platform/audio/MusicPrompt.h"

#include "platform/audio/MusicPlayer.h"

#include <utility>

namespace platform::audio {

MusicPrompt::MusicPrompt(std::int32_t cueId, std::weak_ptr<MusicPlayer> player)
    : m_cueId(cueId), m_player(std::move(player))
{
}

Result MusicPrompt::begin()
{
    const auto player = m_player.lock();
    if (player == nullptr)
        return Result::NotInitialized;
    m_active = true;
    player->onCueBegun(m_cueId);
    return Result::Ok;
}

Result MusicPrompt::end()
{
    // Only an active prompt reports an end, so a second end() cannot clear the current cue after
    // another prompt has begun it.
    if (const auto player = m_player.lock(); player != nullptr && m_active)
        player->onCueEnded(m_cueId);
    m_active = false;
    return Result::Ok;
}

Result MusicPrompt::isActive(bool& active) const
{
    active = m_active && !m_player.expired();
    return Result::Ok;
}

} // namespace platform::audio
