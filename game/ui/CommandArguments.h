#pragma once

#include "engine/core/LogLevel.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

// The arguments a screen reads with its movies' commands, listed once: each command that reads one,
// with its fields (the texts between its commas; a command of one field reads the whole argument as
// it). The screen reads every argument through its list, and the test of the shipped movies presses
// each of their buttons against the same list, so a button never sends what its screen refuses. A
// command the list does not name reads no argument and takes any.
class CommandArguments {
public:
    struct Field {
        enum class Kind : std::uint8_t {
            Flag,      // 1, 0, true or false
            Whole,     // a whole number from least to most
            Number,    // a finite number
            Text,      // any text but an empty one, without a comma
            Rest,      // the rest of the argument, commas and all, maybe empty; only as the last field
            RestIfAny, // the same, or nothing when the argument ends before it
        };

        Kind kind = Kind::Text;
        std::int32_t least = std::numeric_limits<std::int32_t>::min();
        std::int32_t most = std::numeric_limits<std::int32_t>::max();
        // What a text not of the field's kind reads as; none: such a text refuses the argument.
        std::optional<double> fallback = std::nullopt;

        static Field flag() { return {.kind = Kind::Flag}; }
        static Field whole(std::int32_t least = std::numeric_limits<std::int32_t>::min(),
                           std::int32_t most = std::numeric_limits<std::int32_t>::max())
        {
            return {.kind = Kind::Whole, .least = least, .most = most};
        }
        static Field number() { return {.kind = Kind::Number}; }
        static Field text() { return {.kind = Kind::Text}; }
        static Field rest() { return {.kind = Kind::Rest}; }
        static Field restIfAny() { return {.kind = Kind::RestIfAny}; }

        // This field, reading a text not of its kind as the value (a flag's 1 or 0) instead of
        // refusing the argument: a movie's stray text then takes the screen's usual way.
        Field orElse(double value) const
        {
            Field field = *this;
            field.fallback = value;
            return field;
        }
    };

    // What a command logs when a field's text is not of its kind, in place of the shared line (which
    // still names an argument with a field missing or one too many): its own text at its own level,
    // followed by nothing, the whole argument, or why the text was refused.
    struct Refusal {
        enum class Then : std::uint8_t { Nothing, Argument, Reason };

        tamsic::util::LogLevel level = tamsic::util::LogLevel::Error;
        std::string text; // empty: the shared line
        Then then = Then::Nothing;

        static Refusal warning(std::string text, Then then = Then::Nothing)
        {
            return {tamsic::util::LogLevel::Warning, std::move(text), then};
        }
        static Refusal error(std::string text, Then then = Then::Reason)
        {
            return {tamsic::util::LogLevel::Error, std::move(text), then};
        }
    };

    struct Command {
        std::string name;
        std::vector<Field> fields;
        // Logged at Trace, followed by the argument, before the argument is read; empty: nothing.
        std::string trace = {};
        Refusal refusal = {};
    };

    // An argument read by its fields: each field's text, and its value when it is a number or a flag.
    class Values {
    public:
        struct Value {
            std::string text;
            double number = 0.0; // a flag's 1 or 0
        };

        explicit Values(std::vector<Value> values) : m_values(std::move(values)) {}

        std::int32_t whole(std::size_t field) const { return static_cast<std::int32_t>(m_values.at(field).number); }
        bool flag(std::size_t field) const { return m_values.at(field).number != 0.0; }
        float number(std::size_t field) const { return static_cast<float>(m_values.at(field).number); }
        const std::string& text(std::size_t field) const { return m_values.at(field).text; }

    private:
        std::vector<Value> m_values;
    };

    // The screen's name begins the shared line.
    CommandArguments(std::string screen, std::vector<Command> commands);

    // The argument as a movie sends it: read by the command's fields, each text of its field's kind
    // (fallbacks are not taken); none when a field is missing, one is too many, or one's text is out
    // of its kind or range. A command the list does not name gets no fields.
    std::optional<Values> read(const std::string& command, const std::string& argument) const;
    // The argument as the screen takes it: the command's trace line, then read() with the fields'
    // fallbacks taken; an argument still refused is logged by the command's refusal, else at Error
    // with the screen and the command.
    std::optional<Values> take(const std::string& command, const std::string& argument) const;
    bool reads(const std::string& command) const;
    const std::vector<Command>& commands() const { return m_commands; }

protected:
    // The command's place in the list; none when the list does not name it.
    std::optional<std::size_t> indexOf(const std::string& command) const;

private:
    std::string m_screen;
    std::vector<Command> m_commands;
};

} // namespace qv
