/*
 * Carries the player's settings between three places: the settings file, the UserSettings record
 * and the render mode. loadUserSettings fills the record with a default for each key,
 * saveUserSettings writes it back, and toRenderMode and copyRenderSettings turn it into a render
 * mode and back. The mouse sensitivity is loaded without limits, so clampMouseSensitivity has to
 * follow the load once the game rules are at hand. The graphics quality is in the file but not in
 * the render mode, so the last two leave it alone.
 */
#include "game/context/UserSettings.h"

#include "engine/core/ConfigFile.h"
#include "engine/graphics/RenderMode.h"
#include "engine/graphics/RenderSystem.h"
#include "platform/os/FileSystem.h"

#include <algorithm>

namespace qv {

using tamsic::util::ConfigFile;

namespace {

// A missing key gives full volume; 1.7 is cut to 1 and -0.2 raised to 0.
float getVolume(const ConfigFile& file, const std::string& key)
{
    return std::clamp(file.getValue(key, 1.0f), 0.0f, 1.0f);
}

} // namespace

bool getUserFolder(std::string& path)
{
    // The path is written only on success, so on false the caller still has its old text.
    const std::string folder = platform::os::userFolder();
    if (folder.empty() || !platform::os::createFolder(folder))
        return false;
    path = folder;
    return true;
}

void loadUserSettings(const ConfigFile& file, UserSettings& settings)
{
    settings.m_screenWidth = file.getValueInRange("ScreenWidth", 1280, MIN_SCREEN_WIDTH, MAX_SCREEN_SIZE);
    settings.m_screenHeight = file.getValueInRange("ScreenHeight", 1024, MIN_SCREEN_HEIGHT, MAX_SCREEN_SIZE);
    settings.m_fullscreen = file.getValue<bool>("ScreenFullscreen", true);
    settings.m_vsyncEnabled = file.getValue<bool>("GraphicsVSyncEnabled", false);
    settings.m_graphicsQuality = file.getValueInRange("GraphicsQuality", 1, 0, MAX_GRAPHICS_QUALITY);
    settings.m_multiSampleLevel = file.getValueInRange("GraphicsMultiSampleLevel", 0, 0, MAX_MULTISAMPLE_LEVEL);
    // Level 1 is the device's non-maskable type, which the game never asks for: it means two samples.
    if (settings.m_multiSampleLevel == 1)
        settings.m_multiSampleLevel = 2;
    settings.m_soundVolume = getVolume(file, "SoundVolume");
    settings.m_musicVolume = getVolume(file, "MusicVolume");
    // The file stores the opposite sense, enabled rather than disabled; saveUserSettings turns it
    // back the same way.
    settings.m_mouseControllerDisabled = !file.getValue<bool>("MouseControllerEnable", true);
    settings.m_gamePadRumbleEnabled = file.getValue<bool>("GamePadRumbleEnable", true);
    settings.m_mouseSensitivity = file.getValue("MouseSensitivity", 1.25f);
    settings.m_flippedMouseButtons = file.getValue<bool>("FlippedMouseButtons", false);
    // A developer's switch: a file without it is as it should be, and says nothing of it.
    settings.m_graphicsDebugOutput =
        file.hasValue("GraphicsDebugOutput") && file.getValue<bool>("GraphicsDebugOutput", false);
}

void saveUserSettings(ConfigFile& file, const UserSettings& settings)
{
    file.setValue("ScreenWidth", settings.m_screenWidth);
    file.setValue("ScreenHeight", settings.m_screenHeight);
    file.setValue("ScreenFullscreen", settings.m_fullscreen);
    file.setValue("GraphicsVSyncEnabled", settings.m_vsyncEnabled);
    file.setValue("GraphicsQuality", settings.m_graphicsQuality);
    file.setValue("GraphicsMultiSampleLevel", settings.m_multiSampleLevel);
    file.setValue("SoundVolume", settings.m_soundVolume);
    file.setValue("MusicVolume", settings.m_musicVolume);
    file.setValue("MouseControllerEnable", !settings.m_mouseControllerDisabled);
    file.setValue("GamePadRumbleEnable", settings.m_gamePadRumbleEnabled);
    file.setValue("MouseSensitivity", settings.m_mouseSensitivity);
    file.setValue("FlippedMouseButtons", settings.m_flippedMouseButtons);
    // This key and the next have no field in UserSettings. Each is written back with the value the
    // file already has, or with the default 4 or true, so a saved file holds both.
    file.setValue("LogLevel", file.getValue<std::int32_t>("LogLevel", 4));
    file.setValue("SoundSystemEnabled", file.getValue<bool>("SoundSystemEnabled", true));
}

void clampMouseSensitivity(const ConfigFile& gameRules, UserSettings& settings)
{
    const float low = std::clamp(gameRules.getValue("MouseMinSensitivity", 0.5f), 0.1f, 10.0f);
    // Using low as the lower bound keeps high from falling below it, which std::clamp requires.
    // Rules of 4 and 3.5 give 4 and 4, so the sensitivity becomes 4; with 0.5 and 3.5 a setting of
    // 5 becomes 3.5.
    const float high = std::clamp(gameRules.getValue("MouseMaxSensitivity", 3.5f), low, 10.0f);
    settings.m_mouseSensitivity = std::clamp(settings.m_mouseSensitivity, low, high);
}

void toRenderMode(const UserSettings& settings, tamsic::graphics::RenderMode& mode)
{
    // The sizes are signed in the settings, and a negative one would turn into a huge width here,
    // so they must be positive by now.
    mode.width = static_cast<std::uint32_t>(settings.m_screenWidth);
    mode.height = static_cast<std::uint32_t>(settings.m_screenHeight);
    mode.isFullscreen = settings.m_fullscreen;
    mode.multisampleLevel = settings.m_multiSampleLevel;
    mode.cursorVisibleInFullscreen = false;
    mode.title = L"Quarvel";
    mode.vsyncEnabled = settings.m_vsyncEnabled;
}

void copyRenderSettings(UserSettings& settings, const tamsic::graphics::RenderSystem& renderSystem)
{
    const tamsic::graphics::RenderMode& mode = renderSystem.getRenderMode();
    settings.m_screenWidth = static_cast<std::int32_t>(mode.width);
    settings.m_screenHeight = static_cast<std::int32_t>(mode.height);
    settings.m_fullscreen = mode.isFullscreen;
    settings.m_multiSampleLevel = mode.multisampleLevel;
    settings.m_vsyncEnabled = mode.vsyncEnabled;
}

} // namespace qv
