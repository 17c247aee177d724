/*
 * Shows message boxes one at a time from a single movie. show only queues a request; update moves
 * the oldest into m_current, starts the movie and takes over the input. A button command then runs
 * the callback and closes the box. While m_current is set, update starts nothing new; while it is
 * null, commands are ignored.
 */
#include "game/ui/PopupSystem.h"

#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "game/context/GameContext.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace qv {

namespace {

// The match is exact, case included. Any other command gives nullopt, and onGuiCommand then leaves
// the popup open.
std::optional<PopupSystem::Response> responseOfCommand(const std::string& command)
{
    using Response = PopupSystem::Response;
    if (command == "Ok")
        return Response::Ok;
    if (command == "Cancel")
        return Response::Cancel;
    if (command == "Yes")
        return Response::Yes;
    if (command == "No")
        return Response::No;
    return std::nullopt;
}

} // namespace

PopupSystem::PopupSystem(tamsic::gui::GUISystem& guiSystem, GameContext& context)
    : m_guiSystem(&guiSystem), m_context(&context)
{
    m_movie = guiSystem.loadGUI(MOVIE_PATH, tamsic::gui::AspectMode::Stretch);
    if (!m_movie)
        return;
    m_movie->setSize(1.0f, 1.0f);
    m_movie->hide(tamsic::gui::HiddenMovie::Stops);
    m_movie->pause();
    m_connections.clear();
    m_connections.push_back(m_movie->commandSignal.connect(this, &PopupSystem::onGuiCommand));
}

// The connection goes before the movie, so a movie torn down never reaches a half-destroyed system.
PopupSystem::~PopupSystem()
{
    m_connections.clear();
    m_queue.clear();
    m_current.reset();
    m_movie.reset();
}

int PopupSystem::show(int popupNumber, ResponseCallback callback, std::wstring argument)
{
    if (!m_movie)
        return NO_HANDLE;
    // The handle is valid while the popup still waits, so dismiss can withdraw it before it is
    // ever seen.
    const int handle = m_nextHandle++;
    m_queue.push_back(
        std::make_shared<Request>(Request{handle, popupNumber, std::move(callback), std::move(argument)}));
    return handle;
}

void PopupSystem::update(float)
{
    if (!m_movie || m_current || m_queue.empty())
        return;
    m_current = m_queue.front();
    m_queue.pop_front();
    m_movie->restart();
    if (!m_current->argument.empty())
        m_movie->invokeMethod("SetInfoArgument", "%ls", m_current->argument);
    m_movie->invokeMethod("ShowInfoScreen", "%d", static_cast<std::int32_t>(m_current->popupNumber));
    m_movie->show();
    // The first two pushes turn off the game's and the GUI system's input; the third turns this
    // movie's own back on so its buttons answer. closeCurrent must pop each of them exactly once.
    m_context->pushGameInputDisabled();
    m_guiSystem->pushInputEnabled(false);
    m_movie->pushInputEnabled(true);
}

void PopupSystem::render(float elapsed)
{
    if (m_movie)
        m_movie->render(elapsed, nullptr, tamsic::gui::ViewportFlags::Clear, tamsic::gui::RenderTiming::Queued);
}

void PopupSystem::closeCurrent()
{
    if (!m_movie || !m_current)
        return;
    m_movie->hide(tamsic::gui::HiddenMovie::Stops);
    // Cleared before the pops, so a further call returns at the check above and the pops stay
    // matched to the pushes.
    m_current.reset();
    m_context->popGameInput();
    m_movie->popInputEnabled();
    m_guiSystem->popInputEnabled();
}

void PopupSystem::dismiss(int handle)
{
    if (!m_movie)
        return;
    if (m_current && m_current->handle == handle) {
        closeCurrent();
        return;
    }
    // A queued popup has not taken any input yet, so removing it needs no pops.
    std::erase_if(m_queue, [handle](const std::shared_ptr<Request>& request) { return request->handle == handle; });
}

void PopupSystem::onGuiCommand(tamsic::gui::GUI*, const std::string& command, const std::string&)
{
    if (!m_current)
        return;
    const std::optional<Response> response = responseOfCommand(command);
    if (!response)
        return;
    // The callback may close or dismiss its own popup, or show another: the request stays alive
    // through the call, and only a popup still on screen afterwards is closed here.
    const std::shared_ptr<Request> answered = m_current;
    if (answered->callback)
        answered->callback(*response);
    // Compares the request instead of testing for null: if another popup came up during the
    // callback, it stays open.
    if (m_current == answered)
        closeCurrent();
}

} // namespace qv
