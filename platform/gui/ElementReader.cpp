#include "platform/gui/ElementReader.h"
#include "platform/gui/Words.h"

#include "platform/gui/Utf.h"

#include <charconv>
#include <cmath>

namespace platform::gui {

namespace {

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
    value = static_cast<Integer>(parsed);
    return true;
}

// RRGGBB (opaque) or RRGGBBAA, to ARGB.
bool readColor(std::string_view text, std::uint32_t& color)
{
    if (text.size() != 6 && text.size() != 8)
        return false;
    std::uint32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed, 16);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    color = text.size() == 6 ? 0xFF000000u | parsed : (parsed >> 8) | (parsed & 0xFFu) << 24;
    return true;
}

bool readEdge(char letter, std::string_view letters, Edge& edge)
{
    const std::size_t at = letters.find(letter);
    if (at == std::string_view::npos)
        return false;
    edge = static_cast<Edge>(at);
    return true;
}

// "<argument>@<offset>"
bool readColumn(std::string_view text, ListColumn::Look look, ListColumn& column)
{
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos)
        return false;
    column.look = look;
    return readBounded(text.substr(0, at), 0, 31, column.argument) &&
           readBounded(text.substr(at + 1), 0, 8192, column.offset);
}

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

bool isName(std::string_view text) { return !text.empty() && text.find('=') == std::string_view::npos; }

class OptionReader {
public:
    OptionReader(ElementDefinition& element, const std::vector<ElementDefinition>& elements)
        : m_element(element), m_elements(elements)
    {
    }

    bool read(std::string_view key, std::string_view value, std::string& reason)
    {
        ElementDefinition& e = m_element;
        if (key == "parent")
            return readParent(value, reason);
        if (key == "anchor")
            return value.size() == 2 && readEdge(value[0], "lcr", e.anchorX) && readEdge(value[1], "tmb", e.anchorY);
        if (key == "color")
            return readColor(value, e.color);
        if (key == "ink")
            return readColor(value, e.ink);
        if (key == "text")
            return assignName(value, e.text);
        if (key == "var")
            return assignName(value, e.variable);
        if (key == "font")
            return assignName(value, e.font);
        if (key == "size")
            return readBounded(value, ElementReader::MIN_FONT_SIZE, ElementReader::MAX_FONT_SIZE, e.fontSize);
        if (key == "align")
            return readAlign(value);
        if (key == "format")
            return readFormat(value);
        if (key == "send")
            return assignName(value, e.command.command);
        if (key == "arg") {
            e.command.argument = std::string(value);
            return !value.empty();
        }
        if (key == "max")
            return readMaximum(value);
        if (key == "row")
            return readBounded(value, 4, 512, e.rowHeight);
        if (key == "rows")
            return readBounded(value, 1, ElementReader::MAX_LIST_ROWS, e.maxRows);
        if (key == "tail")
            return readFlag(value, e.tail);
        if (key == "shade")
            return readFlag(value, e.shaded);
        if (key == "closeup")
            return readFlag(value, e.closesUp);
        if (key == "cols" || key == "bars" || key == "meters" || key == "marks") {
            const ListColumn::Look look = key == "cols"     ? ListColumn::Look::Text
                                          : key == "bars"   ? ListColumn::Look::SignalBars
                                          : key == "meters" ? ListColumn::Look::Meter
                                                            : ListColumn::Look::Mark;
            return readList(value, e.columns,
                            [look](std::string_view item, ListColumn& column) { return readColumn(item, look, column); });
        }
        if (key == "argcols") {
            std::vector<std::string_view> items;
            if (!readList(value, items, [](std::string_view item, std::string_view& out) {
                    out = item;
                    return true;
                }))
                return false;
            for (std::string_view item : items) {
                const std::size_t plus = item.find('+');
                std::int32_t add = 0;
                if (plus != std::string_view::npos && !readBounded(item.substr(plus + 1), -1000, 1000, add))
                    return false;
                item = item.substr(0, plus);
                std::uint32_t column = ROW_NUMBER_COLUMN;
                if (item != "#" && !readBounded(item, 0, 31, column))
                    return false;
                e.commandColumns.push_back(column);
                e.commandAdds.push_back(add);
            }
            return true;
        }
        if (key == "mark")
            return assignName(value, e.markText);
        if (key == "marked")
            return assignName(value, e.markedVariable);
        if (key == "hover")
            return assignName(value, e.hoverCommand.command);
        if (key == "hoverarg") {
            e.hoverCommand.argument = std::string(value);
            return !value.empty();
        }
        if (key == "leave")
            return assignName(value, e.leaveCommand.command);
        if (key == "argvar")
            return assignName(value, e.argumentVariable);
        if (key == "sets") {
            const std::size_t equals = value.find('=');
            e.setsVariable = std::string(value.substr(0, equals));
            e.setsValue = equals == std::string_view::npos ? u"1" : utf8ToUtf16(std::string(value.substr(equals + 1)));
            return !e.setsVariable.empty();
        }
        if (key == "length")
            return readBounded(value, 1, ElementReader::MAX_FIELD_LENGTH, e.maxLength);
        if (key == "show")
            return readShow(value);
        if (key == "hold")
            return readBounded(value, 1, ElementReader::MAX_HOLD_FRAMES, e.holdFrames);
        if (key == "count")
            return assignName(value, e.countList);
        if (key == "clear")
            return readBounded(value, 0, 255, e.clearKey);
        if (key == "default")
            return assignName(value, e.defaultText);
        if (key == "submit")
            return assignName(value, e.submitButton);
        if (key == "resets")
            return assignName(value, e.resetsField);
        if (key == "keys")
            return readList(value, e.pressKeys,
                            [](std::string_view item, std::int32_t& code) { return readBounded(item, 0, 255, code); });
        reason = "unknown key " + std::string(key);
        return false;
    }

private:
    static bool assignName(std::string_view value, std::string& name)
    {
        name = std::string(value);
        return !value.empty();
    }

    static bool readFlag(std::string_view value, bool& flag)
    {
        flag = value == "1";
        return value == "0" || value == "1";
    }

    bool readParent(std::string_view value, std::string& reason)
    {
        for (std::size_t i = 0; i < m_elements.size(); ++i) {
            if (m_elements[i].id == value) {
                m_element.parent = static_cast<std::int32_t>(i);
                return true;
            }
        }
        reason = "parent " + std::string(value) + " is not declared before";
        return false;
    }

    bool readAlign(std::string_view value)
    {
        if (value == "left")
            m_element.align = Edge::Start;
        else if (value == "center")
            m_element.align = Edge::Centre;
        else if (value == "right")
            m_element.align = Edge::End;
        else
            return false;
        return true;
    }

    // auto, clock or a count of decimals 0..6
    bool readFormat(std::string_view value)
    {
        NumberFormat& format = m_element.format;
        if (value == "auto") {
            format = NumberFormat();
            return true;
        }
        if (value == "clock") {
            format.style = NumberFormat::Style::Clock;
            return true;
        }
        format.style = NumberFormat::Style::Fixed;
        return readBounded(value, 0, ElementReader::MAX_DECIMALS, format.decimals);
    }

    bool readMaximum(std::string_view value)
    {
        double parsed = 0.0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
        if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(parsed) || parsed <= 0.0)
            return false;
        m_element.maximum = parsed;
        return true;
    }

    // <variable>, <variable>=<value>[|<value>]... or <variable>!=<value>[|<value>]...
    bool readShow(std::string_view value)
    {
        const std::size_t equals = value.find('=');
        std::string_view name = value.substr(0, equals);
        if (equals != std::string_view::npos && name.ends_with('!')) {
            m_element.showNegated = true;
            name.remove_suffix(1);
        }
        m_element.showVariable = std::string(name);
        if (equals != std::string_view::npos) {
            std::string_view values = value.substr(equals + 1);
            while (m_element.showValues.size() < ElementReader::MAX_COLUMNS) {
                const std::size_t bar = values.find('|');
                m_element.showValues.push_back(utf8ToUtf16(std::string(values.substr(0, bar))));
                if (bar == std::string_view::npos)
                    break;
                values.remove_prefix(bar + 1);
            }
        }
        return !m_element.showVariable.empty();
    }

    ElementDefinition& m_element;
    const std::vector<ElementDefinition>& m_elements;
};

struct Box {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// The element's top-left corner on the movie, and its nesting depth.
Box absoluteCorner(const ElementDefinition& element, const std::vector<ElementDefinition>& elements,
                   std::uint32_t& depth)
{
    Box corner{element.x, element.y};
    depth = 0;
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

bool ElementReader::read(ElementKind kind, std::string_view line, const std::vector<ElementDefinition>& elements,
                         std::int32_t movieWidth, std::int32_t movieHeight, ElementDefinition& element,
                         std::string& reason)
{
    if (elements.size() >= MAX_ELEMENTS) {
        reason = "too many elements";
        return false;
    }
    element = ElementDefinition();
    element.kind = kind;
    applyKindLook(element);
    element.id = std::string(takeWord(line));
    if (!isName(element.id)) {
        reason = "an element needs an id";
        return false;
    }
    for (const ElementDefinition& other : elements) {
        if (other.id == element.id) {
            reason = "element " + element.id + " is declared twice";
            return false;
        }
    }
    constexpr std::int64_t LIMIT = 8192;
    if (!readBounded(takeWord(line), -LIMIT, LIMIT, element.x) || !readBounded(takeWord(line), -LIMIT, LIMIT, element.y) ||
        !readBounded(takeWord(line), 0, LIMIT, element.width) || !readBounded(takeWord(line), 0, LIMIT, element.height)) {
        reason = "an element needs x, y, width and height within -8192..8192";
        return false;
    }
    OptionReader options(element, elements);
    while (!line.empty()) {
        const std::string_view option = takeWord(line);
        const std::size_t equals = option.find('=');
        if (equals == std::string_view::npos) {
            reason = "option " + std::string(option) + " is not <key>=<value>";
            return false;
        }
        if (!options.read(option.substr(0, equals), option.substr(equals + 1), reason)) {
            if (reason.empty())
                reason = "bad value in " + std::string(option);
            return false;
        }
    }
    std::uint32_t depth = 0;
    const Box corner = absoluteCorner(element, elements, depth);
    if (element.holdFrames > 0 && (element.showVariable.empty() || element.showVariable.starts_with('#'))) {
        reason = "element " + element.id + " holds without a show variable";
        return false;
    }
    if (depth >= MAX_DEPTH) {
        reason = "elements nest deeper than " + std::to_string(MAX_DEPTH);
        return false;
    }
    if (corner.x >= movieWidth || corner.y >= movieHeight || corner.x + element.width <= 0 ||
        corner.y + element.height <= 0) {
        reason = "element " + element.id + " lies outside the movie";
        return false;
    }
    return true;
}

} // namespace platform::gui
