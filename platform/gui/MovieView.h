#pragma once

#include "platform/gui/InputEvent.h"
#include "platform/gui/MovieLayout.h"
#include "platform/gui/StandingLooks.h"
#include "platform/gui/Value.h"
#include "platform/gui/Viewport.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform::gui {

class MovieDef;

// One playing instance of a movie: playback, viewport, input, method calls and the commands it
// sends. Every call it takes and every command it sends is recorded for tests; a long run keeps
// only the most recent records of each kind. A command handler may release the last owner of the
// view: the call that sent the command keeps the view alive until it returns.
class MovieView : public std::enable_shared_from_this<MovieView> {
public:
    struct MethodCall {
        std::string method;
        std::string format;
        std::vector<Value> arguments;
        bool succeeded = false;
    };

    struct MouseState {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint32_t buttons = 0;

        bool operator==(const MouseState& other) const = default;
    };

    struct Advance {
        float deltaTime = 0.0f;
        std::uint32_t catchUpFrames = 0;
    };

    // The keys that press the focused element and the keys that act as Escape when the movie has no
    // command of its own for them (the program adds its pad buttons).
    struct NavigationKeys {
        std::vector<std::int32_t> press{KEY_ENTER};
        std::vector<std::int32_t> back{KEY_ESCAPE};
    };

    using Row = std::vector<std::u16string>;

    static constexpr std::size_t MAX_RECORDS = 4096;
    static constexpr std::size_t MAX_CELL_LENGTH = 512;
    // How long a button or list row stands unchanged on the screen before a click takes it: one that
    // just appeared, moved or changed under a still pointer is not what the click was aimed at (the
    // second press of a double click, when the first closed a list up or brought up another screen).
    static constexpr double STAND_SECONDS = 0.3;
    // How long a button or list row a click pressed waits for the program's answer (a call that
    // changes what the movie shows) before it takes a click again without one: the second press of a
    // double click never asks again for what the first asked and the screen has not shown yet.
    static constexpr double ANSWER_SECONDS = 1.0;
    // The command a movie sends to have a sound event played (the movie's click sound).
    static constexpr const char* PLAY_SOUND_COMMAND = "PlaySound";
    static constexpr std::int32_t KEY_BACKSPACE = 8;
    static constexpr std::int32_t KEY_ENTER = 13;
    static constexpr std::int32_t KEY_ESCAPE = 27;
    static constexpr std::int32_t KEY_LEFT = 37;
    static constexpr std::int32_t KEY_UP = 38;
    static constexpr std::int32_t KEY_RIGHT = 39;
    static constexpr std::int32_t KEY_DOWN = 40;

    explicit MovieView(std::shared_ptr<MovieDef> definition);
    MovieView(const MovieView&) = delete;
    MovieView& operator=(const MovieView&) = delete;

    // Time that counts towards settling and standing is the movie's played time, and on a movie that
    // is drawn it counts from the first frame drawn after the change, so steps a slow frame made up
    // for at once cannot let a second press through to what the first brought up unseen.
    //
    // Made visible, a movie that settles (MovieData::settleSeconds) waits before it takes an answer,
    // and every button and row of it stands anew before it takes a click.
    void setVisible(bool visible);
    bool getVisible() const { return m_visible; }
    // Back to the first frame with the first values of every variable; a movie that settles waits
    // again before it takes an answer.
    void restart();
    // A movie that settles waits its whole settle time from now before it takes an answer, and its
    // buttons and rows stand anew before they take a click: it is shown anew (by its program, after a
    // hide that kept it playing), or what it shows changed. Its own calls and presses that change what
    // it shows hold it themselves.
    void holdAnswers();
    void setPause(bool paused) { m_paused = paused; }
    bool isPaused() const { return m_paused; }
    void enableMouseSupport(bool enabled) { m_mouseSupport = enabled; }
    bool isMouseSupportEnabled() const { return m_mouseSupport; }
    void setActionControl(std::uint32_t flags) { m_actionControl = flags; }
    std::uint32_t actionControl() const { return m_actionControl; }

    // Opaque to the player; the program finds its own object for the view through it.
    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }
    void setBackgroundAlpha(float alpha) { m_backgroundAlpha = alpha; }
    void setBackgroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha);
    float backgroundAlpha() const { return m_backgroundAlpha; }
    std::uint32_t backgroundColor() const { return m_backgroundColor; }

    void getViewport(Viewport& viewport) const { viewport = m_viewport; }
    void setViewport(const Viewport& viewport);

    // Plays the time on, frame by frame at the movie's rate, running each entered frame's
    // commands; at most catchUpFrames frames (at least one) per call, the rest of the time is
    // dropped. Returns the seconds until the next frame is due. A paused view stays put, but the
    // time still counts towards its settling: it is the time the player has had the movie before him.
    float advance(float deltaTime, std::uint32_t catchUpFrames);
    void handleEvent(const InputEvent& event);
    void notifyMouseState(std::int32_t x, std::int32_t y, std::uint32_t buttons);
    // Calls a method the movie answers. False for an unknown method or arguments that do not match
    // the format. On success result holds the value the method returns, or nothing.
    bool invoke(const std::string& method, const std::string& format, const std::vector<Value>& arguments,
                std::optional<std::u16string>& result);
    // Draws through the renderer the movie was loaded with. What changed since the last frame is on
    // the screen from now: its settle time and its buttons' standing start counting.
    void display();

    // Sends a command to the program as the movie would (tests use it to send any command).
    void sendCommand(const std::string& command, const std::string& argument);

    void setNavigationKeys(NavigationKeys keys) { m_navigationKeys = std::move(keys); }

    // The elements placed in the current viewport, in the order of the movie's elements.
    std::vector<PixelRect> layout() const;
    // Whether the element and every parent of it are shown by their show= variables.
    bool isShown(std::size_t element) const;
    // What a label, button or field shows: its text (with "{variable}" filled in) and its variable,
    // after the text or where the text holds "{0}"; a variable a method call last set to a number
    // shows in the element's number format. A label's list row count follows the same rule, after
    // its variable.
    std::u16string elementText(std::size_t element) const;
    // A list's rows, oldest first; empty for anything else.
    const std::deque<Row>& rows(const std::string& list) const;
    // A list with a text shows it on each row with its "{n}" filled in from the row's cells; its text
    // name may hold "{n}" (the row's cell n) or "{n?}" (1 when cell n holds a number above 0, else 0),
    // and then names a text of its own for each row. Empty for a list without a text, or when the
    // movie has no text of that name.
    std::optional<std::u16string> rowText(std::size_t list, const Row& row) const;
    std::optional<std::size_t> hoveredElement() const { return m_hovered; }
    std::optional<std::size_t> focusedElement() const { return m_focused; }
    std::optional<std::size_t> pressedElement() const { return m_pressed; }
    // The row a hovered or focused list has under the mouse or selected.
    std::optional<std::size_t> selectedRow() const { return m_selectedRow; }
    // The first row a list shows.
    std::size_t firstShownRow(std::size_t element, const PixelRect& rect) const;
    // The row a list's marked= variable numbers, when it has that row.
    std::optional<std::size_t> markedRow(std::size_t element) const;
    // The row a list that scrolls back (ElementDefinition::scrollsBack) shows at its top while it is
    // scrolled back; none while it shows its newest rows. The wheel turned away from the player over
    // the list scrolls it back a row a notch, first to the row its newest rows leave only partly shown
    // (or the one before the oldest they show whole), down to its first row, and turned towards him
    // forward again until its newest rows all show. A row added meanwhile leaves in view what he
    // reads; a field sent by its clear= key brings every list back to its newest rows, where the line
    // sent comes.
    std::optional<std::size_t> scrolledTo(std::size_t list) const;
    // Whether a field holds as many characters as it takes, so that a character typed adds nothing.
    bool isFull(std::size_t field) const;

    std::int32_t currentFrame() const { return m_frame; }
    // The variable's current value; empty when the movie has no such variable.
    std::optional<std::u16string> getVariable(const std::string& name) const;
    // The text as shown, after translation; empty when the movie has no such text.
    std::optional<std::u16string> getText(const std::string& name) const;
    const MovieDef& definition() const { return *m_definition; }

    const std::vector<InputEvent>& events() const { return m_events; }
    const std::vector<MouseState>& mouseStates() const { return m_mouseStates; }
    const std::vector<MethodCall>& methodCalls() const { return m_methodCalls; }
    const std::vector<Advance>& advances() const { return m_advances; }
    const std::vector<std::pair<std::string, std::string>>& sentCommands() const { return m_sentCommands; }
    std::uint32_t displayCount() const { return m_displayCount; }
    void clearRecords();

private:
    struct Hit {
        std::optional<std::size_t> element;
        std::optional<std::size_t> row;

        bool operator==(const Hit& other) const = default;
    };

    void enterFrame(std::int32_t frame);
    // While a movie settles, presses and the key and click commands are taken and dropped: they were
    // meant for what it showed before (the second press of a double click, or of Enter struck twice).
    bool isSettling() const;
    // Whether frames show the movie: it has been drawn, or its renderer draws the game's other movies
    // and will draw it at the next frame (one shown for the first time).
    bool isDrawn() const;
    // When a change starts to count: at the next frame on a movie that is drawn, else now.
    std::optional<double> changeCountsFrom() const;
    // The buttons and list rows as they are now laid out, when something may have changed them.
    void refreshLooks();
    std::map<StandingLooks::Key, StandingLooks::Look> pressableLooks() const;
    // Whether a click on the hit presses it: it has stood unchanged on the screen for a moment.
    bool hasStood(const Hit& hit) const;
    // The variables that choose what the movie shows: those of its elements' show= and those a text
    // name is made of ("Page{page}"). A new value of one of them holds the answers.
    void collectSettlingVariables();
    void applyCall(const MethodDefinition& definition, const std::vector<Value>& arguments);
    // Number: the text is a number an argument carried, which labels show in their format.
    enum class VariableKind : std::uint8_t { Text, Number };
    static VariableKind kindOf(const Value& value);
    void assignVariable(const std::string& name, std::u16string text, VariableKind kind);
    // A fixed value, or with "$<variable>" that variable's value and kind.
    void assignValue(const std::string& name, const std::u16string& value);
    std::u16string shownVariable(const std::string& name, const NumberFormat& format) const;
    void applyRows(const RowAction& action, const std::vector<Value>& arguments);
    bool runKeyCommands(std::int32_t keyCode);
    bool pressButtonForKey(std::int32_t keyCode);
    // Whether a mouse-down of the button sends the click command.
    bool clickApplies(const ClickDefinition& click, std::int32_t button) const;
    void handleKey(std::int32_t keyCode);
    void handleCharacter(std::uint32_t unit);
    std::optional<std::uint32_t> joinSurrogates(std::uint32_t unit);
    void handleMouse(const InputEvent& event);
    void handleWheel(const InputEvent& event);
    // The oldest row the list, at its rectangle, shows whole while it shows its newest rows, as the
    // renderer sets its lines; without a renderer, each row takes a line.
    std::size_t firstWholeRow(std::size_t list, const PixelRect& rect) const;
    // The viewport's pixels to a movie unit.
    float pixelScale() const;
    std::optional<std::size_t> elementNamed(const std::string& id) const;
    Hit hitTest(float x, float y) const;
    void moveFocus(std::int32_t keyCode);
    void activate(std::size_t element, std::optional<std::size_t> row);
    // The element under the pointer or in focus changes: the old one's leave and the new one's
    // hover commands go out.
    void pointAt(std::optional<std::size_t> element);
    void countVariable(const Count& count, const std::vector<Value>& arguments);
    std::optional<std::size_t> editedField() const;
    std::optional<std::size_t> submitButtonOfEditedField() const;
    void focusField(std::size_t field);
    // Each field with a default text starts with it.
    void applyFieldDefaults();
    void resetField(const std::string& id);
    bool holdsDefault(std::size_t field) const;
    // The text with each "{variable}" replaced by the variable's value.
    std::string filledArgument(const std::string& argument) const;
    static bool contains(const std::vector<std::int32_t>& keys, std::int32_t key);

    std::shared_ptr<MovieDef> m_definition;
    std::map<std::string, std::u16string> m_variables;
    std::set<std::string> m_numericVariables;
    // Per element: the movie's frames entered since its show variable was last set.
    std::vector<std::uint32_t> m_heldFrames;
    Viewport m_viewport;
    void* m_userData = nullptr;
    bool m_visible;
    bool m_paused = false;
    bool m_mouseSupport = true;
    std::uint32_t m_actionControl = 0;
    float m_backgroundAlpha = 1.0f;
    std::uint32_t m_backgroundColor = 0xFFFFFFFF;
    std::int32_t m_frame = 1;
    float m_frameTime = 0.0f;
    std::uint32_t m_displayCount = 0;
    std::vector<InputEvent> m_events;
    std::vector<MouseState> m_mouseStates;
    std::vector<MethodCall> m_methodCalls;
    std::vector<Advance> m_advances;
    std::vector<std::pair<std::string, std::string>> m_sentCommands;
    std::map<std::string, std::deque<Row>> m_rows;
    // Per element: the row a list scrolled back shows at its top.
    std::vector<std::optional<std::size_t>> m_scrolledTo;
    NavigationKeys m_navigationKeys;
    std::optional<std::size_t> m_hovered;
    std::optional<std::size_t> m_focused;
    std::optional<std::size_t> m_pressed;
    std::optional<std::size_t> m_pressedRow;
    std::optional<std::size_t> m_selectedRow;
    std::optional<std::size_t> m_pointed;
    // The seconds the movie has been played, paused or not: what settling and standing count in.
    double m_playedTime = 0.0;
    // Whether the movie has ever been drawn.
    bool m_drawn = false;
    // From when a settling movie counts its settle time; none while it waits for a frame.
    std::optional<double> m_settleSince;
    std::set<std::string> m_settlingVariables;
    StandingLooks m_standing;
    // Something that may move or change a button or row happened since the looks were last taken.
    bool m_looksChanged = true;
    // Counts the changes of a variable's value or of a list's rows, so a call that changed what the
    // movie holds is told from one that only said it again.
    std::uint64_t m_changes = 0;
    // Some element shows only for a number of frames, so entering a frame may change the looks.
    bool m_framesChangeLooks = false;
    // The movie has a button or a list a click can press.
    bool m_pressable = false;
    // Character messages carry UTF-16 units: the first half of a pair waits here for the second.
    std::optional<std::uint32_t> m_highSurrogate;
};

} // namespace platform::gui
