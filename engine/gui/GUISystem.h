#pragma once

#include "engine/core/Signal.h"
#include "engine/graphics/RenderMode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gui {
class Loader;
class Renderer;
} // namespace platform::gui

namespace tamsic::media {
class InputSystem;
class SoundSystem;
} // namespace tamsic::media

namespace tamsic::graphics {
class RenderSystem;
class Texture2D;
} // namespace tamsic::graphics

namespace tamsic::gui {

class GUI;
class MovieLoader;
enum class AspectMode : std::uint8_t;
enum class ViewportFlags : std::uint8_t;

// The engine's movie layer: loads movies into GUIs, keeps the list of living GUIs, advances them
// every step, draws the ones queued for the frame, translates their texts and plays the sounds
// their "PlaySound" commands ask for. Created once by the application; the input and sound systems
// may be absent.
class GUISystem {
public:
    // The new render mode, once every GUI has taken the new screen size (each GUI keeps its
    // shares of the screen): code that places its movies from the screen's size places them
    // again here, where a GUI's own handler can no longer undo it.
    util::Signal<const graphics::RenderMode&> screenResized;

    // Throws util::Exception when the movie renderer cannot be made or bound to the device.
    GUISystem(graphics::RenderSystem& renderSystem, media::InputSystem* inputSystem, media::SoundSystem* soundSystem);
    // GUIs still alive are left to their owners, detached from this system, with one Warning line.
    ~GUISystem();
    GUISystem(const GUISystem&) = delete;
    GUISystem& operator=(const GUISystem&) = delete;

    // Null, after an Error line, when the movie does not load. Movies live under "data/gui/".
    std::unique_ptr<GUI> loadGUI(const std::string& path, AspectMode aspect);
    void loadFontLibrary(const std::string& path);
    void mapFont(const std::string& movieFont, const std::string& libraryFont, float scale);
    // Every movie, loaded before or after, takes its texts from this file; later ones a fresh font library.
    void setTranslationFile(const std::string& path);

    // Advances every registered GUI in registration order, one frame of catch-up each.
    void update(float dt);
    void queueRender(GUI* gui, graphics::Texture2D* target, ViewportFlags viewportFlags);
    // Draws the queued GUIs in queue order inside one saved device state and empties the queue.
    void renderQueued(float elapsed);
    void pushInputEnabled(bool enabled);
    void popInputEnabled();

    void registerGUI(GUI* gui);
    // Forgets the GUI, its "PlaySound" connection and its queued renders; an unknown GUI changes nothing.
    void unregisterGUI(GUI* gui);

    const std::vector<GUI*>& getGUIs() const { return m_guis; }
    platform::gui::Loader& getLoader() const;
    platform::gui::Renderer& getRenderer() const;

private:
    struct QueueEntry {
        GUI* gui;
        graphics::Texture2D* target;
        ViewportFlags viewportFlags;
    };

    graphics::RenderSystem* m_renderSystem;
    std::unique_ptr<MovieLoader> m_movieLoader;
    // Connected before any GUI exists, so it runs after every GUI's own (later connections run first).
    util::Connection m_renderModeConnection;
    std::vector<GUI*> m_guis;
    std::vector<QueueEntry> m_renderQueue;
};

} // namespace tamsic::gui
