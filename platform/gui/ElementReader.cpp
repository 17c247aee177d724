/*
 * Parses the text of one movie element into an ElementDefinition: an id, four numbers, then
 * <key>=<value> options in free order. read() first gives the element the look of its kind, then
 * finds each option's key in a table whose readers write straight into the element. Rules that
 * need several fields together are checked once the options are done. A reader may have written
 * part of its value before it fails, so the element is only meaningful when read() returns true.
 * Parents are stored as indices into the elements declared before, so the caller must keep that
 * vector in declaration order.
 */
#include "platform/gui/ElementReader.h"
#include "platform/gui/Words.h"

#include "platform/gui/Utf.h"

#include <charconv>
#include <cmath>

namespace platform::gui {

namespace {

// The whole text must be one decimal number within the limits: "12px", "+5", an empty text and a
// number too large for 64 bits all fail. On failure value keeps what it held.
bool readInt(std::string_view text, std::int64_t minimum, std::int64_t maximum, std::int64_t& value)
{
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || parsed < minimum ||
        parsed > maximum)
        return false;
    value = parsed;
    return true;
}

template <typename Integer>
bool readBounded(std::string_view text, std::int64_t minimum, std::int64_t maximum, Integer& value)
{
    std::int64_t parsed = 0;
    if (!readInt(text, minimum, maximum, parsed))
        return false;
    // The cast loses nothing only while the limits passed in fit Integer, so an unsigned field
    // needs a minimum of at least 0.
    value = static_cast<Integer>(parsed);
    return true;
}

// RRGGBB (opaque) or RRGGBBAA, to ARGB.
bool readColor(std::string_view text, std::uint32_t& color)
{
    // The length is checked first because it decides the layout; shorter hex numbers would parse
    // as well. A "0x" prefix fails below, as the parse stops at the x.
    if (text.size() != 6 && text.size() != 8)
        return false;
    std::uint32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed, 16);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    // Eight digits carry alpha last and ARGB wants it first: 11223380 shifts down to 00112233, and
    // its 80 moves to the top, giving 80112233.
    color = text.size() == 6 ? 0xFF000000u | parsed : (parsed >> 8) | (parsed & 0xFFu) << 24;
    return true;
}

bool readEdge(char letter, std::string_view letters, Edge& edge)
{
    const std::size_t at = letters.find(letter);
    if (at == std::string_view::npos)
        return false;
    // The letter's position is the enum value, so letters must follow the order Start, Centre,
    // End: in "lcr", 'r' is at 2 and gives End.
    edge = static_cast<Edge>(at);
    return true;
}

// "<argument>@<offset>"
bool readColumn(std::string_view text, ListColumn::Look look, ListColumn& column)
{
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos)
        return false;
    // An item such as "2@140" shows the row's argument 2 at offset 140. A second '@' would end up
    // in the offset's text and fail there as no number.
    column.look = look;
    return readBounded(text.substr(0, at), 0, 31, column.argument) &&
           readBounded(text.substr(at + 1), 0, 8192, column.offset);
}

// Splits at commas and appends to items without clearing them, so options that share a vector add
// up, and MAX_COLUMNS limits their sum. An empty item between two commas goes to the reader, which
// decides on it, while a comma at the very end adds nothing.
template <typename Item, typename Reader>
bool readList(std::string_view text, std::vector<Item>& items, Reader reader)
{
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        Item item{};
        if (items.size() >= ElementReader::MAX_COLUMNS || !reader(text.substr(0, comma), item))
            return false;
        items.push_back(item);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return !items.empty();
}

// An '=' is refused so that an option written where the id belongs is reported as a missing id and
// not taken for one.
bool isName(std::string_view text) { return !text.empty() && text.find('=') == std::string_view::npos; }

// An option key's reader: it sets the element from the value, false for a bad value. Most keys only
// name something, hold a bounded number or a flag, and share one of the templates below.
using OptionRead = bool (*)(ElementDefinition& element, std::string_view value);

// The member pointer is a template argument, not a parameter, so each instance is a plain function
// with the OptionRead signature and fits the table.
template <auto Field>
bool readNameOption(ElementDefinition& element, std::string_view value)
{
    element.*Field = std::string(value);
    return !value.empty();
}

template <auto Field, std::int64_t MINIMUM, std::int64_t MAXIMUM>
bool readBoundedOption(ElementDefinition& element, std::string_view value)
{
    return readBounded(value, MINIMUM, MAXIMUM, element.*Field);
}

// Just "0" and "1" are accepted; other text stores false and then fails the option.
template <auto Field>
bool readFlagOption(ElementDefinition& element, std::string_view value)
{
    element.*Field = value == "1";
    return value == "0" || value == "1";
}

template <auto Field>
bool readColorOption(ElementDefinition& element, std::string_view value)
{
    return readColor(value, element.*Field);
}

// The look is a template argument so that the lambda can use it without a capture. The options for
// all four looks append to the same columns, which therefore stay in the order written.
template <ListColumn::Look LOOK>
bool readColumnsOption(ElementDefinition& element, std::string_view value)
{
    return readList(value, element.columns,
                    [](std::string_view item, ListColumn& column) { return readColumn(item, LOOK, column); });
}

bool readAnchor(ElementDefinition& element, std::string_view value)
{
    // Exactly two letters, horizontal before vertical: "rb" keeps the distance to the right and
    // bottom edges, while "br" fails because 'b' is no horizontal letter.
    return value.size() == 2 && readEdge(value[0], "lcr", element.anchorX) && readEdge(value[1], "tmb", element.anchorY);
}

bool readAlign(ElementDefinition& element, std::string_view value)
{
    if (value == "left")
        element.align = Edge::Start;
    else if (value == "center")
        element.align = Edge::Centre;
    else if (value == "right")
        element.align = Edge::End;
    else
        return false;
    return true;
}

// auto, clock or a count of decimals 0..6
bool readFormat(ElementDefinition& element, std::string_view value)
{
    NumberFormat& format = element.format;
    if (value == "auto") {
        // A fresh NumberFormat also puts the decimals back to their default, undoing an earlier
        // format= on the same line.
        format = NumberFormat();
        return true;
    }
    if (value == "clock") {
        format.style = NumberFormat::Style::Clock;
        return true;
    }
    // What is neither word must be a count, so "3" means three fixed decimals, and an unknown word
    // fails in readBounded().
    format.style = NumberFormat::Style::Fixed;
    return readBounded(value, 0, ElementReader::MAX_DECIMALS, format.decimals);
}

// <variable>, <variable>=<value>[|<value>]... or <variable>!=<value>[|<value>]...
bool readShow(ElementDefinition& element, std::string_view value)
{
    // The first '=' splits name from values, which leaves the '!' of "!=" at the end of the name.
    // So "state!=1|2" gives the name "state", the negated flag and the values "1" and "2".
    const std::size_t equals = value.find('=');
    std::string_view name = value.substr(0, equals);
    if (equals != std::string_view::npos && name.ends_with('!')) {
        element.showNegated = true;
        name.remove_suffix(1);
    }
    element.showVariable = std::string(name);
    // Without an '=' the value list stays empty, which selects the plain test for neither "" nor
    // "0". "state=" differs: it adds one empty value, so the element shows while the variable is
    // empty.
    if (equals != std::string_view::npos) {
        std::string_view values = value.substr(equals + 1);
        while (element.showValues.size() < ElementReader::MAX_COLUMNS) {
            const std::size_t bar = values.find('|');
            element.showValues.push_back(utf8ToUtf16(std::string(values.substr(0, bar))));
            if (bar == std::string_view::npos)
                break;
            values.remove_prefix(bar + 1);
        }
    }
    return !element.showVariable.empty();
}

// Name and argument come from separate options, and each reader touches its own half of the
// command, so the two may stand in either order.
bool readCommandOption(CommandDefinition& command, std::string_view value)
{
    command.command = std::string(value);
    return !value.empty();
}

bool readArgumentOption(CommandDefinition& command, std::string_view value)
{
    command.argument = std::string(value);
    return !value.empty();
}

// <variable>[=<value>], 1 unless given
bool readSets(ElementDefinition& element, std::string_view value)
{
    const std::size_t equals = value.find('=');
    element.setsVariable = std::string(value.substr(0, equals));
    // "page" stores "1", "page=2" stores "2", and "page=" stores an empty value, because only a
    // missing '=' brings in the default.
    element.setsValue = equals == std::string_view::npos ? u"1" : utf8ToUtf16(std::string(value.substr(equals + 1)));
    return !element.setsVariable.empty();
}

bool readKeys(ElementDefinition& element, std::string_view value)
{
    return readList(value, element.pressKeys,
                    [](std::string_view item, std::int32_t& code) { return readBounded(item, 0, 255, code); });
}

bool readMaximum(ElementDefinition& element, std::string_view value)
{
    // A leading '$' names a variable, and maximum then keeps its earlier value; without it the
    // text must be a number.
    if (value.starts_with('$')) {
        element.maximumVariable = std::string(value.substr(1));
        return !element.maximumVariable.empty();
    }
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    // from_chars also reads "inf" and "nan", so finiteness needs its own test. Zero and negative
    // values are refused, as a bar's full value has to be above 0.
    if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(parsed) || parsed <= 0.0)
        return false;
    element.maximum = parsed;
    return true;
}

// <argument or #>[+<n>][,...]
bool readArgumentColumns(ElementDefinition& element, std::string_view value)
{
    // The text is split first and each item taken apart afterwards; the items are views into value
    // and hold no text of their own. For example "0,1+1,#" gives the columns 0, 1 and
    // ROW_NUMBER_COLUMN with the additions 0, 1 and 0.
    std::vector<std::string_view> items;
    if (!readList(value, items, [](std::string_view item, std::string_view& out) {
            out = item;
            return true;
        }))
        return false;
    for (std::string_view item : items) {
        const std::size_t plus = item.find('+');
        std::int32_t add = 0;
        // The number after the '+' may be negative, so "2+-1" takes one off argument 2.
        if (plus != std::string_view::npos && !readBounded(item.substr(plus + 1), -1000, 1000, add))
            return false;
        item = item.substr(0, plus);
        // Starting from the row number column lets "#" skip the parse; other text has to replace
        // it with an argument from 0 to 31.
        std::uint32_t column = ROW_NUMBER_COLUMN;
        if (item != "#" && !readBounded(item, 0, 31, column))
            return false;
        // Both vectors grow together, so the same index in each belongs to one item.
        element.commandColumns.push_back(column);
        element.commandAdds.push_back(add);
    }
    return true;
}

struct ElementOption {
    std::string_view key;
    OptionRead read;
};

// Every element reads every key; they are grouped by the elements they mean something to. parent= is
// read apart, since it looks at the elements declared before.
using Element = ElementDefinition;
// readOption() takes the first row whose key matches, so keys must be unique. The lambdas capture
// nothing, which lets them convert to OptionRead and stand in a constexpr table.
constexpr ElementOption ELEMENT_OPTIONS[] = {
    // Any element: where it sits, how it looks, what it shows and when, what the pointer on it sends.
    {"anchor", readAnchor},
    {"color", readColorOption<&Element::color>},
    {"ink", readColorOption<&Element::ink>},
    {"text", readNameOption<&Element::text>},
    {"var", readNameOption<&Element::variable>},
    {"font", readNameOption<&Element::font>},
    {"size", readBoundedOption<&Element::fontSize, ElementReader::MIN_FONT_SIZE, ElementReader::MAX_FONT_SIZE>},
    {"align", readAlign},
    {"format", readFormat},
    {"show", readShow},
    {"hold", readBoundedOption<&Element::holdFrames, 1, ElementReader::MAX_HOLD_FRAMES>},
    {"hover", [](Element& element, std::string_view value) { return readCommandOption(element.hoverCommand, value); }},
    {"hoverarg", [](Element& element, std::string_view value) { return readArgumentOption(element.hoverCommand, value); }},
    {"leave", [](Element& element, std::string_view value) { return readCommandOption(element.leaveCommand, value); }},
    // A button (sets= also a list).
    {"send", [](Element& element, std::string_view value) { return readCommandOption(element.command, value); }},
    {"arg", [](Element& element, std::string_view value) { return readArgumentOption(element.command, value); }},
    {"argvar", readNameOption<&Element::argumentVariable>},
    {"sets", readSets},
    {"resets", readNameOption<&Element::resetsField>},
    {"keys", readKeys},
    // A bar.
    {"max", readMaximum},
    // A list.
    {"row", readBoundedOption<&Element::rowHeight, 4, 512>},
    {"rows", readBoundedOption<&Element::maxRows, 1, ElementReader::MAX_LIST_ROWS>},
    {"tail", readFlagOption<&Element::tail>},
    {"wrap", readFlagOption<&Element::wraps>},
    {"shade", readFlagOption<&Element::shaded>},
    {"cols", readColumnsOption<ListColumn::Look::Text>},
    {"bars", readColumnsOption<ListColumn::Look::SignalBars>},
    {"meters", readColumnsOption<ListColumn::Look::Meter>},
    {"marks", readColumnsOption<ListColumn::Look::Mark>},
    {"argcols", readArgumentColumns},
    {"mark", readNameOption<&Element::markText>},
    {"marked", readNameOption<&Element::markedVariable>},
    // A panel.
    {"closeup", readFlagOption<&Element::closesUp>},
    // A label.
    {"count", readNameOption<&Element::countList>},
    // A field.
    {"length", readBoundedOption<&Element::maxLength, 1, ElementReader::MAX_FIELD_LENGTH>},
    {"clear", readBoundedOption<&Element::clearKey, 0, 255>},
    {"default", readNameOption<&Element::defaultText>},
    {"submit", readNameOption<&Element::submitButton>},
};

// Just the elements already declared are searched, so an element can name neither itself nor a
// later one. A parent's index is thus lower than its child's, and the chain of parents cannot form
// a loop.
bool readParent(ElementDefinition& element, std::string_view value, const std::vector<ElementDefinition>& elements,
                std::string& reason)
{
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].id == value) {
            element.parent = static_cast<std::int32_t>(i);
            return true;
        }
    }
    reason = "parent " + std::string(value) + " is not declared before";
    return false;
}

// One <key>=<value>; false with the reason when the key is not known or the parent not declared,
// without one for a bad value.
bool readOption(std::string_view key, std::string_view value, const std::vector<ElementDefinition>& elements,
                ElementDefinition& element, std::string& reason)
{
    if (key == "parent")
        return readParent(element, value, elements, reason);
    // The reader's result is passed on with reason untouched; read() depends on this to tell a bad
    // value from an unknown key.
    for (const ElementOption& option : ELEMENT_OPTIONS) {
        if (option.key == key)
            return option.read(element, value);
    }
    reason = "unknown key " + std::string(key);
    return false;
}

struct Box {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// The element's top-left corner on the movie, and its nesting depth.
Box absoluteCorner(const ElementDefinition& element, const std::vector<ElementDefinition>& elements,
                   std::uint32_t& depth)
{
    // Offsets add up along the chain in 64 bits: an element at 10, 20 in a parent at 100, 50 has
    // its corner at 110, 70 and a depth of 1. Anchors play no part here.
    Box corner{element.x, element.y};
    depth = 0;
    // The walk ends at -1, the mark of an element placed on the movie itself, whose depth is 0.
    for (std::int32_t parent = element.parent; parent >= 0; parent = elements[static_cast<std::size_t>(parent)].parent) {
        corner.x += elements[static_cast<std::size_t>(parent)].x;
        corner.y += elements[static_cast<std::size_t>(parent)].y;
        ++depth;
    }
    return corner;
}

// The palette an element starts with; color= and ink= override it.
void applyKindLook(ElementDefinition& element)
{
    element.ink = 0xFFF0F4F8;
    switch (element.kind) {
    case ElementKind::Panel: element.color = 0xD0141E2C; break;
    // An alpha of 0 makes the label's fill fully transparent, unlike the other kinds, which start
    // with a visible one.
    case ElementKind::Label: element.color = 0; break;
    case ElementKind::Button:
        element.color = 0xFF24466E;
        element.align = Edge::Centre;
        break;
    case ElementKind::Bar: element.color = 0xFF3FA7E0; break;
    case ElementKind::List: element.color = 0xFF5BD45B; break;
    case ElementKind::Field: element.color = 0xFF5A6E88; break;
    }
}

} // namespace

// The match is exact, including case; an empty optional tells the caller that the word names no
// element kind.
std::optional<ElementKind> ElementReader::kindOf(std::string_view keyword)
{
    if (keyword == "panel")
        return ElementKind::Panel;
    if (keyword == "label")
        return ElementKind::Label;
    if (keyword == "button")
        return ElementKind::Button;
    if (keyword == "bar")
        return ElementKind::Bar;
    if (keyword == "list")
        return ElementKind::List;
    if (keyword == "field")
        return ElementKind::Field;
    return std::nullopt;
}

// The caller must pass an empty reason, since a bad value is recognised by the reason still being
// empty. The elements vector is only read; adding the finished element to it is up to the caller.
bool ElementReader::read(ElementKind kind, std::string_view line, const std::vector<ElementDefinition>& elements,
                         std::int32_t movieWidth, std::int32_t movieHeight, ElementDefinition& element,
                         std::string& reason)
{
    if (elements.size() >= MAX_ELEMENTS) {
        reason = "too many elements";
        return false;
    }
    // A full reset matters because several readers append to vectors, and rows from an element
    // read earlier would otherwise stay in. The look has to come before the options, or it would
    // overwrite their colours.
    element = ElementDefinition();
    element.kind = kind;
    applyKindLook(element);
    element.id = std::string(takeWord(line));
    if (!isName(element.id)) {
        reason = "an element needs an id";
        return false;
    }
    // Ids must be unique, as parent= finds an element by its id and stops at the first match.
    for (const ElementDefinition& other : elements) {
        if (other.id == element.id) {
            reason = "element " + element.id + " is declared twice";
            return false;
        }
    }
    constexpr std::int64_t LIMIT = 8192;
    // The || operators run from left to right, so the words are taken in the order x, y, width,
    // height. Position may be negative, size may not.
    if (!readBounded(takeWord(line), -LIMIT, LIMIT, element.x) || !readBounded(takeWord(line), -LIMIT, LIMIT, element.y) ||
        !readBounded(takeWord(line), 0, LIMIT, element.width) || !readBounded(takeWord(line), 0, LIMIT, element.height)) {
        reason = "an element needs x, y, width and height within -8192..8192";
        return false;
    }
    while (!line.empty()) {
        const std::string_view option = takeWord(line);
        // Splitting at the first '=' leaves later ones in the value, which show= and sets= need:
        // "show=state=1" has the key "show" and the value "state=1".
        const std::size_t equals = option.find('=');
        if (equals == std::string_view::npos) {
            reason = "option " + std::string(option) + " is not <key>=<value>";
            return false;
        }
        if (!readOption(option.substr(0, equals), option.substr(equals + 1), elements, element, reason)) {
            // An unknown key or parent has already given its own reason, which must not be
            // overwritten here.
            if (reason.empty())
                reason = "bad value in " + std::string(option);
            return false;
        }
    }
    std::uint32_t depth = 0;
    const Box corner = absoluteCorner(element, elements, depth);
    // Checked after the loop because hold= may stand before show=. The hold counts frames from
    // when a variable was set, so a list's row count ("#<list>") does not serve.
    if (element.holdFrames > 0 && (element.showVariable.empty() || element.showVariable.starts_with('#'))) {
        reason = "element " + element.id + " holds without a show variable";
        return false;
    }
    // The depth counts the parents above the element, so at most MAX_DEPTH - 1 of them are
    // allowed.
    if (depth >= MAX_DEPTH) {
        reason = "elements nest deeper than " + std::to_string(MAX_DEPTH);
        return false;
    }
    // Overlapping the movie in part is enough. At x = -50, a width of 50 ends exactly at 0 and is
    // refused, while 51 still reaches in; a corner at movieWidth is already outside.
    if (corner.x >= movieWidth || corner.y >= movieHeight || corner.x + element.width <= 0 ||
        corner.y + element.height <= 0) {
        reason = "element " + element.id + " lies outside the movie";
        return false;
    }
    return true;
}

} // namespace platform::gui
