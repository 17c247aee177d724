/*
 * Moves values between the user settings and the running engine systems. readRenderSettings goes
 * from the systems to the settings, and the three apply functions go the other way. The sound and
 * input functions end with a signal that is sent even when a system is missing, so listeners can
 * take up the new settings in any case. The settings object itself is needed in every call.
 */
#include "game/context/ApplySettings.h"

#include "engine/media/InputSystem.h"
#include "engine/media/MusicSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/Exception.h"
#include "engine/graphics/RenderMode.h"
#include "engine/graphics/RenderSystem.h"
#include "game/context/GameContext.h"
#include "game/context/UserSettings.h"

namespace qv {

void readRenderSettings(GameContext& context)
{
    UserSettings& settings = *context.m_userSettings;
    if (context.m_renderSystem != nullptr)
        copyRenderSettings(settings, *context.m_renderSystem);
    if (context.m_inputSystem != nullptr)
        settings.m_mouseSensitivity = context.m_inputSystem->getMouseSettings().sensitivity;
}

bool applyRenderSettings(GameContext& context)
{
    if (context.m_renderSystem == nullptr)
        return true;
    const UserSettings& settings = *context.m_userSettings;
    context.m_renderSystem->setDisplayParameters(settings.m_displayValue2, settings.m_displayValue1,
                                                 settings.m_displayValue3);
    tamsic::graphics::RenderMode mode;
    toRenderMode(settings, mode);
    if (!context.m_renderSystem->setRenderMode(mode))
        throw tamsic::util::Exception("Could not create a valid Direct3D device!");
    // A refused mode leaves through the exception, so a return gives true, as it does when there
    // is no render system.
    return true;
}

void applySoundSettings(GameContext& context)
{
    const UserSettings& settings = *context.m_userSettings;
    if (context.m_soundSystem != nullptr) {
        context.m_soundSystem->setCategoryVolume("sfx", settings.m_soundVolume);
        context.m_soundSystem->setCategoryVolume("music", settings.m_musicVolume);
    }
    // The player's music volume has gone to the "music" category; the music system itself is set
    // to one fixed level.
    if (context.m_musicSystem != nullptr)
        context.m_musicSystem->setVolume(MUSIC_SYSTEM_VOLUME);
    context.m_soundSettingsChanged.emit();
}

void applyInputSettings(GameContext& context)
{
    const UserSettings& settings = *context.m_userSettings;
    if (context.m_inputSystem != nullptr) {
        context.m_inputSystem->setRumbleEnabled(settings.m_gamePadRumbleEnabled);
        // Read first and written back whole, so the other mouse settings keep their values.
        tamsic::media::MouseSettings mouse = context.m_inputSystem->getMouseSettings();
        mouse.sensitivity = settings.m_mouseSensitivity;
        context.m_inputSystem->setMouseSettings(mouse);
    }
    context.m_inputSettingsChanged.emit();
}

} // namespace qv
