#pragma once

#include "platform/lua/LuaObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::lua {

enum class LuaLibraries {
    // Nothing opened: a chunk can only assign plain values (configuration files).
    None,
    // The core functions (coroutines among them, as in every Lua 5.1 core) without the chunk loaders
    // (dofile, loadfile, load, loadstring), and the string library: enough for definition files,
    // with no way to reach files, processes or the network.
    Definitions,
};

// One Lua 5.1 state. Objects taken from it keep it alive, so they stay valid after this handle goes.
class LuaState {
public:
    // Far above what any real definition or configuration file runs.
    static constexpr std::int64_t INSTRUCTION_BUDGET = 50'000'000;

    explicit LuaState(LuaLibraries libraries = LuaLibraries::None);

    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // Compiles and runs text as one chunk named after chunkName (shown in error messages as
    // "chunkName:line:"). On a syntax or run-time error returns false with Lua's message in error.
    // Precompiled chunks are refused: only source text is accepted. "\xhh" escapes in strings give
    // their byte. A chunk that runs past INSTRUCTION_BUDGET virtual-machine instructions (all its
    // coroutines together) fails like a run-time error, so a file that never ends cannot hang us.
    bool runChunk(const char* bytes, std::size_t size, const std::string& chunkName, std::string& error);
    bool runChunk(const std::string& text, const std::string& chunkName, std::string& error);

    LuaObject globals() const;
    LuaObject getGlobal(const std::string& name) const;

    void setGlobal(const std::string& name, bool value);
    void setGlobal(const std::string& name, double value);
    void setGlobal(const std::string& name, const std::string& value);
    void setGlobal(const std::string& name, const LuaObject& value);

private:
    std::shared_ptr<detail::StateHandle> m_state;
};

} // namespace platform::lua
