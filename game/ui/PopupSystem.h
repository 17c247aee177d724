#pragma once

#include "engine/core/Connection.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace tamsic::gui {
class GUI;
class GUISystem;
} // namespace tamsic::gui

namespace qv {

class GameContext;

// The game's modal message boxes. Every one is a numbered screen of one movie, "data/gui/InfoBox.gfx";
// callers name the number and may ask for the button pressed. Popups queue and come on screen one at
// a time; while one is shown, the game's input and every other movie's input are off.
class PopupSystem {
public:
    enum class Response : std::int32_t { Ok = 0, Cancel = 1, Yes = 2, No = 3 };
    using ResponseCallback = std::function<void(Response)>;

    static constexpr int NO_HANDLE = -1;
    static constexpr const char* MOVIE_PATH = "data/gui/InfoBox.gfx";

    // Never throws: without its movie the system stays inert and shows nothing.
    PopupSystem(tamsic::gui::GUISystem& guiSystem, GameContext& context);
    // Callbacks still waiting are released without being called.
    ~PopupSystem();
    PopupSystem(const PopupSystem&) = delete;
    PopupSystem& operator=(const PopupSystem&) = delete;

    // Queues the popup and returns its handle (0, 1, 2 ... in call order); it comes on screen at an
    // update, with the argument (a name the screen shows) when one is given. Without the movie:
    // NO_HANDLE, and the callback is dropped unrun.
    int show(int popupNumber, ResponseCallback callback, std::wstring argument = {});
    // Brings the oldest queued popup on screen when none is shown; at most one per call.
    void update(float dt);
    void render(float elapsed);
    // Takes the shown popup away without calling its callback.
    void closeCurrent();
    // Withdraws a popup, shown or queued, without calling its callback; other handles change nothing.
    void dismiss(int handle);
    // True while a popup is on screen, so that nothing else takes the input it holds.
    bool isShowing() const { return m_current != nullptr; }

private:
    struct Request {
        int handle;
        int popupNumber;
        ResponseCallback callback;
        std::wstring argument;
    };

    void onGuiCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument);

    tamsic::gui::GUISystem* m_guiSystem;
    GameContext* m_context;
    std::deque<std::shared_ptr<Request>> m_queue;
    std::shared_ptr<Request> m_current;
    std::unique_ptr<tamsic::gui::GUI> m_movie;
    tamsic::util::ConnectionList m_connections;
    int m_nextHandle = 0;
};

} // namespace qv
