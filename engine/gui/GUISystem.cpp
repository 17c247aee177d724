/*
 * Holds bare pointers to the living GUIs and takes them through a frame: update advances them,
 * queueRender collects draws, and renderQueued carries these out between capturing and reapplying
 * the device state. Loading, fonts and translation are passed to the MovieLoader, and a loaded GUI
 * belongs to the caller. While this system lives, a GUI has to be unregistered before it dies,
 * because both the list and the render queue point to it.
 */
#include "engine/gui/GUISystem.h"

#include "engine/core/Log.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUI.h"
#include "engine/gui/MovieLoader.h"

#include <algorithm>

namespace tamsic::gui {

GUISystem::GUISystem(graphics::RenderSystem& renderSystem, media::InputSystem* inputSystem, media::SoundSystem* soundSystem)
    : m_renderSystem(&renderSystem),
      m_movieLoader(std::make_unique<MovieLoader>(renderSystem, *this, inputSystem, soundSystem)),
      m_renderModeConnection(renderSystem.renderModeChanged.connect(
          [this](const graphics::RenderMode& mode) { screenResized.emit(mode); }))
{
}

GUISystem::~GUISystem()
{
    // The loader goes first, which cuts its command connections. From then on unregisterGUI meets
    // a null loader and skips it.
    m_movieLoader.reset();
    if (m_guis.empty())
        return;
    util::log(util::LogLevel::Warning, "GUISystem, some gui's did not unregister (never deleted)");
    // Their owners may still delete them later; they must not reach back into this system then.
    for (GUI* gui : m_guis)
        gui->detachFromSystem();
}

std::unique_ptr<GUI> GUISystem::loadGUI(const std::string& path, AspectMode aspect)
{
    return m_movieLoader->loadGUI(path, aspect);
}

void GUISystem::loadFontLibrary(const std::string& path) { m_movieLoader->loadFontLibrary(path); }

void GUISystem::mapFont(const std::string& movieFont, const std::string& libraryFont, float scale)
{
    m_movieLoader->mapFont(movieFont, libraryFont, scale);
}

void GUISystem::setTranslationFile(const std::string& path)
{
    // The loader has to switch first, since the loop hands each GUI the translator fetched from
    // it.
    m_movieLoader->setTranslationFile(path);
    // The movies already loaded speak the new language too.
    for (GUI* gui : m_guis)
        gui->translate(getLoader().getTranslator().get());
}

void GUISystem::update(float dt)
{
    // A movie's command may delete any GUI, so walk a copy and skip the ones gone meanwhile.
    const std::vector<GUI*> guis = m_guis;
    for (GUI* gui : guis) {
        // Only addresses are compared, so a deleted GUI's pointer is not followed.
        if (std::find(m_guis.begin(), m_guis.end(), gui) != m_guis.end())
            gui->update(dt, 1);
    }
}

void GUISystem::queueRender(GUI* gui, graphics::Texture2D* target, ViewportFlags viewportFlags)
{
    // Repeats are kept: a GUI queued for two targets is drawn into both. The target must stay
    // valid until renderQueued.
    m_renderQueue.push_back({gui, target, viewportFlags});
}

void GUISystem::renderQueued(float /*elapsed: movies advance in update*/)
{
    m_renderSystem->captureState();
    for (const QueueEntry& entry : m_renderQueue)
        entry.gui->renderMovie(entry.target, entry.viewportFlags);
    m_renderQueue.clear();
    m_renderSystem->applyState();
}

void GUISystem::pushInputEnabled(bool enabled)
{
    for (GUI* gui : m_guis)
        gui->pushInputEnabled(enabled);
}

void GUISystem::popInputEnabled()
{
    for (GUI* gui : m_guis)
        gui->popInputEnabled();
}

void GUISystem::registerGUI(GUI* gui) { m_guis.push_back(gui); }

void GUISystem::unregisterGUI(GUI* gui)
{
    const auto found = std::find(m_guis.begin(), m_guis.end(), gui);
    if (found == m_guis.end())
        return;
    if (m_movieLoader)
        m_movieLoader->forgetGUI(gui);
    m_guis.erase(found);
    // A GUI may die between queueing and drawing; an entry left behind would make renderQueued
    // call through a dangling pointer.
    std::erase_if(m_renderQueue, [gui](const QueueEntry& entry) { return entry.gui == gui; });
}

platform::gui::Loader& GUISystem::getLoader() const { return m_movieLoader->getLoader(); }

platform::gui::Renderer& GUISystem::getRenderer() const { return m_movieLoader->getRenderer(); }

} // namespace tamsic::gui
