/*
 * Plays one movie: it holds the variables, list rows, focus and frame position that a shared
 * definition starts with, and changes them as time, input and calls arrive. Time played enters
 * frames and sends their commands; input is turned into key commands, typed text or presses of
 * elements; calls by method name write variables and rows. Commands leave through one sender that
 * hands them to the definition's handler, which may call back into the view. Answers are held back
 * while the movie settles, and mouse presses also until the thing under the pointer has stood a
 * while, which the drawing call dates.
 */
#include "platform/gui/MovieView.h"

#include "platform/gui/CommandHandler.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/RecentRecords.h"
#include "platform/gui/Renderer.h"
#include "platform/gui/Utf.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace platform::gui {

namespace {

// A start past the last argument gives an empty text, so a keyed call with nothing but its key
// sets its variable to empty.
std::u16string joinedText(const std::vector<Value>& arguments, std::size_t first)
{
    std::u16string text;
    for (std::size_t i = first; i < arguments.size(); ++i) {
        if (i != first)
            text += u", ";
        text += valueText(arguments[i]);
    }
    return text;
}

// The limit counts UTF-16 units. It bounds what one argument can add to a list, however long the
// text a call brings.
std::u16string cellText(const Value& value)
{
    std::u16string text = valueText(value);
    if (text.size() > MovieView::MAX_CELL_LENGTH)
        text.resize(MovieView::MAX_CELL_LENGTH);
    return text;
}

// Stands in for a list without rows, so that rows() can return a reference without adding an entry
// to m_rows.
const std::deque<MovieView::Row> NO_ROWS;

// Each "{name}" in the text becomes what the lookup gives for the name; braces round a name the
// lookup does not know stay as they are, and an unclosed brace ends the filling.
template <typename Text, typename Lookup>
Text filledBraces(const Text& text, const Lookup& lookup)
{
    using Char = typename Text::value_type;
    // "a{x}b" copies "a", looks up "x" and goes on at "b". The search continues in the source
    // text, not in the result, so braces inside a value that was put in are not filled again.
    Text filled;
    std::size_t from = 0;
    for (std::size_t open = text.find(Char('{')); open != Text::npos; open = text.find(Char('{'), from)) {
        const std::size_t close = text.find(Char('}'), open);
        if (close == Text::npos)
            break;
        filled += text.substr(from, open - from);
        const std::optional<Text> value = lookup(text.substr(open + 1, close - open - 1));
        filled += value ? *value : text.substr(open, close + 1 - open);
        from = close + 1;
    }
    return filled + text.substr(from);
}

// "n" names the row's cell n and "n?" 1 when that cell reads as a number above 0, else 0; a cell the
// row lacks reads empty, and a name that is no cell number is not known.
std::optional<std::u16string> cellValue(const std::u16string& name, const MovieView::Row& row)
{
    // With "2?" the mark is taken off and cell 2 is tested; "{}", "{?}" and "{1x}" are no cell
    // numbers, so their braces stay in the text.
    std::string inside = utf16ToUtf8(name);
    const bool positive = inside.ends_with('?');
    if (positive)
        inside.pop_back();
    std::size_t cell = 0;
    const auto [end, error] = std::from_chars(inside.data(), inside.data() + inside.size(), cell);
    if (inside.empty() || error != std::errc() || end != inside.data() + inside.size())
        return std::nullopt;
    const std::u16string value = cell < row.size() ? row[cell] : std::u16string();
    if (!positive)
        return value;
    // A leading number is enough here, unlike for the cell number above: a cell "3 left" reads as
    // 3 and gives 1, while "left 3" gives 0.
    const std::string number = utf16ToUtf8(value);
    double parsed = 0.0;
    const auto [numberEnd, numberError] = std::from_chars(number.data(), number.data() + number.size(), parsed);
    return numberError == std::errc() && numberEnd != number.data() && parsed > 0.0 ? u"1" : u"0";
}

std::u16string filledFromCells(const std::u16string& text, const MovieView::Row& row)
{
    return filledBraces(text, [&row](const std::u16string& name) { return cellValue(name, row); });
}

// The row with the cells after the key put in from the first cell on; cells between stay as they
// were, or empty.
MovieView::Row filledRow(MovieView::Row row, std::size_t firstCell, const MovieView::Row& cells, std::size_t keyCells)
{
    // The leading key cells are not copied. With one key cell, first cell 3 and the cells k, a, b,
    // the a lands in cell 3 and b in cell 4, and a shorter row grows to five cells.
    for (std::size_t i = keyCells; i < cells.size(); ++i) {
        const std::size_t at = firstCell + i - keyCells;
        if (row.size() <= at)
            row.resize(at + 1);
        row[at] = cells[i];
    }
    return row;
}

// A whole number with the amount added; other text as it is.
std::u16string withAdded(const std::u16string& cell, std::int32_t amount)
{
    // Returning early keeps the cell as written: "007" stays "007" with nothing added, but becomes
    // "8" with 1 added.
    if (amount == 0)
        return cell;
    const std::string text = utf16ToUtf8(cell);
    std::int64_t number = 0;
    // The whole cell has to be a number, and one within 32 bits, so the 64-bit sum below cannot
    // overflow.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || number > INT32_MAX ||
        number < INT32_MIN)
        return cell;
    return utf8ToUtf16(std::to_string(number + amount));
}

// A value a label shows stands in the text's first "{0}", or after the text, a blank between.
void placeValue(std::u16string& shown, const std::u16string& value)
{
    // Since one "{0}" is used up per call, a second value goes to the next one: "{0}/{0}" with 3
    // and then 10 becomes "3/10".
    const std::size_t place = shown.find(u"{0}");
    if (place != std::u16string::npos) {
        shown.replace(place, 3, value);
        return;
    }
    if (!shown.empty())
        shown += u' ';
    shown += value;
}

// What a click presses: a button, or a row of a list that sends a command.
bool pressable(const ElementDefinition& element)
{
    return element.kind == ElementKind::Button || (element.kind == ElementKind::List && element.focusable());
}

} // namespace

// The vectors made here have one entry for each element and keep that size, so an element's index
// is valid in them too. No command may be sent from here, as sendCommand calls shared_from_this,
// which needs a shared_ptr that already owns the view.
MovieView::MovieView(std::shared_ptr<MovieDef> definition)
    : m_definition(std::move(definition)), m_variables(m_definition->data().variables),
      m_heldFrames(m_definition->data().elements.size(), 0u), m_visible(m_definition->data().visible),
      m_scrolledTo(m_definition->data().elements.size())
{
    applyFieldDefaults();
    collectSettlingVariables();
    // Both flags depend on the definition alone, so they are worked out once; enterFrame and
    // refreshLooks use them to skip work in movies that have no such elements.
    for (const ElementDefinition& element : m_definition->data().elements) {
        m_framesChangeLooks = m_framesChangeLooks || element.holdFrames > 0;
        m_pressable = m_pressable || pressable(element);
    }
    holdAnswers();
    // Until setViewport is called, the movie is laid out at the definition's own size.
    m_viewport.bufferWidth = m_definition->getWidth();
    m_viewport.bufferHeight = m_definition->getHeight();
    m_viewport.width = m_definition->getWidth();
    m_viewport.height = m_definition->getHeight();
}

void MovieView::collectSettlingVariables()
{
    // Without a settle time the set stays empty, and assignVariable then finds no name in it that
    // would start the wait again.
    if (m_definition->data().settleSeconds <= 0.0f)
        return;
    for (const ElementDefinition& element : m_definition->data().elements) {
        if (!element.showVariable.empty())
            m_settlingVariables.insert(element.showVariable);
        // A text may name several variables: "{a}/{b}" adds both a and b. An unclosed brace ends
        // the search, as it does in filledBraces.
        for (std::size_t open = element.text.find('{'); open != std::string::npos; open = element.text.find('{', open + 1)) {
            const std::size_t close = element.text.find('}', open);
            if (close == std::string::npos)
                break;
            m_settlingVariables.insert(element.text.substr(open + 1, close - open - 1));
        }
    }
}

// Starts both waits afresh: the settling of the whole movie and the standing of its buttons and
// rows. Marking the looks as changed makes the next refreshLooks take them again after they were
// forgotten.
void MovieView::holdAnswers()
{
    m_settleSince = changeCountsFrom();
    m_standing.forget();
    m_looksChanged = true;
}

bool MovieView::isSettling() const
{
    const float settleSeconds = m_definition->data().settleSeconds;
    // With 0.5 seconds to settle and a start at 2.0, answers are held until the played time
    // reaches 2.5. While no start is set the movie counts as settling, which lasts until display()
    // sets one.
    return settleSeconds > 0.0f && (!m_settleSince || m_playedTime - *m_settleSince < settleSeconds);
}

bool MovieView::isDrawn() const
{
    // Either this view was displayed, or the renderer reports that it has drawn; from then on
    // waits are dated by display() and not by the clock alone.
    const std::shared_ptr<Renderer>& renderer = m_definition->renderConfig().renderer;
    return m_drawn || (renderer && renderer->hasDrawn());
}

// No value means that the wait begins with the next display(), as the player cannot have seen the
// change before. A view that is not drawn has no such moment, so its waits begin at the present
// played time.
std::optional<double> MovieView::changeCountsFrom() const
{
    if (isDrawn())
        return std::nullopt;
    return m_playedTime;
}

void MovieView::refreshLooks()
{
    // The exchange comes first so that the flag is cleared even in a movie with nothing to press.
    if (!std::exchange(m_looksChanged, false) || !m_pressable)
        return;
    m_standing.take(pressableLooks(), changeCountsFrom());
}

// Each shown button, and each row from the first a list shows, where it is on the screen with its text.
std::map<StandingLooks::Key, StandingLooks::Look> MovieView::pressableLooks() const
{
    // The keys are the element's index, with the row number added for list rows, and hasStood has
    // to build the same keys to find them again.
    std::map<StandingLooks::Key, StandingLooks::Look> looks;
    const std::vector<ElementDefinition>& elements = m_definition->data().elements;
    const std::vector<PixelRect> rects = layout();
    const auto left = static_cast<float>(m_viewport.left);
    const auto top = static_cast<float>(m_viewport.top);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const ElementDefinition& element = elements[i];
        if (!pressable(element) || !isShown(i))
            continue;
        const PixelRect& rect = rects[i];
        if (element.kind == ElementKind::Button) {
            // The viewport's offset is added, so moving the whole movie on the screen counts as
            // moving its buttons.
            looks.emplace(StandingLooks::Key{i}, StandingLooks::Look{rect.x + left, rect.y + top, rect.width, rect.height, elementText(i)});
            continue;
        }
        const float rowHeight = static_cast<float>(element.rowHeight) * pixelScale();
        const std::deque<Row>& listRows = rows(element.id);
        const std::size_t first = firstShownRow(i, rect);
        for (std::size_t row = first; row < listRows.size(); ++row) {
            std::u16string text;
            // The separator after each cell keeps rows apart whose cells join to the same letters,
            // such as "ab", "c" and "a", "bc".
            for (const std::u16string& cell : listRows[row])
                text += cell + u'\x1F';
            const float y = rect.y + top + static_cast<float>(row - first) * rowHeight;
            looks.emplace(StandingLooks::Key{i, row}, StandingLooks::Look{rect.x + left, y, rect.width, rowHeight, std::move(text)});
        }
    }
    return looks;
}

// A field only takes the focus, so it need not wait.
bool MovieView::hasStood(const Hit& hit) const
{
    // A pointer over nothing has not stood, which is why a button-down beside all elements leaves
    // the focus where it was.
    if (!hit.element)
        return false;
    if (m_definition->data().elements[*hit.element].kind == ElementKind::Field)
        return true;
    return m_standing.hasStood({*hit.element, hit.row.value_or(StandingLooks::NO_ROW)}, m_playedTime, STAND_SECONDS);
}

void MovieView::setViewport(const Viewport& viewport)
{
    // Setting the same viewport again changes nothing, so a caller may do so every frame without
    // making the looks be taken anew.
    m_looksChanged = m_looksChanged || viewport != m_viewport;
    m_viewport = viewport;
}

void MovieView::setVisible(bool visible)
{
    // Only the step from hidden to visible starts the waits again; repeating the call on a visible
    // movie does not hold its answers back.
    if (visible && !m_visible)
        holdAnswers();
    m_visible = visible;
}

void MovieView::restart()
{
    // The variables below are replaced without assignVariable, which would otherwise start the
    // settling, so it is started here.
    holdAnswers();
    m_variables = m_definition->data().variables;
    // Has to follow the line above, which would overwrite the default texts. Fields without a
    // default keep the variable's first value.
    applyFieldDefaults();
    m_numericVariables.clear();
    std::fill(m_heldFrames.begin(), m_heldFrames.end(), 0u);
    m_rows.clear();
    std::fill(m_scrolledTo.begin(), m_scrolledTo.end(), std::nullopt);
    m_hovered.reset();
    m_focused.reset();
    m_pressed.reset();
    m_pressedRow.reset();
    m_selectedRow.reset();
    // The pointed element is forgotten without sending its leave command.
    m_pointed.reset();
    m_frameTime = 0.0f;
    // Comes last, because the commands of frame 1 reach a handler that may call back and has to
    // find the state already reset.
    enterFrame(1);
}

void MovieView::setBackgroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
{
    // Packed with alpha in the top byte, then red, green and blue: alpha 255, red 16, green 32 and
    // blue 48 give 0xFF102030.
    m_backgroundColor = static_cast<std::uint32_t>(alpha) << 24 | static_cast<std::uint32_t>(red) << 16 |
                        static_cast<std::uint32_t>(green) << 8 | blue;
}

float MovieView::advance(float deltaTime, std::uint32_t catchUpFrames)
{
    // A handler may let go of the last other reference to the view while a command is being sent;
    // this one keeps the view alive to the end of the call.
    const auto keepAlive = shared_from_this();
    keepRecent(m_advances, MAX_RECORDS);
    m_advances.push_back({deltaTime, catchUpFrames});
    // Relies on a frame rate above 0.
    const float frameDuration = 1.0f / m_definition->getFrameRate();
    // A step that is zero, negative, infinite or not a number is recorded but adds no time; an
    // infinite one would leave both clocks useless for good.
    const bool timePassed = std::isfinite(deltaTime) && deltaTime > 0.0f;
    if (timePassed) {
        // A movie that is drawn takes its looks as a frame shows them; one that is not, as time passes.
        if (!isDrawn())
            refreshLooks();
        // This clock also runs while the movie is paused, so settling and standing go on when the
        // frames do not.
        m_playedTime += deltaTime;
    }
    if (m_paused)
        return frameDuration;
    if (timePassed)
        m_frameTime += deltaTime;

    // At least one due frame is played even when the caller allows none to catch up.
    const std::uint32_t maxFrames = std::max<std::uint32_t>(catchUpFrames, 1);
    for (std::uint32_t played = 0; played < maxFrames && m_frameTime >= frameDuration; ++played) {
        m_frameTime -= frameDuration;
        // Frames are numbered from 1, and the one after the last is frame 1 again.
        const std::int32_t next = m_frame >= m_definition->getFrameCount() ? 1 : m_frame + 1;
        enterFrame(next);
    }
    // Time that could not be caught up is dropped in whole frames, keeping the place within the
    // frame. At 10 frames a second, a step of 0.35 with two frames to catch up plays two, has 0.15
    // left and keeps 0.05.
    if (m_frameTime >= frameDuration)
        m_frameTime = std::fmod(m_frameTime, frameDuration);
    // The result is the time until the next frame is due, so a caller can sleep that long.
    return std::max(frameDuration - m_frameTime, 0.0f);
}

void MovieView::enterFrame(std::int32_t frame)
{
    m_frame = frame;
    // Elements with a hold can vanish merely because a frame passed, without a variable being set.
    m_looksChanged = m_looksChanged || m_framesChangeLooks;
    // Counted before the commands go out, so that a variable set in answer to one of them starts
    // its hold at 0 in this frame. The count stops at its largest value, since wrapping round to 0
    // would show the element again.
    for (std::uint32_t& held : m_heldFrames)
        held = held < UINT32_MAX ? held + 1 : held;
    const auto [first, last] = m_definition->data().frameCommands.equal_range(frame);
    for (auto command = first; command != last; ++command)
        sendCommand(command->second.command, command->second.argument);
}

void MovieView::handleEvent(const InputEvent& event)
{
    const auto keepAlive = shared_from_this();
    keepRecent(m_events, MAX_RECORDS);
    m_events.push_back(event);
    const MovieData& data = m_definition->data();
    if (event.type == EventType::KeyDown) {
        handleKey(event.keyCode);
    } else if (event.type == EventType::Char) {
        handleCharacter(event.wideCharacter);
    } else if (event.type == EventType::MouseWheel) {
        handleWheel(event);
    } else {
        // The movie's own click commands go out before the elements see the button. They need no
        // element under the pointer and do not wait for one to have stood.
        if (event.type == EventType::MouseDown && !isSettling()) {
            for (const ClickDefinition& click : data.clickCommands)
                if (clickApplies(click, event.button))
                    sendCommand(click.command.command, click.command.argument);
        }
        handleMouse(event);
    }
}

bool MovieView::clickApplies(const ClickDefinition& click, std::int32_t button) const
{
    // A negative button number in the definition means that any button will do.
    if (click.button >= 0 && click.button != button)
        return false;
    if (click.variable.empty())
        return true;
    const auto found = m_variables.find(click.variable);
    // An undeclared variable compares as empty text, so a condition on the empty value holds for
    // it.
    return found != m_variables.end() ? found->second == click.value : click.value.empty();
}

// True when the movie has commands for the key, even while it settles and sends none.
bool MovieView::runKeyCommands(std::int32_t keyCode)
{
    const auto [first, last] = m_definition->data().keyCommands.equal_range(keyCode);
    // Settling is asked again before each command, because the answer to one may change a variable
    // the movie settles on; the remaining commands are then not sent.
    for (auto command = first; command != last && !isSettling(); ++command)
        sendCommand(command->second.command, command->second.argument);
    return first != last;
}

// The first shown button that names the key is pressed, as a click on it would.
bool MovieView::pressButtonForKey(std::int32_t keyCode)
{
    const std::vector<ElementDefinition>& elements = m_definition->data().elements;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // With several buttons naming the key, the first in the definition's order takes it. The
        // key counts as taken even when activate ignores the press because the movie is settling.
        if (elements[i].kind == ElementKind::Button && contains(elements[i].pressKeys, keyCode) && isShown(i)) {
            activate(i, std::nullopt);
            return true;
        }
    }
    return false;
}

bool MovieView::contains(const std::vector<std::int32_t>& keys, std::int32_t key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The movie's own key commands come first, then a shown button that takes the key; keys neither
// takes move the focus, press the focused element, edit the focused field or go back.
void MovieView::handleKey(std::int32_t keyCode)
{
    const bool commanded = runKeyCommands(keyCode);
    // The second test matters because a settling movie has commands for the key but sent none, and
    // emptying the field then would lose the player's text.
    if (commanded && !isSettling()) {
        // A field that was sent empties, ready for the next line, and the lists scrolled back show
        // their newest rows again, where the line sent is to come.
        const std::vector<ElementDefinition>& elements = m_definition->data().elements;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (elements[i].kind != ElementKind::Field || elements[i].clearKey != keyCode || !isShown(i))
                continue;
            // Emptied even when the field has a default text; that comes back through resetField
            // or restart.
            m_variables[elements[i].variable].clear();
            std::fill(m_scrolledTo.begin(), m_scrolledTo.end(), std::nullopt);
        }
    }
    // The button is asked first, so a key with commands of its own still presses a button that
    // names it. Either one keeps the key from moving the focus or editing a field.
    if (pressButtonForKey(keyCode) || commanded)
        return;
    if (keyCode == KEY_BACKSPACE) {
        if (const std::optional<std::size_t> field = editedField()) {
            // Moving the focus may send hover and leave commands, whose handler can set variables,
            // so the text is looked up only afterwards.
            focusField(*field);
            std::u16string& text = m_variables[m_definition->data().elements[*field].variable];
            // A default text goes as a whole with one Backspace rather than letter by letter.
            if (holdsDefault(*field)) {
                text.clear();
                return;
            }
            if (!text.empty()) {
                // A trailing surrogate pair goes as one character.
                const bool pair = text.size() >= 2 && text.back() >= 0xDC00 && text.back() <= 0xDFFF;
                text.resize(text.size() - (pair ? 2 : 1));
            }
        }
        return;
    }
    // The range test relies on the four arrow codes lying next to each other from left to down.
    if (keyCode >= KEY_LEFT && keyCode <= KEY_DOWN) {
        moveFocus(keyCode);
        return;
    }
    if (contains(m_navigationKeys.press, keyCode)) {
        // A field's submit button goes before the focused element, since pressing a focused field
        // would send nothing.
        if (const std::optional<std::size_t> button = submitButtonOfEditedField()) {
            activate(*button, std::nullopt);
            return;
        }
        if (m_focused && isShown(*m_focused))
            activate(*m_focused, m_selectedRow);
        return;
    }
    // Other back keys stand in for Escape and run its commands. Escape itself is left out because
    // its commands were already looked for at the top, and there were none.
    if (contains(m_navigationKeys.back, keyCode) && keyCode != KEY_ESCAPE)
        runKeyCommands(KEY_ESCAPE);
}

// A surrogate pair becomes the one character it encodes; a half without its partner is dropped.
std::optional<std::uint32_t> MovieView::joinSurrogates(std::uint32_t unit)
{
    // Taking the stored half out on every call means that it pairs only with the very next unit;
    // if something else follows, it is gone.
    const std::optional<std::uint32_t> high = std::exchange(m_highSurrogate, std::nullopt);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        m_highSurrogate = unit;
        return std::nullopt;
    }
    if (unit < 0xDC00 || unit > 0xDFFF)
        return unit;
    if (!high)
        return std::nullopt;
    // For the units 0xD83D and 0xDE00 this is 0x10000 + (0x3D << 10) + 0x200, which is 0x1F600.
    return 0x10000 + ((*high - 0xD800) << 10) + (unit - 0xDC00);
}

void MovieView::handleCharacter(std::uint32_t unit)
{
    const std::optional<std::uint32_t> joined = joinSurrogates(unit);
    if (!joined)
        return;
    const std::uint32_t character = *joined;
    // Control characters come as keys; a field takes printable ones only.
    if (character < 0x20 || character == 0x7F || character > 0x10FFFF)
        return;
    const std::optional<std::size_t> field = editedField();
    if (!field)
        return;
    focusField(*field);
    const ElementDefinition& element = m_definition->data().elements[*field];
    std::u16string& text = m_variables[element.variable];
    // The first character typed replaces the default text instead of being added to it.
    if (holdsDefault(*field))
        text.clear();
    // The length limit counts UTF-16 units, so a field for 5 units that holds 4 refuses a
    // character that needs a pair instead of storing half of it.
    const std::size_t units = character > 0xFFFF ? 2 : 1;
    if (text.size() + units > element.maxLength)
        return;
    if (units == 2) {
        // The reverse of joinSurrogates: 0x1F600 leaves the offset 0xF600, whose upper part 0x3D
        // gives 0xD83D and whose lower ten bits 0x200 give 0xDE00.
        const std::uint32_t offset = character - 0x10000;
        text += static_cast<char16_t>(0xD800 + (offset >> 10));
        text += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
    } else {
        text += static_cast<char16_t>(character);
    }
}

// Typing goes to a field, so the focus moves there: Enter then submits what was typed rather than
// pressing the button clicked before.
void MovieView::focusField(std::size_t field)
{
    if (m_focused == field)
        return;
    m_focused = field;
    // The selected row belonged to whatever had the focus before and would otherwise be passed on
    // to a later press.
    m_selectedRow.reset();
    pointAt(field);
}

// The shown button the edited field submits with, when the focus is on that field or on nothing.
std::optional<std::size_t> MovieView::submitButtonOfEditedField() const
{
    const std::optional<std::size_t> field = editedField();
    // With the focus on another element, the key presses that element and not the field's button.
    if (!field || (m_focused && *m_focused != *field))
        return std::nullopt;
    const std::vector<ElementDefinition>& elements = m_definition->data().elements;
    const std::string& submit = elements[*field].submitButton;
    if (submit.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].id == submit && isShown(i))
            return i;
    }
    return std::nullopt;
}

// Written straight into the variables, so that the defaults neither start the settling again nor
// count as a change. A default whose text is missing leaves the field empty.
void MovieView::applyFieldDefaults()
{
    for (const ElementDefinition& element : m_definition->data().elements) {
        if (element.kind == ElementKind::Field && !element.defaultText.empty())
            m_variables[element.variable] = getText(element.defaultText).value_or(u"");
    }
}

// The field holds its default text again, or nothing without one.
void MovieView::resetField(const std::string& id)
{
    // Every field with the id is reset, and the search does not stop at the first.
    for (const ElementDefinition& element : m_definition->data().elements) {
        if (element.kind == ElementKind::Field && element.id == id)
            m_variables[element.variable] =
                element.defaultText.empty() ? u"" : getText(element.defaultText).value_or(u"");
    }
}

bool MovieView::holdsDefault(std::size_t field) const
{
    const ElementDefinition& element = m_definition->data().elements[field];
    // Compared by content, so a player who types exactly the default text is treated as if it had
    // never been replaced.
    return !element.defaultText.empty() && getVariable(element.variable) == getText(element.defaultText);
}

std::string MovieView::filledArgument(const std::string& argument) const
{
    // A name without a variable becomes empty here, unlike in row texts, where unknown braces
    // stay. The command's receiver therefore gets no leftover braces for a closed name.
    return filledBraces(argument, [this](const std::string& name) -> std::optional<std::string> {
        return utf16ToUtf8(getVariable(name).value_or(u""));
    });
}

// The focused field, else the only field shown.
std::optional<std::size_t> MovieView::editedField() const
{
    const std::vector<ElementDefinition>& elements = m_definition->data().elements;
    // A focused field that is hidden does not take the typing; the search below may then find
    // another.
    if (m_focused && elements[*m_focused].kind == ElementKind::Field && isShown(*m_focused))
        return m_focused;
    // With two or more fields shown and none focused, there is no telling which is meant, so
    // typing goes nowhere.
    std::optional<std::size_t> only;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].kind != ElementKind::Field || !isShown(i))
            continue;
        if (only)
            return std::nullopt;
        only = i;
    }
    return only;
}

// A press is a button-down and a button-up of the left button over the same element (and row).
void MovieView::handleMouse(const InputEvent& event)
{
    const Hit hit = hitTest(static_cast<float>(event.x), static_cast<float>(event.y));
    // Moves, button-downs and button-ups all pass through here, so hovering follows each of them,
    // whichever button is involved.
    m_hovered = hit.element;
    pointAt(hit.element);
    if (hit.element && m_definition->data().elements[*hit.element].kind == ElementKind::List)
        m_selectedRow = hit.row;
    if (event.button != 0)
        return;
    if (event.type != EventType::MouseDown && event.type != EventType::MouseUp)
        return;
    // The click commands and hover commands just sent may have changed what is shown, so the looks
    // are brought up to date before their age is asked.
    refreshLooks();
    // What appeared, moved or changed under the pointer a moment ago takes neither end of a click.
    const bool stood = hasStood(hit);
    if (event.type == EventType::MouseDown) {
        // A button-down on something that has not stood leaves nothing pressed, so the button-up
        // cannot complete a click even if the element has stood by then.
        m_pressed = stood ? hit.element : std::nullopt;
        m_pressedRow = stood ? hit.row : std::nullopt;
        if (stood)
            m_focused = hit.element;
        return;
    }
    // Going down on row 2 and up on row 3 of one list is no press.
    const bool same = m_pressed && hit.element == m_pressed && hit.row == m_pressedRow;
    // Cleared before activate runs, since its commands may lead a handler back into the view.
    m_pressed.reset();
    m_pressedRow.reset();
    if (!same || !stood)
        return;
    // A settling movie takes no press: nothing was asked.
    if (!isSettling())
        m_standing.pressed({*hit.element, hit.row.value_or(StandingLooks::NO_ROW)}, m_playedTime + ANSWER_SECONDS);
    activate(*hit.element, hit.row);
}

// The list under the pointer, the last drawn on top, is scrolled by whole rows, so that a row's lines
// come and go together, each notch showing a row more at its top or taking one away.
void MovieView::handleWheel(const InputEvent& event)
{
    const std::vector<ElementDefinition>& elements = m_definition->data().elements;
    const std::vector<PixelRect> rects = layout();
    for (std::size_t i = elements.size(); i-- > 0;) {
        if (!elements[i].scrollsBack() || !isShown(i) ||
            !rects[i].contains(static_cast<float>(event.x), static_cast<float>(event.y)))
            continue;
        // Widened to 64 bits first, as the lowest 32-bit value has no positive counterpart in 32
        // bits.
        auto notches = static_cast<std::size_t>(std::abs(static_cast<std::int64_t>(event.scrollDelta)));
        // No value means that the list follows its usual first row; a value is the row held at its
        // top after scrolling back.
        std::optional<std::size_t>& top = m_scrolledTo[i];
        const std::size_t whole = firstWholeRow(i, rects[i]);
        if (event.scrollDelta > 0) {
            if (!top && whole == 0)
                return; // every row shows whole
            if (!top) {
                // Past the test above, whole is at least 1. With whole at 10, three notches up
                // first set 9 and then take off the other two, which gives 7.
                top = whole - 1;
                --notches;
            }
            *top -= std::min(*top, notches);
        } else if (top) {
            // Reaching the first row of the unscrolled view lets go of the held row, so the list
            // follows new rows again: from 7, four notches down reach 11, past 10.
            if (*top + notches >= whole)
                top.reset();
            else
                *top += notches;
        }
        // One list takes the wheel; those lying underneath do not move as well.
        return;
    }
}

std::size_t MovieView::firstWholeRow(std::size_t list, const PixelRect& rect) const
{
    if (rows(m_definition->data().elements[list].id).empty())
        return 0;
    // The renderer gives the answer when there is one; without it, rows are taken to have the
    // height from the definition.
    if (const std::shared_ptr<Renderer>& renderer = m_definition->renderConfig().renderer)
        return renderer->firstWholeRow(*this, list, rect, pixelScale());
    return firstShownRow(list, rect);
}

float MovieView::pixelScale() const
{
    return MovieLayout::scale(m_definition->data(), static_cast<float>(m_viewport.width),
                              static_cast<float>(m_viewport.height));
}

MovieView::Hit MovieView::hitTest(float x, float y) const
{
    const std::vector<ElementDefinition>& elements = m_definition->data().elements;
    const std::vector<PixelRect> rects = layout();
    // The last drawn is on top.
    for (std::size_t i = elements.size(); i-- > 0;) {
        if (!elements[i].focusable() || !isShown(i) || !rects[i].contains(x, y))
            continue;
        Hit hit{i, std::nullopt};
        if (elements[i].kind == ElementKind::List) {
            const float rowHeight = static_cast<float>(elements[i].rowHeight) * pixelScale();
            // Guards the division below.
            if (rowHeight <= 0.0f)
                return {};
            // With the first shown row 5, rows 20 pixels high and the pointer 45 pixels below the
            // list's top, this is 5 + 2, row 7.
            const auto row = firstShownRow(i, rects[i]) + static_cast<std::size_t>((y - rects[i].y) / rowHeight);
            // The blank space below the last row is no hit, and elements lying under the list do
            // not get it either.
            if (row >= rows(elements[i].id).size())
                return {};
            hit.row = row;
        }
        return hit;
    }
    return {};
}

// Spatial: the nearest shown focusable element whose centre lies that way, weighing sideways
// distance double and preferring those within 45 degrees. Up and down walk a focused list's rows
// first.
void MovieView::moveFocus(std::int32_t keyCode)
{
    const std::vector<ElementDefinition>& elements = m_definition->data().elements;
    const bool vertical = keyCode == KEY_UP || keyCode == KEY_DOWN;
    // Up and left count as negative, so that along, below, is positive for whatever lies in the
    // pressed direction.
    const float sign = keyCode == KEY_UP || keyCode == KEY_LEFT ? -1.0f : 1.0f;
    if (m_focused && vertical && elements[*m_focused].kind == ElementKind::List) {
        const std::size_t count = rows(elements[*m_focused].id).size();
        const std::size_t row = m_selectedRow.value_or(0);
        // At the last row, or with none selected, the key falls through to the search below, and
        // the focus can leave the list.
        if (sign > 0 && m_selectedRow && row + 1 < count) {
            m_selectedRow = row + 1;
            return;
        }
        // The test against the count catches a selection left behind by rows that have since been
        // removed.
        if (sign < 0 && row > 0 && row < count) {
            m_selectedRow = row - 1;
            return;
        }
    }
    const std::vector<PixelRect> rects = layout();
    std::optional<std::size_t> best;
    bool bestInCone = false;
    float bestScore = 0.0f;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (!elements[i].focusable() || !isShown(i) || (m_focused && i == *m_focused))
            continue;
        // Nothing visible to start from: the first shown element that takes the focus gets it,
        // whatever the direction.
        if (!m_focused || !isShown(*m_focused)) {
            best = i;
            break;
        }
        const PixelRect& from = rects[*m_focused];
        const float along = (vertical ? rects[i].centreY() - from.centreY() : rects[i].centreX() - from.centreX()) * sign;
        const float across = std::fabs(vertical ? rects[i].centreX() - from.centreX() : rects[i].centreY() - from.centreY());
        // Elements level with the start, or behind it, are passed over; half a pixel allows for
        // rounding in the layout.
        if (along <= 0.5f)
            continue;
        // Within 45 degrees of the direction beats anything further aside.
        const bool inCone = across <= along;
        // Pressing right, an element 100 along and 30 aside scores 160, one 30 along and 50 aside
        // 130. The first still wins, being within 45 degrees; scores decide only between two on
        // the same side of that line, and a tie keeps the earlier element.
        const float score = along + 2.0f * across;
        if (!best || (inCone && !bestInCone) || (inCone == bestInCone && score < bestScore)) {
            best = i;
            bestInCone = inCone;
            bestScore = score;
        }
    }
    if (!best)
        return;
    // Sideways from one list to another stays on the same row, as lists side by side show one
    // thing's columns.
    const bool keepsRow = !vertical && m_focused && elements[*m_focused].kind == ElementKind::List && m_selectedRow;
    const std::size_t row = keepsRow ? *m_selectedRow : 0;
    m_focused = best;
    pointAt(best);
    m_selectedRow.reset();
    // Counted after pointAt, because the handler of a hover command may have changed the rows.
    const std::size_t count = rows(elements[*best].id).size();
    // Entering a list upwards selects its last row, the nearest one: row 3 of 4. Entering it
    // downwards or sideways selects the first, unless the row is kept.
    if (elements[*best].kind == ElementKind::List && count > 0)
        m_selectedRow = keepsRow && row < count ? row : sign > 0 || !vertical ? 0 : count - 1;
}

void MovieView::pointAt(std::optional<std::size_t> element)
{
    // Moving about within one element sends nothing again.
    if (element == m_pointed)
        return;
    const std::vector<ElementDefinition>& elements = m_definition->data().elements;
    // Stored before either command goes out, so a handler that comes back here with the same
    // element does not send them twice.
    const std::optional<std::size_t> left = std::exchange(m_pointed, element);
    if (left && !elements[*left].leaveCommand.command.empty())
        sendCommand(elements[*left].leaveCommand.command, filledArgument(elements[*left].leaveCommand.argument));
    // The argument is filled after the leave command was sent, so it sees what that command's
    // handler changed.
    if (element && !elements[*element].hoverCommand.command.empty())
        sendCommand(elements[*element].hoverCommand.command, filledArgument(elements[*element].hoverCommand.argument));
}

void MovieView::activate(std::size_t element, std::optional<std::size_t> row)
{
    // Keys and clicks both press through here, so this one test holds back either kind while the
    // movie settles.
    if (isSettling())
        return;
    const ElementDefinition& definition = m_definition->data().elements[element];
    m_focused = element;
    // The row may be out of date, as with a selection kept while rows were removed, so it is
    // checked against the present rows.
    const bool chosenRow = definition.kind == ElementKind::List && row && *row < rows(definition.id).size();
    const std::string& clickSound = m_definition->data().clickSound;
    if (!clickSound.empty() && (definition.kind == ElementKind::Button || chosenRow))
        sendCommand(PLAY_SOUND_COMMAND, clickSound);
    // A value of "#" stands for the row's number, counted from 0, and not for the character.
    if (chosenRow && !definition.setsVariable.empty())
        assignValue(definition.setsVariable,
                    definition.setsValue == u"#" ? utf8ToUtf16(std::to_string(*row)) : definition.setsValue);
    if (definition.kind == ElementKind::Button) {
        // The order is reset, set, then send: the argument below is filled last and so carries the
        // values this press has just set.
        if (!definition.resetsField.empty())
            resetField(definition.resetsField);
        if (!definition.setsVariable.empty())
            assignValue(definition.setsVariable, definition.setsValue);
        if (definition.command.command.empty())
            return;
        const std::string argument = definition.argumentVariable.empty()
                                         ? filledArgument(definition.command.argument)
                                         : utf16ToUtf8(getVariable(definition.argumentVariable).value_or(u""));
        sendCommand(definition.command.command, argument);
        return;
    }
    if (definition.kind != ElementKind::List || definition.command.command.empty() || !row)
        return;
    // Looked up and checked again, because the sound command and the assignment above come first,
    // and a handler may have changed the rows.
    const std::deque<Row>& listRows = rows(definition.id);
    if (*row >= listRows.size())
        return;
    // Cells are joined by a comma without a blank. For row 3 with "Iron" in cell 2, the columns
    // row number and 2 with the additions 1 and 0 give "4,Iron". A cell the row lacks stays empty
    // but keeps its comma.
    std::u16string argument;
    for (std::size_t i = 0; i < definition.commandColumns.size(); ++i) {
        const std::uint32_t column = definition.commandColumns[i];
        if (i != 0)
            argument += u',';
        std::u16string cell;
        if (column == ROW_NUMBER_COLUMN)
            cell = utf8ToUtf16(std::to_string(*row));
        else if (column < listRows[*row].size())
            cell = listRows[*row][column];
        // commandAdds needs an entry for each entry of commandColumns, as both are read with the
        // same index.
        argument += withAdded(cell, definition.commandAdds[i]);
    }
    sendCommand(definition.command.command,
                definition.commandColumns.empty() ? definition.command.argument : utf16ToUtf8(argument));
}

// Worked out anew on each call, since a variable, a row count or a passing frame can change which
// elements are shown and so where others go.
std::vector<PixelRect> MovieView::layout() const
{
    return MovieLayout::place(m_definition->data(), static_cast<float>(m_viewport.width),
                              static_cast<float>(m_viewport.height), [this](std::size_t element) { return isShown(element); });
}

bool MovieView::isShown(std::size_t element) const
{
    const std::vector<ElementDefinition>& elements = m_definition->data().elements;
    // Goes up through the parents until a negative index, so one hidden parent hides everything
    // inside it.
    for (auto index = static_cast<std::int32_t>(element); index >= 0;
         index = elements[static_cast<std::size_t>(index)].parent) {
        const ElementDefinition& definition = elements[static_cast<std::size_t>(index)];
        if (definition.showVariable.empty())
            continue;
        std::u16string value;
        // "#" and a list's id test the number of rows in that list, so an element can show for an
        // empty or a filled list.
        if (definition.showVariable.starts_with('#')) {
            value = utf8ToUtf16(std::to_string(rows(definition.showVariable.substr(1)).size()));
        } else if (const auto found = m_variables.find(definition.showVariable); found != m_variables.end()) {
            value = found->second;
        }
        const std::vector<std::u16string>& values = definition.showValues;
        // Without listed values, anything but empty text and "0" counts as a match; with them, the
        // text has to equal one of them exactly.
        const bool matches = values.empty() ? !value.empty() && value != u"0"
                                            : std::find(values.begin(), values.end(), value) != values.end();
        if (matches == definition.showNegated)
            return false;
        // A hold of 3 shows the element at the counts 0, 1 and 2 after its variable was set and
        // hides it from the third frame entered. It has an effect only on elements with a show
        // variable, as the others were skipped above.
        if (definition.holdFrames > 0 && m_heldFrames[static_cast<std::size_t>(index)] >= definition.holdFrames)
            return false;
    }
    return true;
}

std::u16string MovieView::elementText(std::size_t element) const
{
    const ElementDefinition& definition = m_definition->data().elements[element];
    std::u16string shown;
    if (!definition.text.empty()) {
        // The braces are filled in the text's name before the lookup, so a variable can choose the
        // text: "title{page}" with page at 2 shows the text named "title2". Only the first pair of
        // braces is filled.
        std::string name = definition.text;
        const std::size_t open = name.find('{');
        const std::size_t close = name.find('}', open == std::string::npos ? 0 : open);
        if (open != std::string::npos && close != std::string::npos) {
            const std::u16string value = shownVariable(name.substr(open + 1, close - open - 1), definition.format);
            name = name.substr(0, open) + utf16ToUtf8(value) + name.substr(close + 1);
        }
        shown = getText(name).value_or(u"");
    }
    // The variable, then the row count, each where the text asks for it, else after the text.
    if (!definition.variable.empty())
        placeValue(shown, shownVariable(definition.variable, definition.format));
    if (!definition.countList.empty())
        placeValue(shown, utf8ToUtf16(std::to_string(rows(definition.countList).size())));
    return shown;
}

const std::deque<MovieView::Row>& MovieView::rows(const std::string& list) const
{
    const auto found = m_rows.find(list);
    return found == m_rows.end() ? NO_ROWS : found->second;
}

// No value means that the list has no text for its rows or that the text is missing, which a
// caller can tell from an empty text.
std::optional<std::u16string> MovieView::rowText(std::size_t list, const Row& row) const
{
    const std::string& name = m_definition->data().elements[list].text;
    if (name.empty())
        return std::nullopt;
    // Filled twice, first the name and then the text found. For the row "3", "5" the name
    // "item{0}" finds "item3", and its text "{1} left" becomes "5 left".
    const std::optional<std::u16string> text = getText(utf16ToUtf8(filledFromCells(utf8ToUtf16(name), row)));
    if (!text)
        return std::nullopt;
    return filledFromCells(*text, row);
}

std::size_t MovieView::firstShownRow(std::size_t element, const PixelRect& rect) const
{
    const ElementDefinition& definition = m_definition->data().elements[element];
    const std::size_t count = rows(definition.id).size();
    const std::optional<std::size_t> marked = markedRow(element);
    if ((!definition.tail && !marked) || definition.rowHeight <= 0)
        return 0;
    const float rowHeight = static_cast<float>(definition.rowHeight) * pixelScale();
    // At least one row counts as fitting, even in a list lower than a row, so the subtractions
    // below stay within the rows.
    const auto fitting = std::max<std::size_t>(rowHeight > 0.0f ? static_cast<std::size_t>(rect.height / rowHeight) : count, 1);
    // A marked row further down than the list shows is brought into view as its last row.
    if (marked)
        return *marked >= fitting ? *marked + 1 - fitting : 0;
    return count > fitting ? count - fitting : 0;
}

std::optional<std::size_t> MovieView::markedRow(std::size_t element) const
{
    const ElementDefinition& definition = m_definition->data().elements[element];
    if (definition.markedVariable.empty())
        return std::nullopt;
    const std::string number = utf16ToUtf8(getVariable(definition.markedVariable).value_or(u""));
    std::size_t row = 0;
    // The variable has to hold a whole row number that the list has; anything else marks no row,
    // and the list then shows itself as if it had no marked variable.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), row);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
        row >= rows(definition.id).size())
        return std::nullopt;
    return row;
}

std::optional<std::size_t> MovieView::scrolledTo(std::size_t list) const
{
    return list < m_scrolledTo.size() ? m_scrolledTo[list] : std::nullopt;
}

bool MovieView::isFull(std::size_t field) const
{
    const ElementDefinition& element = m_definition->data().elements[field];
    // The default text does not count as filling the field, since the first character typed
    // replaces it.
    return element.kind == ElementKind::Field && !holdsDefault(field) &&
           getVariable(element.variable).value_or(u"").size() >= element.maxLength;
}

// Kept for the records alone; hovering and pressing come from handleEvent.
void MovieView::notifyMouseState(std::int32_t x, std::int32_t y, std::uint32_t buttons)
{
    keepRecent(m_mouseStates, MAX_RECORDS);
    m_mouseStates.push_back({x, y, buttons});
}

bool MovieView::invoke(const std::string& method, const std::string& format, const std::vector<Value>& arguments,
                       std::optional<std::u16string>& result)
{
    const auto keepAlive = shared_from_this();
    result.reset();
    keepRecent(m_methodCalls, MAX_RECORDS);
    // Recorded as failed before it is looked up, so calls to unknown methods or with arguments
    // that do not fit the format can be seen in the records too.
    m_methodCalls.push_back({method, format, arguments, false});
    const auto found = m_definition->data().methods.find(method);
    if (found == m_definition->data().methods.end() || !matchesFormat(format, arguments))
        return false;
    m_methodCalls.back().succeeded = true;

    const MethodDefinition& definition = found->second;
    const std::uint64_t changesBefore = m_changes;
    applyCall(definition, arguments);
    // What a press asked for has come, once the player sees it.
    if (m_changes != changesBefore)
        m_standing.answered(changeCountsFrom());
    // Taken after the call was applied, so a variable returned here already holds this call's
    // arguments, and before the commands go out, so their handler cannot alter the result.
    if (definition.returns == MethodDefinition::Returns::Text)
        result = definition.value;
    else if (definition.returns == MethodDefinition::Returns::Variable)
        result = m_variables[definition.variable];
    for (const CommandDefinition& command : definition.sends)
        sendCommand(command.command, command.argument);
    return true;
}

// The steps build on each other: arguments first, then counters, then rows, and assignments last.
void MovieView::applyCall(const MethodDefinition& definition, const std::vector<Value>& arguments)
{
    // A single argument keeps its kind, so a number is formatted when shown; several joined ones
    // are text.
    if (!definition.setsVariable.empty())
        assignVariable(definition.setsVariable, joinedText(arguments, 0),
                       arguments.size() == 1 ? kindOf(arguments[0]) : VariableKind::Text);
    // Surplus arguments are ignored, and variables without an argument keep their values.
    for (std::size_t i = 0; i < definition.argumentVariables.size() && i < arguments.size(); ++i) {
        if (definition.argumentVariables[i] != "-")
            assignVariable(definition.argumentVariables[i], valueText(arguments[i]), kindOf(arguments[i]));
    }
    if (!definition.keyedPrefix.empty() && !arguments.empty()) {
        // Only declared variables: the arguments cannot grow the movie's state.
        const std::string name = definition.keyedPrefix + utf16ToUtf8(valueText(arguments[0]));
        if (m_variables.contains(name))
            assignVariable(name, joinedText(arguments, 1),
                           arguments.size() == 2 ? kindOf(arguments[1]) : VariableKind::Text);
    }
    for (const Count& count : definition.counts)
        countVariable(count, arguments);
    for (const RowAction& action : definition.rowActions)
        applyRows(action, arguments);
    // Last, so that a "$" value copies what this very call has put into the other variable.
    for (const Assignment& assignment : definition.assignments)
        assignValue(assignment.variable, assignment.value);
}

// Text that is not a number counts as 0, so a counter starts from its first value whatever it
// was declared with.
void MovieView::countVariable(const Count& count, const std::vector<Value>& arguments)
{
    // A call without a number leaves the counter alone.
    if (arguments.empty() || !isNumber(arguments[0]))
        return;
    const double step = numberOf(arguments[0]);
    const std::string current = utf16ToUtf8(getVariable(count.variable).value_or(u""));
    double value = 0.0;
    const auto [end, error] = std::from_chars(current.data(), current.data() + current.size(), value);
    if (current.empty() || error != std::errc() || end != current.data() + current.size() || !std::isfinite(value))
        value = 0.0;
    // Counting 3 down by 5 stops at 0. Counting up has no such floor, so a negative step can take
    // it below.
    value += count.direction == Count::Direction::Up ? step : -step;
    if (!std::isfinite(value))
        return;
    if (count.direction == Count::Direction::Down)
        value = std::max(value, 0.0);
    assignVariable(count.variable, valueText(Value{value}), VariableKind::Number);
}

void MovieView::applyRows(const RowAction& action, const std::vector<Value>& arguments)
{
    m_looksChanged = true;
    // Picking a row changes no rows; whatever it writes is counted by assignVariable.
    if (action.kind != RowAction::Kind::Pick)
        ++m_changes;
    // Makes an empty entry when the list has none yet, which rows() reads the same as no entry.
    std::deque<Row>& listRows = m_rows[action.list];
    Row key;
    for (std::size_t cell = 0; cell < std::min(action.keyCells, arguments.size()); ++cell)
        key.push_back(cellText(arguments[cell]));
    const auto matches = [&key](const Row& row) {
        // An empty key matches nothing, so a remove without arguments takes away no rows. A row
        // shorter than the key does not match either.
        return !key.empty() && row.size() >= key.size() && std::equal(key.begin(), key.end(), row.begin());
    };
    const std::optional<std::size_t> list = elementNamed(action.list);
    if (action.kind == RowAction::Kind::Clear) {
        listRows.clear();
        if (list)
            m_scrolledTo[*list].reset();
        return;
    }
    if (action.kind == RowAction::Kind::Pick) {
        const std::string number = arguments.empty() ? std::string() : utf16ToUtf8(valueText(arguments[0]));
        std::size_t row = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), row);
        // Picks by row number and hands over the row's first cell; with a bad number or an empty
        // row the variable keeps its value.
        if (!number.empty() && error == std::errc() && end == number.data() + number.size() && row < listRows.size() &&
            !listRows[row].empty())
            assignVariable(action.variable, listRows[row][0], VariableKind::Text);
        return;
    }
    if (action.kind == RowAction::Kind::Remove) {
        // All matching rows go, whereas a change below alters the first match alone.
        std::erase_if(listRows, matches);
        // A held top row beyond the rows that are left would show nothing, so the list goes back
        // to its usual place.
        if (list && m_scrolledTo[*list] && *m_scrolledTo[*list] >= listRows.size())
            m_scrolledTo[*list].reset();
        return;
    }
    Row row;
    for (const Value& argument : arguments)
        row.push_back(cellText(argument));
    // With a text, the arguments only fill it and the row becomes that single cell. A missing text
    // adds no row and changes none.
    if (!action.text.empty()) {
        const std::optional<std::u16string> text = getText(utf16ToUtf8(filledFromCells(utf8ToUtf16(action.text), row)));
        if (!text)
            return;
        std::u16string filled = filledFromCells(*text, row);
        if (filled.size() > MAX_CELL_LENGTH)
            filled.resize(MAX_CELL_LENGTH);
        row = {std::move(filled)};
    }
    if (action.kind == RowAction::Kind::Change) {
        const auto found = std::find_if(listRows.begin(), listRows.end(), matches);
        // With a one-cell key and first cell 2, a call with "7", "x" turns the row "7", "a", "b"
        // into "7", "a", "x". Without a match it starts from the key, which gives "7", an empty
        // cell and "x".
        if (action.firstCell)
            row = filledRow(found != listRows.end() ? *found : key, *action.firstCell, row, key.size());
        // When nothing matched, the change goes on below and adds its row as a new one.
        if (found != listRows.end()) {
            *found = std::move(row);
            return;
        }
    }
    // Rows for a name without an element are kept too, but just the latest one. The loop below
    // relies on a limit of at least 1, as a limit of 0 would never be met.
    const std::uint32_t maxRows = list ? m_definition->data().elements[*list].maxRows : 1;
    // A list that keeps growing drops its oldest rows; one scrolled back keeps showing the rows the
    // player reads, as long as it has them.
    std::optional<std::size_t>* const top = list ? &m_scrolledTo[*list] : nullptr;
    // Stops one below the limit to leave room for the new row. A list held at row 4 that loses its
    // oldest row is then held at 3, which is the same row.
    while (listRows.size() >= maxRows) {
        listRows.pop_front();
        if (top != nullptr && *top && **top > 0)
            --**top;
    }
    listRows.push_back(std::move(row));
}

std::optional<std::size_t> MovieView::elementNamed(const std::string& id) const
{
    const std::vector<ElementDefinition>& elements = m_definition->data().elements;
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // With several elements of one id, the last one is taken.
        if (elements[i].id == id)
            found = i;
    }
    return found;
}

void MovieView::display()
{
    ++m_displayCount;
    // Set before refreshLooks, so that changed looks get no date there and the next line dates
    // them with this drawing.
    m_drawn = true;
    refreshLooks();
    m_standing.drawn(m_playedTime);
    // The settling that holdAnswers left open begins now, when the player first sees the result.
    if (!m_settleSince)
        m_settleSince = m_playedTime;
    if (const std::shared_ptr<Renderer>& renderer = m_definition->renderConfig().renderer)
        renderer->display(*this);
}

void MovieView::sendCommand(const std::string& command, const std::string& argument)
{
    const auto keepAlive = shared_from_this();
    keepRecent(m_sentCommands, MAX_RECORDS);
    // Recorded before the handler runs, so commands it causes in turn follow this one in the
    // records.
    m_sentCommands.emplace_back(command, argument);
    if (const std::shared_ptr<CommandHandler>& handler = m_definition->commandHandler())
        handler->callback(*this, command, argument);
}

MovieView::VariableKind MovieView::kindOf(const Value& value)
{
    return isNumber(value) ? VariableKind::Number : VariableKind::Text;
}

void MovieView::assignVariable(const std::string& name, std::u16string text, VariableKind kind)
{
    // Adds the variable when it is not there yet; callers that must not let the movie's state grow
    // have to check first, as the keyed call does.
    std::u16string& value = m_variables[name];
    // Asked first, as most movies settle on no variable: the texts are compared only where it matters.
    if (m_settlingVariables.contains(name) && value != text)
        holdAnswers();
    if (value != text)
        ++m_changes;
    // Set even for an unchanged text, because an element that had run out of its hold reappears
    // when the variable is set to the same value.
    m_looksChanged = true;
    value = std::move(text);
    // An element that holds shows afresh from each setting of its variable.
    const std::vector<ElementDefinition>& elements = m_definition->data().elements;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].holdFrames > 0 && elements[i].showVariable == name)
            m_heldFrames[i] = 0;
    }
    // The kind is kept beside the text, for shownVariable to decide on formatting and assignValue
    // to pass it on with a copy.
    if (kind == VariableKind::Number)
        m_numericVariables.insert(name);
    else
        m_numericVariables.erase(name);
}

void MovieView::assignValue(const std::string& name, const std::u16string& value)
{
    // "$gold" copies the variable gold and its kind, so a copied number is still formatted as one;
    // an undeclared source gives empty text. Other values are stored as text, even when they look
    // like numbers.
    const bool copies = value.starts_with(u'$');
    const std::string source = copies ? utf16ToUtf8(value.substr(1)) : std::string();
    const VariableKind kind = copies && m_numericVariables.contains(source) ? VariableKind::Number : VariableKind::Text;
    assignVariable(name, copies ? getVariable(source).value_or(u"") : value, kind);
}

std::u16string MovieView::shownVariable(const std::string& name, const NumberFormat& format) const
{
    const std::u16string text = getVariable(name).value_or(u"");
    // The kind decides, not the look of the text: "1000" that arrived as text is shown unchanged.
    return m_numericVariables.contains(name) ? formattedNumber(text, format) : text;
}

std::optional<std::u16string> MovieView::getVariable(const std::string& name) const
{
    const auto found = m_variables.find(name);
    if (found == m_variables.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::u16string> MovieView::getText(const std::string& name) const
{
    // With two texts of the same name the first is taken, and a missing name gives no value rather
    // than an empty text.
    for (const auto& [textName, text] : m_definition->data().texts) {
        if (textName == name)
            return text;
    }
    return std::nullopt;
}

// Empties the records alone; variables, rows and the running waits are untouched.
void MovieView::clearRecords()
{
    m_events.clear();
    m_mouseStates.clear();
    m_methodCalls.clear();
    m_advances.clear();
    m_sentCommands.clear();
    m_displayCount = 0;
}

} // namespace platform::gui
