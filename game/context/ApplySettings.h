#pragma once

namespace qv {

class GameContext;

// The user settings carried into the engine systems and back. Each runs on the context's systems
// and skips one that is missing.

constexpr float MUSIC_SYSTEM_VOLUME = 0.475f;

// The render system's mode and the input system's sensitivity into the settings.
void readRenderSettings(GameContext& context);
// Display values, then the render mode; throws tamsic::util::Exception when no device can be made
// for the mode.
bool applyRenderSettings(GameContext& context);
// The "sfx" and "music" volumes and the music system's own volume; emits m_soundSettingsChanged.
void applySoundSettings(GameContext& context);
// Rumble and the mouse sensitivity; emits m_inputSettingsChanged.
void applyInputSettings(GameContext& context);

} // namespace qv
