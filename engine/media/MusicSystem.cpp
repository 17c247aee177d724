#include "engine/media/MusicSystem.h"

#include "engine/media/MusicSystemImpl.h"

namespace tamsic {

MusicSystem::MusicSystem(const SoundSystem& soundSystem) : m_impl(std::make_unique<MusicSystemImpl>(soundSystem)) {}

MusicSystem::~MusicSystem() = default;

bool MusicSystem::getCue(std::int32_t cueId, MusicCue& cue) { return m_impl->getCue(cueId, cue); }
void MusicSystem::promptCue(std::int32_t cueId) { m_impl->promptCue(cueId); }
void MusicSystem::setParameterValue(std::int32_t parameterId, float value) { m_impl->setParameterValue(parameterId, value); }
void MusicSystem::setVolume(float volume) { m_impl->setVolume(volume); }
void MusicSystem::reset() { m_impl->reset(); }
void MusicSystem::pause() { m_impl->setPaused(true); }
void MusicSystem::resume() { m_impl->setPaused(false); }
platform::audio::MusicPlayer* MusicSystem::getMusicPlayer() const { return m_impl->getMusicPlayer(); }

} // namespace tamsic
