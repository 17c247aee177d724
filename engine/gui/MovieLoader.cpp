/*
 * Sets up the movie player's loader once, in the constructor, and then makes GUIs from movie files
 * with it. The loader and the renderer's fonts are given the same font map, which survives a
 * change of translation while the translator and font library are replaced. Device loss unbinds
 * the renderer and a reset binds it again. Commands of loaded GUIs come back to onGUICommand,
 * which finds a sound event, sets its parameters and starts it.
 */
#include "engine/gui/MovieLoader.h"

#include "engine/media/SoundEvent.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GuiFSCommandHandler.h"
#include "engine/gui/GuiFileOpener.h"
#include "engine/gui/GuiTranslator.h"
#include "platform/gui/FontLib.h"
#include "platform/gui/FontMap.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/Renderer.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace tamsic::gui {

using util::log;
using util::LogLevel;

namespace {

constexpr std::uint32_t RENDER_FLAGS = 16;
constexpr std::uint32_t VIDEO_MODE_FLAGS = 1;
constexpr std::uint32_t MAP_FONT_FLAGS = 4;
constexpr std::uint32_t LOAD_FLAGS = 0;
// The font library's fonts and the files they draw with.
constexpr const char* BODY_FONT = "Teen";
// The trailing blank is part of the name given to setFontFile; trimming it would register a
// different name.
constexpr const char* TITLE_FONT = "AlphaFridgeMagnets ";

// A finite number written as the whole text; anything else is no number.
bool readNumber(std::string_view text, float& value)
{
    float parsed = 0.0f;
    // from_chars accepts no leading blank or plus sign, so "0.5" is read but " 0.5" and "+0.5" are
    // refused. "0.5x" stops before the end and "inf" is not finite, so both fail below, and value
    // stays untouched.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// Applies each "name:value" item of a ','-separated list; items without ':' or with a value that is
// not a number are skipped.
void applyParameters(const media::SoundEvent& event, std::string_view list)
{
    for (;;) {
        const std::size_t comma = list.find(',');
        // Without a comma, substr takes the whole rest, so the last item is applied before the
        // return. "volume:0.5,loud,pitch:2" sets volume to 0.5, skips "loud" and sets pitch to 2.
        const std::string_view item = list.substr(0, comma);
        const std::size_t colon = item.find(':');
        float value = 0.0f;
        if (colon != std::string_view::npos && readNumber(item.substr(colon + 1), value))
            event.setParameter(std::string(item.substr(0, colon)), value);
        if (comma == std::string_view::npos)
            return;
        list.remove_prefix(comma + 1);
    }
}

} // namespace

MovieLoader::MovieLoader(graphics::RenderSystem& renderSystem, GUISystem& guiSystem, media::InputSystem* inputSystem,
                             media::SoundSystem* soundSystem)
    : m_renderSystem(&renderSystem), m_guiSystem(&guiSystem), m_inputSystem(inputSystem), m_soundSystem(soundSystem)
{
    m_connections.push_back(renderSystem.deviceReset.connect(this, &MovieLoader::onResetRenderSystem));
    m_connections.push_back(renderSystem.deviceLost.connect(this, &MovieLoader::onLostRenderSystem));
    m_loader.getFontCacheManager().dynamicCacheEnabled = true;

    m_fileOpener = std::make_shared<GuiFileOpener>();
    m_loader.setFileOpener(m_fileOpener);
    m_translator = std::make_shared<GuiTranslator>();
    m_loader.setTranslator(m_translator);
    m_fontMap = std::make_shared<platform::gui::FontMap>();
    m_loader.setFontMap(m_fontMap);
    m_imageCreator = std::make_shared<platform::gui::ImageCreator>();
    m_imageCreator->keepImageData = true;
    m_loader.setImageCreator(m_imageCreator);
    // May throw. The destructor does not run then, so its use of m_renderer does not meet a null
    // pointer.
    m_renderer = createGUIRenderer(renderSystem);
    platform::gui::FontShelf& fonts = m_renderer->fonts();
    fonts.setFontMap(m_fontMap);
    fonts.setFontFile(BODY_FONT, platform::gui::FontShelf::DEFAULT_FONT_FILE);
    fonts.setFontFile(TITLE_FONT, platform::gui::FontShelf::BOLD_FONT_FILE);
    fonts.setErrorReporter([](const std::string& error) { log(LogLevel::Error, "GUISystemImpl - ", error); });
    m_renderConfig = std::make_shared<platform::gui::RenderConfig>();
    m_renderConfig->renderer = m_renderer;
    m_renderConfig->renderFlags = RENDER_FLAGS;
    m_loader.setRenderConfig(m_renderConfig);
    m_loader.setParseControl(std::make_shared<platform::gui::ParseControl>());
    m_loader.setCommandHandler(std::make_shared<GuiFSCommandHandler>());
}

MovieLoader::~MovieLoader()
{
    // Signals are cut before the renderer lets go of the device, so a reset can no longer bind it
    // again.
    m_connections.clear();
    m_commandConnections.clear();
    m_renderer->resetVideoMode();
}

std::unique_ptr<GUI> MovieLoader::loadGUI(const std::string& path, AspectMode aspect)
{
    std::shared_ptr<platform::gui::MovieDef> definition = m_loader.createMovie(path, LOAD_FLAGS);
    if (!definition) {
        log(LogLevel::Error, "GUISystemImpl::loadGUI() - Could not load SWF file: ", path, ": ", m_loader.lastError());
        return nullptr;
    }
    auto gui = std::make_unique<GUI>(path, std::move(definition), *m_renderSystem, m_guiSystem, m_inputSystem,
                                     aspect);
    // Keyed by the GUI's address. GUISystem::unregisterGUI erases the entry through forgetGUI, but
    // only for a GUI it finds in its list.
    m_commandConnections[gui.get()] = gui->commandSignal.connect(this, &MovieLoader::onGUICommand);
    return gui;
}

void MovieLoader::loadFontLibrary(const std::string& path)
{
    // Remembered even when the load fails, because setTranslationFile loads this library again by
    // name.
    m_fontLibraryFileName = path;
    const std::shared_ptr<platform::gui::MovieDef> movie = m_loader.createMovie(path, LOAD_FLAGS);
    // The loader keeps the library it had, which is none when setTranslationFile is the caller.
    if (!movie)
        return;
    m_fontLib = std::make_shared<platform::gui::FontLib>();
    m_loader.setFontLib(m_fontLib);
    m_fontLib->addFontsFrom(movie, platform::gui::FontLib::Pin::Pinned);
}

void MovieLoader::setTranslationFile(const std::string& path)
{
    m_loader.setTranslator(nullptr);
    m_loader.setFontLib(nullptr);
    m_fontLib.reset();
    m_loader.setFontMap(m_fontMap);
    m_translator = std::make_shared<GuiTranslator>();
    m_loader.setTranslator(m_translator);
    m_translator->load(path);
    // Comes last so that the library's movie is created with the new translator already in the
    // loader.
    loadFontLibrary(m_fontLibraryFileName);
}

void MovieLoader::mapFont(const std::string& movieFont, const std::string& libraryFont, float scale)
{
    if (m_fontMap)
        m_fontMap->mapFont(movieFont, libraryFont, MAP_FONT_FLAGS, scale);
}

void MovieLoader::onResetRenderSystem()
{
    log(LogLevel::Trace, "GUISystemImpl::onResetRenderSystem() 1");
    updateGUIRendererVideoMode(*m_renderer, *m_renderSystem);
    log(LogLevel::Trace, "GUISystemImpl::onResetRenderSystem() 2");
}

void MovieLoader::onLostRenderSystem()
{
    log(LogLevel::Trace, "GUISystemImpl::onLostRenderSystem() 1");
    // onResetRenderSystem undoes this by binding the renderer to the device again.
    m_renderer->resetVideoMode();
    log(LogLevel::Trace, "GUISystemImpl::onLostRenderSystem() 2");
}

void MovieLoader::onGUICommand(GUI* gui, const std::string& command, const std::string& argument)
{
    if (command != "PlaySound" || gui == nullptr || !gui->isVisible() || m_soundSystem == nullptr)
        return;
    // For "click,volume:0.5" the comma is at 5, the event is "click" and the parameters are
    // "volume:0.5". Without a comma the whole argument names the event.
    const std::size_t comma = argument.find(',');
    media::SoundEvent event;
    if (!m_soundSystem->getEvent(argument.substr(0, comma), event))
        return;
    // Parameters are set before start so that the sound begins with them.
    if (comma != std::string::npos)
        applyParameters(event, std::string_view(argument).substr(comma + 1));
    event.start();
}

std::shared_ptr<platform::gui::Renderer> MovieLoader::createGUIRenderer(graphics::RenderSystem& renderSystem)
{
    std::shared_ptr<platform::gui::Renderer> renderer = platform::gui::Renderer::create();
    if (!renderer)
        throw util::Exception("GUISystemImpl::createGUIRenderer() - Could not create the movie renderer");
    if (!updateGUIRendererVideoMode(*renderer, renderSystem))
        throw util::Exception("GUISystemImpl::createGUIRenderer() - Could not bind the movie renderer to the device");
    return renderer;
}

// Takes the renderer as an argument because createGUIRenderer calls this before m_renderer is
// assigned. Device and present parameters are fetched on each call, so a reset uses the current
// ones.
bool MovieLoader::updateGUIRendererVideoMode(platform::gui::Renderer& renderer, graphics::RenderSystem& renderSystem)
{
    log(LogLevel::Trace, "updateGUIRendererVideoMode() 1");
    const bool bound = renderer.setDependentVideoMode(renderSystem.getDevice(), renderSystem.getPresentParameters(),
                                                      VIDEO_MODE_FLAGS, renderSystem.getWindowHandle());
    log(LogLevel::Trace, "updateGUIRendererVideoMode() 2");
    return bound;
}

} // namespace tamsic::gui
