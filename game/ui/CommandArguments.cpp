#include "game/ui/CommandArguments.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// The whole text as one number of the type, or none.
template <typename Number>
std::optional<Number> numberOf(const std::string& text)
{
    Number value{};
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

using Kind = CommandArguments::Field::Kind;
using Value = CommandArguments::Values::Value;

std::optional<Value> readField(const CommandArguments::Field& field, const std::string& text)
{
    switch (field.kind) {
    case Kind::Flag:
        if (text == "1" || text == "true")
            return Value{text, 1.0};
        if (text == "0" || text == "false")
            return Value{text, 0.0};
        return std::nullopt;
    case Kind::Whole: {
        const std::optional<std::int32_t> value = numberOf<std::int32_t>(text);
        if (!value || *value < field.least || *value > field.most)
            return std::nullopt;
        return Value{text, static_cast<double>(*value)};
    }
    case Kind::Number: {
        const std::optional<float> value = numberOf<float>(text);
        if (!value || !std::isfinite(*value))
            return std::nullopt;
        return Value{text, static_cast<double>(*value)};
    }
    case Kind::Text:
        if (text.empty())
            return std::nullopt;
        return Value{text, 0.0};
    case Kind::Rest:
        return Value{text, 0.0};
    }
    return std::nullopt;
}

} // namespace

CommandArguments::CommandArguments(std::string screen, std::vector<Command> commands)
    : m_screen(std::move(screen)), m_commands(std::move(commands))
{
}

bool CommandArguments::reads(const std::string& command) const
{
    return std::any_of(m_commands.begin(), m_commands.end(), [&](const Command& c) { return c.name == command; });
}

std::optional<CommandArguments::Values> CommandArguments::read(const std::string& command, const std::string& argument) const
{
    const auto found = std::find_if(m_commands.begin(), m_commands.end(), [&](const Command& c) { return c.name == command; });
    if (found == m_commands.end())
        return Values({});
    std::vector<Values::Value> values;
    std::string::size_type start = 0;
    for (std::size_t i = 0; i < found->fields.size(); ++i) {
        const Field& field = found->fields[i];
        if (start > argument.size()) {
            // The argument ended before this field: only the rest may be missing.
            if (field.kind != Kind::Rest)
                return std::nullopt;
            values.push_back({});
            continue;
        }
        const std::string::size_type comma =
            field.kind == Kind::Rest ? std::string::npos : argument.find(',', start);
        const std::string text = argument.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::optional<Values::Value> value = readField(field, text);
        if (!value)
            return std::nullopt;
        values.push_back(std::move(*value));
        start = comma == std::string::npos ? argument.size() + 1 : comma + 1;
    }
    if (start <= argument.size())
        return std::nullopt; // a field more than the command reads
    return Values(std::move(values));
}

std::optional<CommandArguments::Values> CommandArguments::take(const std::string& command, const std::string& argument) const
{
    std::optional<Values> values = read(command, argument);
    if (!values)
        log(LogLevel::Error, m_screen, " - ", command, " refused its argument \"", argument, "\"");
    return values;
}

} // namespace qv
