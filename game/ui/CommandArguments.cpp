/*
 * Cuts a command's argument at its commas and checks each piece against the fields listed for that
 * command. read() and take() both find the command with indexOf and leave the work to readFields,
 * which gets each value from valueOf and, on a refusal, the wording from reasonOf. They differ in
 * that take() accepts the fields' fallbacks and logs, while read() does neither.
 */
#include "game/ui/CommandArguments.h"

#include "engine/core/Log.h"
#include "engine/core/StringUtil.h"

#include <algorithm>
#include <charconv>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

using Field = CommandArguments::Field;
using Kind = Field::Kind;
using Value = CommandArguments::Values::Value;

// The whole text must be the number: from_chars skips no blanks, takes no plus sign and reports
// overflow, and the check of stop refuses what follows the digits. So "-12" gives -12, while
// "12a", " 12", "+12" and "" give none.
std::optional<std::int32_t> wholeNumberOf(const std::string& text)
{
    std::int32_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// The value of a text of the field's kind; none for any other text.
std::optional<double> valueOf(const Field& field, const std::string& text)
{
    switch (field.kind) {
    case Kind::Flag:
        if (text == "1" || text == "true")
            return 1.0;
        if (text == "0" || text == "false")
            return 0.0;
        return std::nullopt;
    case Kind::Whole: {
        const std::optional<std::int32_t> value = wholeNumberOf(text);
        if (!value || *value < field.least || *value > field.most)
            return std::nullopt;
        return *value;
    }
    case Kind::Number:
        if (const std::optional<float> value = tamsic::util::readFiniteFloat(text))
            return *value;
        return std::nullopt;
    case Kind::Text:
        // A command's only field gets its argument uncut, so a comma can still arrive here and has
        // to be refused.
        if (text.empty() || text.find(',') != std::string::npos)
            return std::nullopt;
        // The 0 only marks the text as accepted; readFields keeps the text itself beside it.
        return 0.0;
    case Kind::Rest:
    case Kind::RestIfAny:
        return 0.0;
    }
    return std::nullopt;
}

// Why a text is not of the field's kind, as the log gives it.
std::string reasonOf(const Field& field, const std::string& text)
{
    std::string quoted = "\"" + text + "\"";
    switch (field.kind) {
    case Kind::Flag:
        return "not a bool: " + quoted;
    case Kind::Whole:
        // Limits equal to those of a plain whole() mean that no range was set, so the message
        // names none.
        if (field.least == Field::whole().least && field.most == Field::whole().most)
            return "not a whole number: " + quoted;
        return "not a whole number from " + std::to_string(field.least) + " to " + std::to_string(field.most) + ": "
               + quoted;
    case Kind::Number:
        return "not a finite number: " + quoted;
    case Kind::Text:
        return "not a text without commas: " + quoted;
    // valueOf accepts every text for these two kinds, so they have no reason of their own.
    case Kind::Rest:
    case Kind::RestIfAny:
        break;
    }
    return quoted;
}

enum class Fallbacks : std::uint8_t { Refused, Taken };

// An argument read by the fields, or why not: its fields do not match the argument's (a field missing
// or one too many), or a field's text is not of its kind.
struct Reading {
    std::optional<CommandArguments::Values> values;
    std::string reason; // empty with values, and when the fields do not match
};

// start is where the next piece begins, and start beyond the argument's size means that no piece
// is left. For "1,ab" the first piece ends at comma 1 and start becomes 2; the second finds no
// comma and sets start to 5, one past the size of 4. For "1," start becomes 2, equal to the size,
// so one empty piece still follows.
Reading readFields(const std::vector<Field>& fields, const std::string& argument, Fallbacks fallbacks)
{
    std::vector<Value> values;
    std::string::size_type start = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& field = fields[i];
        if (start > argument.size()) {
            // The argument ended before this field: only a rest if any may be missing.
            if (field.kind != Kind::RestIfAny)
                return {};
            // An empty entry holds the place, so that Values has one entry for each field and the
            // field indexes stay valid.
            values.push_back({});
            continue;
        }
        const bool wholeRest = fields.size() == 1 || field.kind == Kind::Rest || field.kind == Kind::RestIfAny;
        const std::string::size_type comma = wholeRest ? std::string::npos : argument.find(',', start);
        std::string text = argument.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::optional<double> value = valueOf(field, text);
        // A field without a fallback stays without a value here and is refused below. Where the
        // fallback is taken, the entry still keeps the text as it was sent.
        if (!value && fallbacks == Fallbacks::Taken)
            value = field.fallback;
        if (!value)
            return {std::nullopt, reasonOf(field, text)};
        values.push_back({std::move(text), *value});
        start = comma == std::string::npos ? argument.size() + 1 : comma + 1;
    }
    // A piece is left over, even if it is an empty one after a last comma. With no fields start
    // stays 0 and every argument ends here, so a listed command needs at least one field.
    if (start <= argument.size())
        return {}; // a field more than the command reads
    return {CommandArguments::Values(std::move(values)), {}};
}

} // namespace

CommandArguments::CommandArguments(std::string screen, std::vector<Command> commands)
    : m_screen(std::move(screen)), m_commands(std::move(commands))
{
}

std::optional<std::size_t> CommandArguments::indexOf(const std::string& command) const
{
    // The first entry wins if a name is listed twice.
    const auto found =
        std::find_if(m_commands.begin(), m_commands.end(), [&](const Command& c) { return c.name == command; });
    if (found == m_commands.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - m_commands.begin());
}

bool CommandArguments::reads(const std::string& command) const { return indexOf(command).has_value(); }

std::optional<CommandArguments::Values> CommandArguments::read(const std::string& command,
                                                               const std::string& argument) const
{
    const std::optional<std::size_t> index = indexOf(command);
    // Empty Values, not nullopt, mean that the argument is accepted but has no fields; asking them
    // for any field throws std::out_of_range, as the accessors use at().
    if (!index)
        return Values({});
    return readFields(m_commands[*index].fields, argument, Fallbacks::Refused).values;
}

std::optional<CommandArguments::Values> CommandArguments::take(const std::string& command,
                                                               const std::string& argument) const
{
    const std::optional<std::size_t> index = indexOf(command);
    if (!index)
        return Values({});
    const Command& listed = m_commands[*index];
    if (!listed.trace.empty())
        log(LogLevel::Trace, listed.trace, argument);
    Reading reading = readFields(listed.fields, argument, Fallbacks::Taken);
    if (reading.values)
        return std::move(reading.values);
    const Refusal& refusal = listed.refusal;
    // The reason is empty when the number of pieces does not match the fields, so such an argument
    // gets the shared line even if the command has a refusal text of its own.
    if (refusal.text.empty() || reading.reason.empty()) {
        log(LogLevel::Error, m_screen, " - ", command, " refused its argument \"", argument, "\"");
        return std::nullopt;
    }
    // The command's own line replaces the shared one, and the argument counts as refused whichever
    // line is logged.
    switch (refusal.then) {
    case Refusal::Then::Nothing:
        log(refusal.level, refusal.text);
        break;
    case Refusal::Then::Argument:
        log(refusal.level, refusal.text, argument);
        break;
    case Refusal::Then::Reason:
        log(refusal.level, refusal.text, reading.reason);
        break;
    }
    return std::nullopt;
}

} // namespace qv
