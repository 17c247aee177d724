/*
 * Turns the bytes of a movie file into a MovieData, or into a false result with an error text.
 * parse bounds the file size, has readHeader take the text header, inflates the body if the header
 * calls it zlib, and gives the body text to BodyReader. BodyReader reads line by line and stores
 * plain declarations at once, but holds lines that add to a method in pending lists, because the
 * method may be declared further down. After the last line it resolves those lists and then checks
 * what the elements refer to. The header must come first, since its version, size and frame count
 * decide which body lines are accepted. The caller's data is replaced once everything has passed.
 */
#include "platform/gui/MovieParser.h"
#include "platform/gui/Words.h"

#include "platform/gui/ElementReader.h"
#include "platform/gui/Utf.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string_view>

namespace platform::gui {

namespace {

// The blank at the end belongs to the signature, so the version number starts right behind it: in
// "QVMOVIE 2" the number is read from index 8.
const std::string_view SIGNATURE = "QVMOVIE ";

// The whole text must be one decimal number within minimum and maximum, both included. from_chars
// skips no blanks and takes no plus sign, so "12 " and "+12" are refused, as is an empty text.
// value keeps what it held when the result is false.
bool readInt(std::string_view text, std::int32_t minimum, std::int32_t maximum, std::int32_t& value)
{
    std::int32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Comparing end with the end of the text is what refuses a number with something behind it:
    // "30x" parses as 30 but stops one character early.
    if (error != std::errc() || end != text.data() + text.size() || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

// Same contract as readInt for a frame rate above 0 and up to MAX_FRAME_RATE; value is left alone
// on failure.
bool readRate(std::string_view text, float& value)
{
    float parsed = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars also accepts "inf" and "nan". A NaN compares false with everything, so it would
    // pass both range tests; isfinite is what stops it.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed) || parsed <= 0.0f ||
        parsed > MovieParser::MAX_FRAME_RATE)
        return false;
    value = parsed;
    return true;
}

// Moves line to the next line of text, without its line break; false at the end.
bool nextLine(std::string_view& text, std::string_view& line)
{
    if (text.empty())
        return false;
    // Without a line break, end is npos: substr then yields all that is left and text becomes
    // empty, so a last line without a break is still returned. A break at the very end adds no
    // empty line after it: "a\n" gives just "a".
    const std::size_t end = text.find('\n');
    line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Drops the carriage return of a CRLF line break, which would otherwise end up in the last
    // word or number of the line.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return true;
}

// Inflates a zlib stream that must yield exactly size bytes; a shorter, longer or damaged stream
// gives false. body has its full length from the start because inflate writes straight into it, so
// its content means nothing after a false result.
bool inflateBody(std::string_view compressed, std::size_t size, std::string& body)
{
    body.assign(size, '\0');
    // The zeroed structure is required: inflateInit reads the allocator fields, where null selects
    // zlib's own allocator, and next_in.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    // zlib's next_in may be declared without const, hence the const_cast; inflate reads the input
    // and does not write to it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    // One byte of room beyond the stated size shows a stream that inflates past it.
    std::string spare(1, '\0');
    stream.next_out = reinterpret_cast<Bytef*>(body.data());
    // size came through readInt as a std::int32_t that is not negative, so this cast keeps its
    // value.
    stream.avail_out = static_cast<uInt>(size);
    int result = inflate(&stream, Z_FINISH);
    // A full output buffer with Z_BUF_ERROR means the stream has not ended yet. The second call
    // has one spare byte to write: if the stream had more data, total_out becomes size + 1 and the
    // test below fails.
    if (result == Z_BUF_ERROR && stream.avail_out == 0) {
        stream.next_out = reinterpret_cast<Bytef*>(spare.data());
        stream.avail_out = 1;
        result = inflate(&stream, Z_FINISH);
    }
    // Both halves are needed. The end of the stream alone would accept a body shorter than stated,
    // and the byte count alone would accept a stream cut off before its end and checksum.
    // total_out is read before inflateEnd gives up the stream's state.
    const bool complete = result == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    return complete;
}

// Reads the body into a MovieData in two passes: first each line by itself, then the references
// between them. It serves for one body, because the second pass moves the pending lists' contents
// into the methods.
class BodyReader {
public:
    explicit BodyReader(MovieData& data) : m_data(data) {}

    // Returns false at the first bad line or reference, with error set; m_data may then be partly
    // filled, which is why parse hands over a local MovieData and drops it on failure.
    bool read(std::string_view body, std::string& error)
    {
        std::string_view line;
        std::size_t number = 0;
        while (nextLine(body, line)) {
            // Counted before blank lines and comments are skipped, so the number in an error is
            // the line's place in the body, starting at 1. These skipped lines do not count
            // towards MAX_ENTRIES.
            ++number;
            if (line.empty() || line.front() == '#')
                continue;
            if (++m_entries > MovieParser::MAX_ENTRIES) {
                error = "too many entries";
                return false;
            }
            std::string reason;
            if (!readLine(line, number, reason)) {
                error = "bad body line " + std::to_string(number) + (reason.empty() ? "" : ": " + reason);
                return false;
            }
        }
        // Runs after the last line, so a reference may stand above the declaration it names.
        return checkReferences(error) && checkElements(error);
    }

private:
    // A body line by its keyword, with the version that brought it in; the elements' lines are found by
    // their kind instead (ElementReader::kindOf).
    struct BodyLine {
        std::string_view keyword;
        std::int32_t since = 1;
        bool (BodyReader::*read)(std::string_view line) = nullptr;
    };
    // Declared without a bound and defined below the class. readLine loops over the table and
    // needs its length, so its body has to stay below that definition.
    static const BodyLine BODY_LINES[];

    // The line's keyword picks its reader; an element's line is read with what it may refer to.
    bool readLine(std::string_view line, std::size_t lineNumber, std::string& reason);

    // ElementReader::read is given the elements read so far and the movie's size from the header,
    // so the order of element lines can matter to it.
    bool readElement(ElementKind kind, std::string_view line, std::size_t lineNumber, std::string& reason)
    {
        ElementDefinition element;
        if (!ElementReader::read(kind, line, m_data.elements, m_data.width, m_data.height, element, reason))
            return false;
        m_data.elements.push_back(std::move(element));
        // Keeps one line number per element at the same index, which checkElements uses for its
        // errors. Push to both vectors or to neither.
        m_elementLines.push_back(lineNumber);
        return true;
    }

    // var <name> <first value>
    bool readVariable(std::string_view line)
    {
        // Declaring a name again replaces its first value. The value is the rest of the line, so
        // it may hold blanks or be empty.
        return readNamed(line, [this](std::string name, std::string_view rest) {
            m_data.variables[std::move(name)] = utf8ToUtf16(std::string(rest));
            return true;
        });
    }

    // text <name> <text>
    bool readText(std::string_view line)
    {
        return readNamed(line, [this](std::string name, std::string_view rest) {
            // Unlike variables, a repeated text name is not replaced: both entries stay in the
            // list, in line order.
            m_data.texts.emplace_back(std::move(name), utf8ToUtf16(std::string(rest)));
            return true;
        });
    }

    // method <name> nothing | value <text> | variable <variable>
    bool readMethodLine(std::string_view line)
    {
        return readNamed(line, [this](const std::string& name, std::string_view rest) { return readMethod(name, rest); });
    }

    // set <method> <variable>
    bool readSet(std::string_view line)
    {
        return readNamed(line, [this](std::string name, std::string_view rest) {
            // The variable must be a single word, so a blank anywhere in the rest refuses the
            // line. Whether method and variable exist is settled later in checkReferences.
            if (rest.empty() || rest.find(' ') != std::string_view::npos)
                return false;
            m_sets.emplace_back(std::move(name), std::string(rest));
            return true;
        });
    }

    // send <method> <command> [<argument>]
    bool readSend(std::string_view line)
    {
        return readNamed(line, [this](std::string name, std::string_view rest) {
            CommandDefinition command;
            if (!readCommand(rest, command))
                return false;
            m_sends.emplace_back(std::move(name), std::move(command));
            return true;
        });
    }

    // frame <number> <command> [<argument>]
    bool readFrame(std::string_view line)
    {
        // The upper bound is the header's frame count, which is known by now because readHeader
        // insists on a frames line before the body. With 20 frames, "frame 20 ..." is accepted,
        // "frame 0 ..." and "frame 21 ..." are not.
        return readNumberedCommand(line, 1, m_data.frameCount, m_data.frameCommands);
    }

    // key <code> <command> [<argument>]
    bool readKey(std::string_view line) { return readNumberedCommand(line, 0, 255, m_data.keyCommands); }

    // Shared by the frame and key lines. The multimap lets several lines use the same number, and
    // it keeps their commands in line order.
    static bool readNumberedCommand(std::string_view line, std::int32_t minimum, std::int32_t maximum,
                                    std::multimap<std::int32_t, CommandDefinition>& commands)
    {
        std::int32_t code = 0;
        if (!readInt(takeWord(line), minimum, maximum, code))
            return false;
        CommandDefinition command;
        if (!readCommand(line, command))
            return false;
        commands.emplace(code, std::move(command));
        return true;
    }

    // font <name>: the rest of the line, blanks included
    bool readFont(std::string_view line)
    {
        if (line.empty())
            return false;
        m_data.fonts.emplace_back(line);
        return true;
    }

    // args <method> <variable or ->...
    bool readArguments(std::string_view line)
    {
        return readNamed(line, [this](std::string name, std::string_view rest) {
            std::vector<std::string> variables;
            // Takes up to 32 words. A 33rd leaves rest non-empty, so the test below refuses the
            // line instead of dropping arguments. A "-" is stored like a name and is exempt from
            // the declaration check later.
            while (!rest.empty() && variables.size() < 32)
                variables.emplace_back(takeWord(rest));
            if (!rest.empty() || variables.empty())
                return false;
            m_arguments.emplace_back(std::move(name), std::move(variables));
            return true;
        });
    }

    // keyed <method> <prefix>
    bool readKeyed(std::string_view line)
    {
        return readNamed(line, [this](std::string name, std::string_view rest) {
            // The prefix must be one word. It is not matched against the declared variables;
            // checkReferences looks up the method alone.
            if (rest.empty() || rest.find(' ') != std::string_view::npos)
                return false;
            m_keyed.emplace_back(std::move(name), std::string(rest));
            return true;
        });
    }

    // count <method> <variable> up|down
    bool readCount(std::string_view line)
    {
        return readNamed(line, [this](std::string name, std::string_view rest) {
            const std::string_view variable = takeWord(rest);
            // The string is a copy, so variable still views the line and can be tested after count
            // has been moved away.
            Count count{std::string(variable)};
            // "up" sets nothing and leaves the direction at the default of Count; any other word,
            // or none, refuses the line.
            if (rest == "down")
                count.direction = Count::Direction::Down;
            else if (rest != "up")
                return false;
            m_counts.emplace_back(std::move(name), std::move(count));
            // An empty variable is refused after the entry was stored. That does no harm, because
            // a refused line ends the whole parse and the pending list is never used.
            return !variable.empty();
        });
    }

    // clicksound <event path>
    bool readClickSound(std::string_view line)
    {
        if (line.empty() || line.find(' ') != std::string_view::npos)
            return false;
        m_data.clickSound = std::string(line);
        return true;
    }

    // settle <seconds>, once
    bool readSettle(std::string_view line)
    {
        // An accepted time is above 0, so a value above 0 doubles as the mark that a settle line
        // was already read. Allowing 0 as a time would break this test.
        if (m_data.settleSeconds > 0.0f) {
            m_lineReason = "a second settle line";
            return false;
        }
        float seconds = 0.0f;
        const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), seconds);
        if (error != std::errc() || end != line.data() + line.size() || !std::isfinite(seconds) || seconds <= 0.0f ||
            seconds > MovieParser::MAX_SETTLE_SECONDS) {
            // Gives its own reason because the line number alone would not tell the allowed range.
            m_lineReason = "settle \"" + std::string(line) + "\" is no time above 0 and at most " +
                           std::to_string(static_cast<int>(MovieParser::MAX_SETTLE_SECONDS)) + " seconds";
            return false;
        }
        m_data.settleSeconds = seconds;
        return true;
    }

    // assign <method> <variable> <value or $variable>
    bool readAssign(std::string_view line)
    {
        return readNamed(line, [this](std::string name, std::string_view rest) {
            const std::string_view variable = takeWord(rest);
            if (variable.empty())
                return false;
            // The value is the rest of the line, blanks included, and may be empty. A leading "$"
            // is stored as it stands; isAssignable checks the variable behind it.
            m_assignments.emplace_back(std::move(name), Assignment{std::string(variable), utf8ToUtf16(std::string(rest))});
            return true;
        });
    }

    // rows <method> <list> add|change|remove|clear [key=<n>], or rows <method> <list> pick <variable>
    bool readRows(std::string_view line)
    {
        // The words are views into the line and are taken in a fixed order: method, list, kind.
        // What is left in line afterwards is the options, or the variable for pick.
        const std::string_view method = takeWord(line);
        const std::string_view list = takeWord(line);
        const std::string_view kind = takeWord(line);
        RowAction action;
        action.list = std::string(list);
        if (kind == "add")
            action.kind = RowAction::Kind::Add;
        else if (kind == "change")
            action.kind = RowAction::Kind::Change;
        else if (kind == "remove")
            action.kind = RowAction::Kind::Remove;
        else if (kind == "clear")
            action.kind = RowAction::Kind::Clear;
        else if (kind == "pick")
            action.kind = RowAction::Kind::Pick;
        else
            return false;
        // pick takes exactly one more word. Since line must be empty afterwards, the option loop
        // below has nothing to do for it.
        if (action.kind == RowAction::Kind::Pick) {
            action.variable = std::string(takeWord(line));
            if (action.variable.empty() || !line.empty())
                return false;
        }
        // Options may come in any order, and a repeated one replaces the earlier value. The first
        // that readRowOption does not accept for this kind refuses the line.
        while (!line.empty()) {
            if (!readRowOption(takeWord(line), action))
                return false;
        }
        if (method.empty() || list.empty())
            return false;
        m_rows.emplace_back(std::string(method), std::move(action));
        return true;
    }

    // key=<n>: the leading cells that name a row, a few at most; at=<cell>: where a change's
    // arguments after the key go in the row; text=<text name>: the text an added row holds.
    static bool readRowOption(std::string_view text, RowAction& action)
    {
        constexpr std::string_view keyPrefix = "key=";
        constexpr std::string_view atPrefix = "at=";
        constexpr std::string_view textPrefix = "text=";
        if (action.kind == RowAction::Kind::Add && text.starts_with(textPrefix) && text.size() > textPrefix.size()) {
            action.text = std::string(text.substr(textPrefix.size()));
            return true;
        }
        constexpr std::int32_t maxKeyCells = 8;
        constexpr std::int32_t maxCell = 31;
        std::int32_t cells = 0;
        if (text.starts_with(keyPrefix) && readInt(text.substr(keyPrefix.size()), 1, maxKeyCells, cells)) {
            action.keyCells = static_cast<std::size_t>(cells);
            return true;
        }
        if (action.kind == RowAction::Kind::Change && text.starts_with(atPrefix) &&
            readInt(text.substr(atPrefix.size()), 1, maxCell, cells)) {
            action.firstCell = static_cast<std::size_t>(cells);
            return true;
        }
        return false;
    }

    // Common start of the lines that open with a name: cuts the name off, refuses an empty one,
    // and passes a copy of it with the rest of the line to handler, whose result becomes the
    // line's. handler is called before this returns, so capturing this in the lambdas is fine.
    template <typename Handler>
    static bool readNamed(std::string_view line, Handler handler)
    {
        const std::string_view name = takeWord(line);
        return !name.empty() && handler(std::string(name), line);
    }

    // click [left|right|middle] [<variable>=<value>] <command> [<argument>]
    bool readClick(std::string_view line)
    {
        ClickDefinition click;
        static constexpr std::string_view BUTTONS[] = {"left", "right", "middle"};
        // rest is a trial copy. line moves on when the word proves to be a button, so a line
        // without one still has its first word for the condition or the command.
        std::string_view rest = line;
        const std::string_view first = takeWord(rest);
        for (std::size_t button = 0; button < std::size(BUTTONS); ++button) {
            if (first == BUTTONS[button]) {
                // The number stored is the position in BUTTONS: left 0, right 1, middle 2.
                // Reordering the array changes the stored values. Without a button word, the
                // default of ClickDefinition stays.
                click.button = static_cast<std::int32_t>(button);
                line = rest;
                break;
            }
        }
        rest = line;
        const std::string_view condition = takeWord(rest);
        // A word with "=" in this place is taken as the condition, so a command whose own name
        // holds "=" cannot follow directly. "right mode=2 go x" gives button 1, variable "mode",
        // value "2", command "go" and argument "x". The split is at the first "=", so "a=b=c"
        // compares with "b=c"; "=2" has no variable and is refused.
        if (const std::size_t equals = condition.find('='); equals != std::string_view::npos) {
            if (equals == 0)
                return false;
            click.variable = std::string(condition.substr(0, equals));
            click.value = utf8ToUtf16(std::string(condition.substr(equals + 1)));
            line = rest;
        }
        if (!readCommand(line, click.command))
            return false;
        m_data.clickCommands.push_back(std::move(click));
        return true;
    }

    // Splits off the first word as the command and keeps the rest as one argument, blanks
    // included. A missing argument is stored as an empty string, a missing command is refused.
    static bool readCommand(std::string_view line, CommandDefinition& command)
    {
        const std::string_view name = takeWord(line);
        if (name.empty())
            return false;
        command.command = std::string(name);
        command.argument = std::string(line);
        return true;
    }

    // A value may be empty or hold blanks, a variable must be one word, and nothing must stand
    // alone. Whether the variable is declared is checked at the end of checkReferences.
    bool readMethod(const std::string& name, std::string_view rest)
    {
        MethodDefinition method;
        const std::string_view kind = takeWord(rest);
        if (kind == "nothing" && rest.empty()) {
            method.returns = MethodDefinition::Returns::Nothing;
        } else if (kind == "value") {
            method.returns = MethodDefinition::Returns::Text;
            method.value = utf8ToUtf16(std::string(rest));
        } else if (kind == "variable" && !rest.empty() && rest.find(' ') == std::string_view::npos) {
            method.returns = MethodDefinition::Returns::Variable;
            method.variable = std::string(rest);
        } else {
            return false;
        }
        // emplace does not replace an existing entry, and second is then false, so declaring a
        // method twice is an error.
        return m_data.methods.emplace(name, std::move(method)).second;
    }

    // Hands each pending line over to its method. Sends, assignments, counts and row actions are
    // appended and keep their line order within their kind; the order between kinds, such as a
    // send above an assign, is not kept. For set, args and keyed a method has one place, so the
    // last line wins.
    bool checkReferences(std::string& error)
    {
        for (auto& [method, variable] : m_sets) {
            const auto found = m_data.methods.find(method);
            if (found == m_data.methods.end() || m_data.variables.count(variable) == 0) {
                error = "set names an undeclared method or variable";
                return false;
            }
            found->second.setsVariable = variable;
        }
        for (auto& [method, command] : m_sends) {
            const auto found = m_data.methods.find(method);
            if (found == m_data.methods.end()) {
                error = "send names an undeclared method";
                return false;
            }
            found->second.sends.push_back(std::move(command));
        }
        for (auto& [method, variables] : m_arguments) {
            const auto found = m_data.methods.find(method);
            // The variables are checked before the method, so a line wrong in both ways is
            // reported for its variable.
            for (const std::string& variable : variables) {
                if (variable != "-" && m_data.variables.count(variable) == 0) {
                    error = "args of " + method;
                    error.append(" names the undeclared variable ").append(variable);
                    return false;
                }
            }
            if (found == m_data.methods.end()) {
                error = "args names the undeclared method " + method;
                return false;
            }
            // Moving empties the pending entry, which is why these loops run over references that
            // are not const and can run just once.
            found->second.argumentVariables = std::move(variables);
        }
        for (auto& [method, assignment] : m_assignments) {
            const auto found = m_data.methods.find(method);
            if (found == m_data.methods.end() || !isAssignable(assignment)) {
                error = "assign names an undeclared method or variable: " + method + " " + assignment.variable;
                return false;
            }
            found->second.assignments.push_back(std::move(assignment));
        }
        for (auto& [method, count] : m_counts) {
            const auto found = m_data.methods.find(method);
            if (found == m_data.methods.end() || m_data.variables.count(count.variable) == 0) {
                error = "count names an undeclared method or variable: " + method + " " + count.variable;
                return false;
            }
            found->second.counts.push_back(std::move(count));
        }
        for (auto& [method, prefix] : m_keyed) {
            const auto found = m_data.methods.find(method);
            if (found == m_data.methods.end()) {
                error = "keyed names the undeclared method " + method;
                return false;
            }
            found->second.keyedPrefix = std::move(prefix);
        }
        if (!checkRowActions(error))
            return false;
        // Needs no pending list: the variable's name is already in the method, and it could not be
        // checked earlier because the var line may come later.
        for (const auto& [name, method] : m_data.methods) {
            if (method.returns == MethodDefinition::Returns::Variable && m_data.variables.count(method.variable) == 0) {
                error = "method " + name + " returns an undeclared variable";
                return false;
            }
        }
        return true;
    }

    // The rows lines: each names a declared method and list, and what it picks into or adds is declared.
    bool checkRowActions(std::string& error)
    {
        for (auto& [method, action] : m_rows) {
            const auto found = m_data.methods.find(method);
            if (found == m_data.methods.end() || !isList(action.list)) {
                error = "rows names an undeclared method or list: " + method + " " + action.list;
                return false;
            }
            if (action.kind == RowAction::Kind::Pick && m_data.variables.count(action.variable) == 0) {
                error = "rows " + method + " picks into the undeclared variable " + action.variable;
                return false;
            }
            // An added row's text is either a declared text or a name with numbered cells such as
            // "item{2}"; an empty one means the line had no text= option.
            if (!action.text.empty() && !hasText(action.text) && !rowTextNamed(action.text)) {
                error = "rows " + method + " adds the undeclared text " + action.text;
                return false;
            }
            found->second.rowActions.push_back(std::move(action));
        }
        return true;
    }

    bool isList(const std::string& id) const { return isKind(id, ElementKind::List); }

    // The first element with this id decides. If a later one shares the id but has another kind,
    // it is not looked at.
    bool isKind(const std::string& id, ElementKind kind) const
    {
        for (const ElementDefinition& element : m_data.elements) {
            if (element.id == id)
                return element.kind == kind;
        }
        return false;
    }

    // The variable it sets and, for a copy, the one it copies are declared.
    bool isAssignable(const Assignment& assignment) const
    {
        if (m_data.variables.count(assignment.variable) == 0)
            return false;
        // The "$" is dropped before the lookup: "$score" needs a variable "score". A value without
        // it is plain text and has nothing to check.
        return !assignment.value.starts_with(u'$') ||
               m_data.variables.count(utf16ToUtf8(assignment.value.substr(1))) != 0;
    }

    bool hasText(const std::string& name) const
    {
        for (const auto& [textName, text] : m_data.texts) {
            if (textName == name)
                return true;
        }
        return false;
    }

    // A text name may hold one "{variable}", which must be declared; a plain name must be a text.
    bool textKnown(const std::string& name) const
    {
        const std::size_t open = name.find('{');
        if (open == std::string::npos)
            return hasText(name);
        // For "rank{level}" open is 4 and close is 10, so substr(5, 5) yields "level", which must
        // be a variable. A second "{" behind the brace refuses the name. Only the variable is
        // checked here, not the texts its values would lead to.
        const std::size_t close = name.find('}', open);
        return close != std::string::npos && m_data.variables.count(name.substr(open + 1, close - open - 1)) != 0 &&
               name.find('{', close) == std::string::npos;
    }

    // A list's text name may instead hold "{n}" and "{n?}", cells of its rows by number, any number
    // of times; the texts they name are looked up row by row.
    static bool rowTextNamed(const std::string& name)
    {
        std::size_t from = 0;
        bool named = false;
        for (std::size_t open = name.find('{'); open != std::string::npos; open = name.find('{', from)) {
            const std::size_t close = name.find('}', open);
            if (close == std::string::npos)
                return false;
            std::string_view inside(name.data() + open + 1, close - open - 1);
            // The optional "?" is removed first, so "{10?}" leaves "10" and passes. What remains
            // must be one or two digits: "{}", "{?}", "{100}" and "{name}" are all refused.
            if (inside.ends_with('?'))
                inside.remove_suffix(1);
            if (inside.empty() || inside.size() > 2 ||
                !std::all_of(inside.begin(), inside.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return false;
            named = true;
            from = close + 1;
        }
        // A name without any braces gives false, so callers have to test for a plain declared text
        // separately, as both of them do.
        return named;
    }

    // Every "{variable}" in a button's argument must be declared.
    bool argumentVariablesKnown(const std::string& argument) const
    {
        // Any number of braces is allowed, and an argument without them passes. A "{" that is
        // never closed counts as undeclared.
        for (std::size_t open = argument.find('{'); open != std::string::npos; open = argument.find('{', open + 1)) {
            const std::size_t close = argument.find('}', open);
            if (close == std::string::npos || m_data.variables.count(argument.substr(open + 1, close - open - 1)) == 0)
                return false;
        }
        return true;
    }

    // Lets checkElements demand a declared mark text just for lists that have a column to show it
    // in.
    static bool hasMarkColumn(const ElementDefinition& element)
    {
        return std::any_of(element.columns.begin(), element.columns.end(),
                           [](const ListColumn& column) { return column.look == ListColumn::Look::Mark; });
    }

    // Checks each element against the complete set of variables, texts and elements, so it must
    // not run before the last line is read. It changes nothing, and stops at the first element
    // with a fault.
    bool checkElements(std::string& error) const
    {
        for (std::size_t i = 0; i < m_data.elements.size(); ++i) {
            const ElementDefinition& element = m_data.elements[i];
            // The chain records the first fault that applies, so the order of the tests decides
            // which message is given. A leading "#" in showVariable switches the lookup from
            // variables to lists: "#friends" needs a list with the id "friends". In setsValue, "#"
            // alone is reserved for lists, and a leading "$" names a variable that must be
            // declared.
            std::string fault;
            if (!element.text.empty() && !textKnown(element.text) &&
                !(element.kind == ElementKind::List && rowTextNamed(element.text)))
                fault = "the text " + element.text + " is not declared";
            else if (!element.variable.empty() && m_data.variables.count(element.variable) == 0)
                fault = "the variable " + element.variable + " is not declared";
            else if (!element.showVariable.empty() && !element.showVariable.starts_with('#') &&
                     m_data.variables.count(element.showVariable) == 0)
                fault = "the variable " + element.showVariable + " is not declared";
            else if (element.showVariable.starts_with('#') && !isList(element.showVariable.substr(1)))
                fault = "the list " + element.showVariable.substr(1) + " is not declared";
            else if (!element.countList.empty() && !isList(element.countList))
                fault = "the list " + element.countList + " is not declared";
            else if (element.kind == ElementKind::Field && element.variable.empty())
                fault = "a field needs var=";
            else if (!element.defaultText.empty() && (element.kind != ElementKind::Field || !hasText(element.defaultText)))
                fault = "the default text " + element.defaultText + " is not a declared text of a field";
            else if (!element.submitButton.empty() &&
                     (element.kind != ElementKind::Field || !isKind(element.submitButton, ElementKind::Button)))
                fault = "submit= on a field names a button, not " + element.submitButton;
            else if (element.kind == ElementKind::Button && !argumentVariablesKnown(element.command.argument))
                fault = "the argument " + element.command.argument + " names an undeclared variable";
            else if (element.kind == ElementKind::Bar && element.variable.empty())
                fault = "a bar needs var=";
            else if (!element.maximumVariable.empty() && m_data.variables.count(element.maximumVariable) == 0)
                fault = "the variable " + element.maximumVariable + " is not declared";
            else if (element.kind == ElementKind::Button && element.command.command.empty() &&
                     element.setsVariable.empty() && element.resetsField.empty())
                fault = "a button needs send=, sets= or resets=";
            else if (!element.resetsField.empty() &&
                     (element.kind != ElementKind::Button || !isKind(element.resetsField, ElementKind::Field)))
                fault = "resets= on a button names a field, not " + element.resetsField;
            else if (element.kind != ElementKind::Button && !element.pressKeys.empty())
                fault = "only a button takes keys=";
            else if (element.wraps && (element.kind != ElementKind::List || !element.command.command.empty() ||
                                       !element.markedVariable.empty() || element.columns.size() > 1 ||
                                       (element.columns.size() == 1 && element.columns[0].look != ListColumn::Look::Text)))
                fault = "wrap= is for a list read row by row: one text, no command and no marked row";
            else if (!element.markedVariable.empty() && m_data.variables.count(element.markedVariable) == 0)
                fault = "the variable " + element.markedVariable + " is not declared";
            else if (hasMarkColumn(element) && !hasText(element.markText))
                fault = "a list with marks= needs mark= naming a declared text";
            else if (element.setsValue == u"#" && element.kind != ElementKind::List)
                fault = "only a list sets a variable to its row's number";
            else if (!element.argumentVariable.empty() && m_data.variables.count(element.argumentVariable) == 0)
                fault = "the variable " + element.argumentVariable + " is not declared";
            else if (!element.setsVariable.empty() && m_data.variables.count(element.setsVariable) == 0)
                fault = "the variable " + element.setsVariable + " is not declared";
            else if (element.setsValue.starts_with(u'$') &&
                     m_data.variables.count(utf16ToUtf8(element.setsValue.substr(1))) == 0)
                fault = "the variable " + utf16ToUtf8(element.setsValue.substr(1)) + " is not declared";
            if (!fault.empty()) {
                error = "bad body line " + std::to_string(m_elementLines[i]) + ": " + fault;
                return false;
            }
        }
        return true;
    }

    // A reference, so the MovieData must outlive the reader. Its header values have to be filled
    // in before read is called.
    MovieData& m_data;
    // Why a body line's reader refused its line, where it says more than the line's number.
    std::string m_lineReason;
    // Lines that are neither blank nor comments, held against MAX_ENTRIES.
    std::size_t m_entries = 0;
    // Runs parallel to m_data.elements: entry i is the body line that element i came from.
    std::vector<std::size_t> m_elementLines;
    // This list and those below pair a method's name with what a line gives to it. They wait here
    // until checkReferences can look the method up.
    std::vector<std::pair<std::string, std::vector<std::string>>> m_arguments;
    std::vector<std::pair<std::string, std::string>> m_keyed;
    std::vector<std::pair<std::string, Count>> m_counts;
    std::vector<std::pair<std::string, Assignment>> m_assignments;
    std::vector<std::pair<std::string, RowAction>> m_rows;
    std::vector<std::pair<std::string, std::string>> m_sets;
    std::vector<std::pair<std::string, CommandDefinition>> m_sends;
};

// Keywords must be unique, since readLine stops at the first match. The number is the lowest file
// version that may use the line; a new keyword needs an entry here and a member function taking
// the rest of the line.
const BodyReader::BodyLine BodyReader::BODY_LINES[] = {
    {"var", 1, &BodyReader::readVariable},
    {"text", 1, &BodyReader::readText},
    {"method", 1, &BodyReader::readMethodLine},
    {"set", 1, &BodyReader::readSet},
    {"send", 1, &BodyReader::readSend},
    {"frame", 1, &BodyReader::readFrame},
    {"key", 1, &BodyReader::readKey},
    {"click", 1, &BodyReader::readClick},
    {"font", 1, &BodyReader::readFont},
    {"rows", 2, &BodyReader::readRows},
    {"args", 2, &BodyReader::readArguments},
    {"keyed", 2, &BodyReader::readKeyed},
    {"count", 2, &BodyReader::readCount},
    {"clicksound", 2, &BodyReader::readClickSound},
    {"assign", 2, &BodyReader::readAssign},
    {"settle", 2, &BodyReader::readSettle},
};

bool BodyReader::readLine(std::string_view line, std::size_t lineNumber, std::string& reason)
{
    const std::string_view keyword = takeWord(line);
    // Element keywords are tried before the table, so one that also stood in BODY_LINES would be
    // read as an element from version 2 on. In version 1 they find no match and the line is
    // refused.
    if (m_data.version >= 2) {
        if (const std::optional<ElementKind> kind = ElementReader::kindOf(keyword))
            return readElement(*kind, line, lineNumber, reason);
    }
    for (const BodyLine& body : BODY_LINES) {
        if (body.keyword != keyword)
            continue;
        // A keyword too new for the file's version is refused just like an unknown one, without a
        // reason.
        if (m_data.version < body.since)
            return false;
        // Cleared first so that the reason can come from this line alone. Of the readers in the
        // table, readSettle is the one that sets it.
        m_lineReason.clear();
        const bool read = (this->*body.read)(line);
        reason = m_lineReason;
        return read;
    }
    return false;
}

// Reads the header up to and including its body line; text is left at the body.
bool readHeader(std::string_view& text, MovieData& data, bool& compressed, std::size_t& bodySize, std::string& error)
{
    std::string_view line;
    // The tests run in this order because substr needs a line at least as long as the signature. A
    // version from 1 up to MovieParser::VERSION is stored straight into data, where BodyReader
    // later looks it up.
    if (!nextLine(text, line) || !line.starts_with(SIGNATURE) ||
        !readInt(line.substr(SIGNATURE.size()), 1, MovieParser::VERSION, data.version)) {
        error = "not a movie file";
        return false;
    }
    bool haveSize = false;
    bool haveRate = false;
    bool haveFrames = false;
    while (nextLine(text, line)) {
        const std::string_view keyword = takeWord(line);
        // Stays false for an unknown keyword, so blank lines and comments, which the body allows,
        // are refused in the header.
        bool good = false;
        if (keyword == "size") {
            const std::string_view width = takeWord(line);
            // The height takes all that is left of the line, so "size 640 480 1" fails because
            // "480 1" is not a number.
            good = readInt(width, 1, MovieParser::MAX_SIZE, data.width) &&
                   readInt(line, 1, MovieParser::MAX_SIZE, data.height);
            haveSize = true;
        } else if (keyword == "rate") {
            good = readRate(line, data.frameRate);
            haveRate = true;
        } else if (keyword == "frames") {
            good = readInt(line, 1, MovieParser::MAX_FRAMES, data.frameCount);
            haveFrames = true;
        } else if (keyword == "visible") {
            good = line == "0" || line == "1";
            data.visible = line == "1";
        } else if (keyword == "body") {
            // size, rate and frames may come in any order but must all stand above the body line;
            // visible may be left out and then keeps the default of MovieData.
            if (!haveSize || !haveRate || !haveFrames) {
                error = "header lacks size, rate or frames";
                return false;
            }
            const std::string_view kind = takeWord(line);
            std::int32_t size = 0;
            compressed = kind == "zlib";
            if (kind == "text" && line.empty())
                return true;
            // The stated size is capped here, before inflateBody allocates that many bytes.
            // bodySize is set for a zlib body alone; a text body runs to the end of the file.
            if (compressed && readInt(line, 0, static_cast<std::int32_t>(MovieParser::MAX_BODY_BYTES), size)) {
                bodySize = static_cast<std::size_t>(size);
                return true;
            }
            error = "bad body line";
            return false;
        }
        if (!good) {
            error = "bad header line";
            return false;
        }
    }
    error = "file cut short before its body";
    return false;
}

} // namespace

// On failure data is left as it was and error says why; on success error is not touched.
bool MovieParser::parse(const std::vector<std::uint8_t>& bytes, MovieData& data, std::string& error)
{
    if (bytes.size() > MAX_FILE_BYTES) {
        error = "file too large";
        return false;
    }
    // A view, not a copy: bytes must stay unchanged while this runs. What ends up in MovieData is
    // copied into its own strings.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    MovieData parsed;
    bool compressed = false;
    std::size_t bodySize = 0;
    if (!readHeader(text, parsed, compressed, bodySize, error))
        return false;

    // Declared outside the block below because text may view it until the body has been read.
    std::string inflated;
    if (compressed) {
        if (!inflateBody(text, bodySize, inflated)) {
            error = "body does not inflate to its stated size";
            return false;
        }
        text = inflated;
    }
    // Looks at the body as it will be read, after inflating, and covers comment lines too. It
    // comes before BodyReader so that no name or value can hold a zero byte.
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) {
        const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(zero), '\n') + 1;
        error = "bad body line " + std::to_string(line) + ": it holds a zero byte";
        return false;
    }
    if (!BodyReader(parsed).read(text, error))
        return false;
    data = std::move(parsed);
    return true;
}

} // namespace platform::gui
