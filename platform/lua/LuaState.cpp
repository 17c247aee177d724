#include "platform/lua/LuaState.h"

#include "platform/lua/HexEscapes.h"
#include "platform/lua/StateHandle.h"

#include <new>

namespace platform::lua {

using detail::StateHandle;

namespace {

void openLibrary(lua_State* L, lua_CFunction opener)
{
    lua_pushcfunction(L, opener);
    lua_call(L, 0, 0);
}

void openDefinitionLibraries(lua_State* L)
{
    openLibrary(L, luaopen_base);
    openLibrary(L, luaopen_string);
    // The core library could still read any file through the first two, and the others would
    // accept precompiled chunks, which can break the virtual machine.
    for (const char* name : {"dofile", "loadfile", "load", "loadstring"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
}

// How often the budget is charged: often enough to stop soon, rarely enough to cost nothing.
constexpr int BUDGET_STEP = 10'000;

// The registry key under which a state keeps its handle, for the count hook.
char g_handleKey = 0;

StateHandle& handleOf(lua_State* L)
{
    lua_pushlightuserdata(L, &g_handleKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* handle = static_cast<StateHandle*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return *handle;
}

void chargeInstructions(lua_State* L, lua_Debug* where)
{
    StateHandle& handle = handleOf(L);
    handle.instructionsLeft -= lua_gethookcount(L);
    if (handle.instructionsLeft > 0)
        return;
    // From now on every instruction of this thread fails, so neither pcall nor a coroutine can
    // carry the chunk on past its budget; new coroutines inherit the hook.
    lua_sethook(L, chargeInstructions, LUA_MASKCOUNT, 1);
    lua_getinfo(L, "Sl", where);
    lua_pushfstring(L, "%s:%d: stopped after %d instructions", where->short_src, where->currentline,
                    static_cast<int>(LuaState::INSTRUCTION_BUDGET));
    lua_error(L);
}

} // namespace

LuaState::LuaState(LuaLibraries libraries)
{
    lua_State* L = luaL_newstate();
    if (L == nullptr)
        throw std::bad_alloc();
    m_state = std::make_shared<StateHandle>(L);
    lua_pushlightuserdata(L, &g_handleKey);
    lua_pushlightuserdata(L, m_state.get());
    lua_rawset(L, LUA_REGISTRYINDEX);
    if (libraries == LuaLibraries::Definitions)
        openDefinitionLibraries(L);
}

bool LuaState::runChunk(const char* bytes, std::size_t size, const std::string& chunkName, std::string& error)
{
    lua_State* L = m_state->L;
    // Precompiled chunks can break the virtual machine; data files are always text.
    if (size > 0 && bytes[0] == LUA_SIGNATURE[0]) {
        error = chunkName + ": precompiled chunks are not accepted";
        return false;
    }
    const std::string name = "@" + chunkName;
    const std::string source = rewriteHexEscapes({bytes, size});
    int status = luaL_loadbuffer(L, source.data(), source.size(), name.c_str());
    if (status == 0) {
        m_state->instructionsLeft = INSTRUCTION_BUDGET;
        lua_sethook(L, chargeInstructions, LUA_MASKCOUNT, BUDGET_STEP);
        status = lua_pcall(L, 0, 0, 0);
        lua_sethook(L, nullptr, 0, 0);
    }
    if (status == 0)
        return true;
    const char* message = lua_tostring(L, -1);
    error = message != nullptr ? message : "(error object is not a string)";
    lua_pop(L, 1);
    return false;
}

bool LuaState::runChunk(const std::string& text, const std::string& chunkName, std::string& error)
{
    return runChunk(text.data(), text.size(), chunkName, error);
}

LuaObject LuaState::globals() const
{
    lua_pushvalue(m_state->L, LUA_GLOBALSINDEX);
    return m_state->popObject();
}

LuaObject LuaState::getGlobal(const std::string& name) const { return globals()[name]; }

void LuaState::setGlobal(const std::string& name, bool value)
{
    lua_State* L = m_state->L;
    lua_pushlstring(L, name.data(), name.size());
    lua_pushboolean(L, value ? 1 : 0);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

void LuaState::setGlobal(const std::string& name, double value)
{
    lua_State* L = m_state->L;
    lua_pushlstring(L, name.data(), name.size());
    lua_pushnumber(L, value);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

void LuaState::setGlobal(const std::string& name, const std::string& value)
{
    lua_State* L = m_state->L;
    lua_pushlstring(L, name.data(), name.size());
    lua_pushlstring(L, value.data(), value.size());
    lua_rawset(L, LUA_GLOBALSINDEX);
}

void LuaState::setGlobal(const std::string& name, const LuaObject& value)
{
    lua_State* L = m_state->L;
    lua_pushlstring(L, name.data(), name.size());
    if (value.m_state == m_state)
        StateHandle::push(value);
    else
        lua_pushnil(L); // values do not travel between states
    lua_rawset(L, LUA_GLOBALSINDEX);
}

} // namespace platform::lua
