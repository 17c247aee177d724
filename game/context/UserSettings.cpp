#include "game/context/UserSettings.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "engine/graphics/RenderMode.h"
#include "engine/graphics/RenderSystem.h"
#include "platform/os/FileSystem.h"

#include <algorithm>
#include <cmath>

namespace qv {

using tamsic::util::ConfigFile;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

template <typename T>
T refuse(const std::string& key, const T& value, const T& defaultValue)
{
    log(LogLevel::Warning, "Unusable config value: ", key, " = ", value, " using default value: ", defaultValue);
    return defaultValue;
}

std::int32_t getIntInRange(const ConfigFile& file, const std::string& key, std::int32_t defaultValue,
                           std::int32_t low, std::int32_t high)
{
    const std::int32_t value = file.getValue<std::int32_t>(key, defaultValue);
    return value < low || value > high ? refuse(key, value, defaultValue) : value;
}

float getVolume(const ConfigFile& file, const std::string& key)
{
    return std::clamp(getFiniteValue(file, key, 1.0f), 0.0f, 1.0f);
}

} // namespace

float getFiniteValue(const ConfigFile& file, const std::string& key, float defaultValue)
{
    const float value = file.getValue<float>(key, defaultValue);
    return std::isfinite(value) ? value : refuse(key, value, defaultValue);
}

bool getUserFolder(std::string& path)
{
    const std::string folder = platform::os::userFolder();
    if (folder.empty() || !platform::os::createFolder(folder))
        return false;
    path = folder;
    return true;
}

void loadUserSettings(const ConfigFile& file, UserSettings& settings)
{
    settings.m_screenWidth = getIntInRange(file, "ScreenWidth", 1280, MIN_SCREEN_WIDTH, MAX_SCREEN_SIZE);
    settings.m_screenHeight = getIntInRange(file, "ScreenHeight", 1024, MIN_SCREEN_HEIGHT, MAX_SCREEN_SIZE);
    settings.m_fullscreen = file.getValue<bool>("ScreenFullscreen", true);
    settings.m_vsyncEnabled = file.getValue<bool>("GraphicsVSyncEnabled", false);
    settings.m_graphicsQuality = getIntInRange(file, "GraphicsQuality", 1, 0, MAX_GRAPHICS_QUALITY);
    settings.m_multiSampleLevel = getIntInRange(file, "GraphicsMultiSampleLevel", 0, 0, MAX_MULTISAMPLE_LEVEL);
    // Level 1 is the device's non-maskable type, which the game never asks for: it means two samples.
    if (settings.m_multiSampleLevel == 1)
        settings.m_multiSampleLevel = 2;
    settings.m_soundVolume = getVolume(file, "SoundVolume");
    settings.m_musicVolume = getVolume(file, "MusicVolume");
    settings.m_mouseControllerDisabled = !file.getValue<bool>("MouseControllerEnable", true);
    settings.m_gamePadRumbleEnabled = file.getValue<bool>("GamePadRumbleEnable", true);
    settings.m_mouseSensitivity = getFiniteValue(file, "MouseSensitivity", 1.25f);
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
    file.setValue("LogLevel", file.getValue<std::int32_t>("LogLevel", 4));
    file.setValue("SoundSystemEnabled", file.getValue<bool>("SoundSystemEnabled", true));
}

void clampMouseSensitivity(const ConfigFile& gameRules, UserSettings& settings)
{
    const float low = std::clamp(getFiniteValue(gameRules, "MouseMinSensitivity", 0.5f), 0.1f, 10.0f);
    const float high = std::clamp(getFiniteValue(gameRules, "MouseMaxSensitivity", 3.5f), low, 10.0f);
    settings.m_mouseSensitivity = std::clamp(settings.m_mouseSensitivity, low, high);
}

void toRenderMode(const UserSettings& settings, tamsic::graphics::RenderMode& mode)
{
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
