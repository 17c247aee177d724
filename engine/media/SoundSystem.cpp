#include "engine/media/SoundSystem.h"

#include "engine/media/SoundSystemImpl.h"

namespace tamsic {

SoundSystem::SoundSystem(const std::string& mediaFolder, SoundMode mode)
    : m_impl(std::make_unique<SoundSystemImpl>(mediaFolder, mode))
{
}

SoundSystem::~SoundSystem() = default;

bool SoundSystem::loadProject(const std::string& path) { return m_impl->loadProject(path); }
bool SoundSystem::getEvent(const std::string& path, SoundEvent& event) { return m_impl->getEvent(path, event); }
void SoundSystem::loadEventGroup(const std::string& path) { m_impl->loadEventGroup(path); }

bool SoundSystem::setCategoryVolume(const std::string& name, float volume)
{
    return m_impl->setCategoryVolume(name, volume);
}

bool SoundSystem::getCategoryVolume(const std::string& name, float& volume)
{
    return m_impl->getCategoryVolume(name, volume);
}

void SoundSystem::pauseCategory(const std::string& name) { m_impl->pauseCategory(name, true); }
void SoundSystem::resumeCategory(const std::string& name) { m_impl->pauseCategory(name, false); }

bool SoundSystem::fadeCategoryVolume(const std::string& name, float target, float duration)
{
    return m_impl->fadeCategoryVolume(name, target, duration);
}

bool SoundSystem::setReverbPreset(const std::string& name) { return m_impl->setReverbPreset(name); }
void SoundSystem::restoreReverb() { m_impl->restoreReverb(); }
void SoundSystem::update(float dt) { m_impl->update(dt); }
bool SoundSystem::isEnabled() const { return m_impl->isEnabled(); }
platform::audio::EventSystem* SoundSystem::getEventSystem() const { return m_impl->getEventSystem(); }

} // namespace tamsic
