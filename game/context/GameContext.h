#pragma once

#include "engine/core/Matrix4.h"
#include "engine/core/Signal.h"

#include <deque>
#include <memory>

namespace tamsic::media {
class InputSystem;
class MusicSystem;
class SoundSystem;
} // namespace tamsic::media

namespace tamsic::resources {
class ResourceManager;
}

namespace tamsic::util {
class ConfigFile;
}

namespace tamsic::particles {
class ParticleSystemEngine;
}

namespace tamsic::graphics {
class RenderSystem;
class Shader;
} // namespace tamsic::graphics

namespace tamsic::gui {
class GUISystem;
}

namespace qv {

class Cursor;
class GameClient;
class GameServer;
class PopupSystem;
class QuarvelGame;
class UserSettings;

// The one record the game object hands to every game state, view, menu, popup, HUD element and client
// game mode. It points at the engine systems, the two configuration files and the user settings (none
// of which it owns), owns the popup system, the cursor and, for one game, the game client and server,
// and carries the camera, the game-input gate and the settings-applied signals. It has no behaviour of
// its own beyond construction and destruction, so its members are public.
class GameContext {
public:
    // The systems and files the context points at; every one outlives the context.
    struct Systems {
        QuarvelGame* game = nullptr;
        tamsic::graphics::RenderSystem* renderSystem = nullptr;
        tamsic::media::InputSystem* inputSystem = nullptr;
        tamsic::media::SoundSystem* soundSystem = nullptr;
        tamsic::media::MusicSystem* musicSystem = nullptr;
        tamsic::gui::GUISystem* guiSystem = nullptr;
        tamsic::particles::ParticleSystemEngine* particleSystemEngine = nullptr;
        tamsic::resources::ResourceManager* resourceManager = nullptr;
        tamsic::util::ConfigFile* gameRules = nullptr;
        tamsic::util::ConfigFile* userSettingsFile = nullptr;
        UserSettings* userSettings = nullptr;
    };

    explicit GameContext(const Systems& systems);
    ~GameContext();

    GameContext(const GameContext&) = delete;
    GameContext& operator=(const GameContext&) = delete;

    // Opening a popup or the pause menu saves the gate and closes it; closing restores the saved value,
    // so nested holders unwind in reverse order.
    void pushGameInputDisabled();
    void popGameInput();

    QuarvelGame* const m_game;
    tamsic::graphics::RenderSystem* const m_renderSystem;
    tamsic::media::InputSystem* const m_inputSystem;
    tamsic::media::SoundSystem* const m_soundSystem;
    tamsic::media::MusicSystem* const m_musicSystem;
    tamsic::gui::GUISystem* const m_guiSystem;
    tamsic::particles::ParticleSystemEngine* const m_particleSystemEngine;
    tamsic::resources::ResourceManager* const m_resourceManager;

    std::shared_ptr<PopupSystem> m_popupSystem;

    // The camera of the 3-D views; set by the play state before anything reads it.
    tamsic::util::Matrix4 m_viewMatrix{};
    tamsic::util::Matrix4 m_projectionMatrix{};

    bool m_gameInputEnabled = true;
    std::deque<bool> m_gameInputEnabledStack;

    std::shared_ptr<GameClient> m_gameClient;
    std::shared_ptr<GameServer> m_gameServer;

    tamsic::util::ConfigFile* const m_gameRules;
    tamsic::util::ConfigFile* const m_userSettingsFile;
    UserSettings* const m_userSettings;

    std::weak_ptr<tamsic::graphics::Shader> m_sharedEffectState;
    std::weak_ptr<tamsic::graphics::Shader> m_fullscreenQuadEffect;

    // While strictly between 0 and 1 the play state skips its normal frame; nothing moves it from 0.
    float m_worldTransitionProgress = 0.0f;

    std::shared_ptr<Cursor> m_cursor;

    tamsic::util::Signal<> m_soundSettingsChanged;
    tamsic::util::Signal<> m_graphicsSettingsChanged;
    tamsic::util::Signal<> m_inputSettingsChanged;
};

} // namespace qv
