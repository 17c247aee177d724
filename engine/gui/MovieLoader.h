#pragma once

#include "engine/core/Connection.h"
#include "platform/gui/Loader.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace platform::gui {
class FontLib;
class FontMap;
class Renderer;
} // namespace platform::gui

namespace tamsic::media {
class InputSystem;
class SoundSystem;
} // namespace tamsic::media

namespace tamsic::graphics {
class RenderSystem;
}

namespace tamsic::gui {

class GUI;
class GUISystem;
class GuiFileOpener;
enum class AspectMode : std::uint8_t;
class GuiTranslator;

// Loads the GUI system's movies through the movie player's loader, with what a loaded movie needs:
// the program's loader states, fonts, translation, the renderer through device loss and reset, and
// the sounds of its "PlaySound" commands.
class MovieLoader {
public:
    // Throws util::Exception when the renderer cannot be made or bound to the device.
    MovieLoader(graphics::RenderSystem& renderSystem, GUISystem& guiSystem, media::InputSystem* inputSystem,
                  media::SoundSystem* soundSystem);
    ~MovieLoader();
    MovieLoader(const MovieLoader&) = delete;
    MovieLoader& operator=(const MovieLoader&) = delete;

    std::unique_ptr<GUI> loadGUI(const std::string& path, AspectMode aspect);
    void loadFontLibrary(const std::string& path);
    void setTranslationFile(const std::string& path);
    void mapFont(const std::string& movieFont, const std::string& libraryFont, float scale);
    // Drops the GUI's "PlaySound" connection.
    void forgetGUI(GUI* gui) { m_commandConnections.erase(gui); }

    platform::gui::Loader& getLoader() { return m_loader; }
    platform::gui::Renderer& getRenderer() const { return *m_renderer; }

private:
    void onResetRenderSystem();
    void onLostRenderSystem();
    void onGUICommand(GUI* gui, const std::string& command, const std::string& argument);

    static std::shared_ptr<platform::gui::Renderer> createGUIRenderer(graphics::RenderSystem& renderSystem);
    static bool updateGUIRendererVideoMode(platform::gui::Renderer& renderer, graphics::RenderSystem& renderSystem);

    platform::gui::Loader m_loader;
    std::shared_ptr<GuiFileOpener> m_fileOpener;
    std::shared_ptr<platform::gui::ImageCreator> m_imageCreator;
    std::shared_ptr<platform::gui::Renderer> m_renderer;
    std::shared_ptr<platform::gui::RenderConfig> m_renderConfig;
    std::shared_ptr<GuiTranslator> m_translator;
    std::shared_ptr<platform::gui::FontMap> m_fontMap;
    std::shared_ptr<platform::gui::FontLib> m_fontLib;
    graphics::RenderSystem* m_renderSystem;
    GUISystem* m_guiSystem;
    media::InputSystem* m_inputSystem;
    media::SoundSystem* m_soundSystem;
    std::string m_fontLibraryFileName;
    util::ConnectionList m_connections;
    std::map<GUI*, util::Connection> m_commandConnections;
};

} // namespace tamsic::gui
