#pragma once

// Private to platform/lua: the only place that sees the Lua C API.

#include "platform/lua/LuaObject.h"

#include <lua.hpp>

#include <cstdint>
#include <memory>

namespace platform::lua::detail {

// Owns the lua_State; every LuaObject taken from it holds a share, so the state closes only when
// nothing refers into it any more.
struct StateHandle : std::enable_shared_from_this<StateHandle> {
    explicit StateHandle(lua_State* state) : L(state) {}
    ~StateHandle() { lua_close(L); }
    StateHandle(const StateHandle&) = delete;
    StateHandle& operator=(const StateHandle&) = delete;

    // Pops the value on top of the stack into a new object.
    LuaObject popObject()
    {
        const int reference = luaL_ref(L, LUA_REGISTRYINDEX);
        return LuaObject(shared_from_this(), reference);
    }

    static void push(const LuaObject& object)
    {
        lua_rawgeti(object.m_state->L, LUA_REGISTRYINDEX, object.m_reference);
    }

    lua_State* const L;
    // What the running chunk may still execute, shared by every coroutine of the state.
    std::int64_t instructionsLeft = 0;
};

} // namespace platform::lua::detail
