#pragma once

#include "game/ui/CommandArguments.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tamsic::gui {
class GUI;
}

namespace qv {

// A screen's commands that read an argument, each declared once: its name, its fields, what the
// screen does with the values read and, where it has them, its own refusal and trace lines and what
// a refused argument still does. The handlers are plain functions of the screen, so the list is one
// static table the tests read without a screen.
template <typename Screen>
class ScreenCommands : public CommandArguments {
public:
    struct Call {
        tamsic::gui::GUI* sender;
        const std::string& argument;
        const Values& values; // none after a refusal
    };
    using Handler = void (*)(Screen&, const Call&);

    struct Entry {
        std::string name;
        std::vector<Field> fields;
        Handler handler;
        std::string trace = {};
        Refusal refusal = {};
        Handler refused = nullptr; // run after the refusal is logged; null: nothing
    };

    ScreenCommands(std::string screen, const std::vector<Entry>& entries)
        : CommandArguments(std::move(screen), commandsOf(entries))
    {
        m_handlers.reserve(entries.size());
        for (const Entry& entry : entries)
            m_handlers.push_back({.taken = entry.handler, .refused = entry.refused});
    }

    // Takes the argument and runs the command's handler with it; false when the command is none of
    // the list's, for the screen's other commands to take.
    bool run(Screen& screen, tamsic::gui::GUI* sender, const std::string& command, const std::string& argument) const
    {
        const std::optional<std::size_t> index = indexOf(command);
        if (!index)
            return false;
        const Handlers& handlers = m_handlers[*index];
        if (const std::optional<Values> values = take(command, argument))
            handlers.taken(screen, {sender, argument, *values});
        else if (handlers.refused != nullptr)
            handlers.refused(screen, {sender, argument, Values({})});
        return true;
    }

private:
    static std::vector<Command> commandsOf(const std::vector<Entry>& entries)
    {
        std::vector<Command> commands;
        commands.reserve(entries.size());
        for (const Entry& entry : entries)
            commands.push_back({entry.name, entry.fields, entry.trace, entry.refusal});
        return commands;
    }

    // Each entry's handlers, at its command's place in the list.
    struct Handlers {
        Handler taken;
        Handler refused;
    };
    std::vector<Handlers> m_handlers;
};

} // namespace qv
