/*
 * Holds a Lua value from C++ by a reference in the Lua registry, which keeps it from being
 * collected, and reads it by pushing it back on the stack. Copying makes a new reference, moving
 * hands the reference over, and the destructor frees it. The reads leave the stack as deep as they
 * found it, by a StackGuard or by matching pops. An object without a state counts as nil.
 */
#include "platform/lua/LuaObject.h"

#include "platform/lua/StateHandle.h"

namespace platform::lua {

using detail::StateHandle;

namespace {

// Keeps the stack as it was on every path out of a read.
class StackGuard {
public:
    explicit StackGuard(lua_State* L) : m_L(L), m_top(lua_gettop(L)) {}
    ~StackGuard() { lua_settop(m_L, m_top); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

private:
    lua_State* m_L;
    int m_top;
};

} // namespace

LuaObject::LuaObject(std::shared_ptr<StateHandle> state, int reference)
    : m_state(std::move(state)), m_reference(reference)
{
}

LuaObject::LuaObject(const LuaObject& other) : m_state(other.m_state)
{
    if (m_state == nullptr)
        return;
    // luaL_ref pops the pushed value, so the stack ends level; the copy gets a reference of its
    // own, and the two objects can be destroyed in either order.
    StateHandle::push(other);
    m_reference = luaL_ref(m_state->L, LUA_REGISTRYINDEX);
}

// A moved-from shared_ptr is empty, so the source's destructor frees nothing and the reference has
// one owner.
LuaObject::LuaObject(LuaObject&& other) noexcept
    : m_state(std::move(other.m_state)), m_reference(std::exchange(other.m_reference, LUA_REFNIL))
{
}

LuaObject& LuaObject::operator=(const LuaObject& other)
{
    // The temporary takes its reference before the move assignment releases the old one.
    if (this != &other)
        *this = LuaObject(other);
    return *this;
}

LuaObject& LuaObject::operator=(LuaObject&& other) noexcept
{
    if (this != &other) {
        // Must come before m_state changes, because the old reference belongs to the old state's
        // registry.
        if (m_state != nullptr)
            luaL_unref(m_state->L, LUA_REGISTRYINDEX, m_reference);
        m_state = std::move(other.m_state);
        m_reference = std::exchange(other.m_reference, LUA_REFNIL);
    }
    return *this;
}

LuaObject::~LuaObject()
{
    if (m_state != nullptr)
        luaL_unref(m_state->L, LUA_REGISTRYINDEX, m_reference);
}

LuaType LuaObject::type() const
{
    if (m_state == nullptr)
        return LuaType::Nil;
    StackGuard guard(m_state->L);
    StateHandle::push(*this);
    switch (lua_type(m_state->L, -1)) {
    case LUA_TNIL:
        return LuaType::Nil;
    case LUA_TBOOLEAN:
        return LuaType::Boolean;
    case LUA_TNUMBER:
        return LuaType::Number;
    case LUA_TSTRING:
        return LuaType::String;
    case LUA_TTABLE:
        return LuaType::Table;
    default:
        return LuaType::Other;
    }
}

bool LuaObject::toBoolean() const
{
    // lua_toboolean is true for anything but nil and false, so without this check a number or
    // table would read as true.
    if (!isBoolean())
        return false;
    StackGuard guard(m_state->L);
    StateHandle::push(*this);
    return lua_toboolean(m_state->L, -1) != 0;
}

double LuaObject::toNumber() const
{
    if (!isNumber())
        return 0.0;
    StackGuard guard(m_state->L);
    StateHandle::push(*this);
    return lua_tonumber(m_state->L, -1);
}

std::string LuaObject::toString() const
{
    const LuaType kind = type();
    if (kind != LuaType::String && kind != LuaType::Number)
        return {};
    StackGuard guard(m_state->L);
    StateHandle::push(*this); // a fresh copy: converting a number in place is harmless here
    std::size_t length = 0;
    const char* text = lua_tolstring(m_state->L, -1, &length);
    // Copied with its length, so embedded zero bytes survive, and before the guard pops the Lua
    // string that owns text.
    return text == nullptr ? std::string() : std::string(text, length);
}

LuaObject LuaObject::operator[](const std::string& key) const
{
    if (!isTable())
        return {};
    lua_State* L = m_state->L;
    StateHandle::push(*this);
    lua_pushlstring(L, key.data(), key.size());
    // Raw access runs no metamethods; a missing key gives an object holding nil.
    lua_rawget(L, -2);
    LuaObject field = m_state->popObject();
    lua_pop(L, 1);
    return field;
}

LuaObject LuaObject::operator[](int index) const
{
    if (!isTable())
        return {};
    lua_State* L = m_state->L;
    StateHandle::push(*this);
    lua_rawgeti(L, -1, index);
    LuaObject field = m_state->popObject();
    lua_pop(L, 1);
    return field;
}

std::vector<std::pair<LuaObject, LuaObject>> LuaObject::entries() const
{
    std::vector<std::pair<LuaObject, LuaObject>> found;
    if (!isTable())
        return found;
    lua_State* L = m_state->L;
    StackGuard guard(L);
    StateHandle::push(*this);
    const int table = lua_gettop(L);
    // A nil key asks lua_next for the first entry. The table is addressed by its absolute index
    // because the top keeps moving.
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        LuaObject value = m_state->popObject();
        lua_pushvalue(L, -1); // the key stays on the stack for lua_next
        LuaObject key = m_state->popObject();
        found.emplace_back(std::move(key), std::move(value));
    }
    return found;
}

std::size_t LuaObject::entryCount() const
{
    if (!isTable())
        return 0;
    lua_State* L = m_state->L;
    StackGuard guard(L);
    StateHandle::push(*this);
    const int table = lua_gettop(L);
    std::size_t count = 0;
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        // Drops the value but keeps the key, which lua_next needs to find the following entry.
        lua_pop(L, 1);
        ++count;
    }
    return count;
}

bool LuaObject::isSame(const LuaObject& other) const
{
    // An object without a state matches a real nil here, while two nils from different states fail
    // the next test.
    if (m_state == nullptr || other.m_state == nullptr)
        return isNil() && other.isNil();
    if (m_state != other.m_state)
        return false;
    StackGuard guard(m_state->L);
    StateHandle::push(*this);
    StateHandle::push(other);
    // Raw equality: two tables are the same only if they are one table, and no __eq runs.
    return lua_rawequal(m_state->L, -1, -2) != 0;
}

} // namespace platform::lua
