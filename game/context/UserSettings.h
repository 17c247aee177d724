#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tamsic::util {
class ConfigFile;
}

namespace tamsic::graphics {
class RenderSystem;
struct RenderMode;
} // namespace tamsic::graphics

namespace qv {

// The player's screen, sound and input choices. The game object holds the one record and the
// context points at it; the constructor's values differ from the file's defaults on purpose, and
// are replaced by them whenever "userSettings.cfg" is read.
class UserSettings {
public:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_displayResolutions;
    std::int32_t m_graphicsQuality = 2;
    std::int32_t m_multiSampleLevel = 0;
    float m_musicVolume = 1.0f;
    float m_soundVolume = 1.0f;
    bool m_fullscreen = true;
    bool m_mouseControllerDisabled = false;
    bool m_gamePadRumbleEnabled = true;
    bool m_flippedMouseButtons = false;
    std::int32_t m_screenWidth = 1280;
    std::int32_t m_screenHeight = 1024;
    bool m_vsyncEnabled = true;
    // Handed to the render system as second, first, third; no file holds them.
    float m_displayValue1 = 0.5f;
    float m_displayValue2 = 1.0f;
    float m_displayValue3 = 0.5f;
    float m_mouseSensitivity = 1.0f;
    // GL's own messages in the log; read from the file, never written to it.
    bool m_graphicsDebugOutput = false;
};

// Screens, qualities and sample levels outside these bounds are refused as typing errors in the file.
constexpr std::int32_t MIN_SCREEN_WIDTH = 640;
constexpr std::int32_t MIN_SCREEN_HEIGHT = 480;
constexpr std::int32_t MAX_SCREEN_SIZE = 16384;
constexpr std::int32_t MAX_MULTISAMPLE_LEVEL = 16;
constexpr std::int32_t MAX_GRAPHICS_QUALITY = 2;

constexpr const char* USER_SETTINGS_FILE_NAME = "userSettings.cfg";
constexpr const char* GAME_RULES_FILE_NAME = "gameRules.cfg";

// The per-user folder of settings and profiles ("Quarvel" in the documents folder), made when
// missing. False, with path untouched, unless the folder exists afterwards.
bool getUserFolder(std::string& path);

// Every key with its default; a value the game cannot use gives the default and a Warning.
void loadUserSettings(const tamsic::util::ConfigFile& file, UserSettings& settings);
// Writes the record's keys and makes sure "LogLevel" and "SoundSystemEnabled" are in the file;
// the caller saves the file.
void saveUserSettings(tamsic::util::ConfigFile& file, const UserSettings& settings);

// The sensitivity limited to the rules' "MouseMinSensitivity" .. "MouseMaxSensitivity".
void clampMouseSensitivity(const tamsic::util::ConfigFile& gameRules, UserSettings& settings);

void toRenderMode(const UserSettings& settings, tamsic::graphics::RenderMode& mode);
void copyRenderSettings(UserSettings& settings, const tamsic::graphics::RenderSystem& renderSystem);

} // namespace qv
