#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// The arguments a screen reads with its movies' commands, listed once: each command that reads one,
// with its fields (the texts between its commas). The screen reads every argument through its list,
// and the test of the shipped movies presses each of their buttons against the same list, so a
// button never sends what its screen refuses. A command the list does not name reads no argument and
// takes any.
class CommandArguments {
public:
    struct Field {
        enum class Kind : std::uint8_t {
            Flag,   // 1, 0, true or false
            Whole,  // a whole number from least to most
            Number, // a finite number
            Text,   // any text but an empty one, without a comma
            Rest,   // the rest of the argument, commas and all, empty or missing; only as the last field
        };

        Kind kind = Kind::Text;
        std::int32_t least = std::numeric_limits<std::int32_t>::min();
        std::int32_t most = std::numeric_limits<std::int32_t>::max();

        static Field flag() { return {.kind = Kind::Flag}; }
        static Field whole(std::int32_t least = std::numeric_limits<std::int32_t>::min(),
                           std::int32_t most = std::numeric_limits<std::int32_t>::max())
        {
            return {.kind = Kind::Whole, .least = least, .most = most};
        }
        static Field number() { return {.kind = Kind::Number}; }
        static Field text() { return {.kind = Kind::Text}; }
        static Field rest() { return {.kind = Kind::Rest}; }
    };

    struct Command {
        std::string name;
        std::vector<Field> fields;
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

    // The screen's name begins each line the list logs.
    CommandArguments(std::string screen, std::vector<Command> commands);

    // The argument read by the command's fields; none when the command reads an argument and this one
    // is not of its fields (a field missing, one too many, or one out of its kind or range). A command
    // that reads no argument gets no fields.
    std::optional<Values> read(const std::string& command, const std::string& argument) const;
    // read(), and a refused argument is logged at Error with the screen and the command: a shipped
    // movie never sends one.
    std::optional<Values> take(const std::string& command, const std::string& argument) const;
    bool reads(const std::string& command) const;
    const std::vector<Command>& commands() const { return m_commands; }

private:
    std::string m_screen;
    std::vector<Command> m_commands;
};

} // namespace qv
