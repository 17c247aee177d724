#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::lua {

namespace detail {
struct StateHandle;
}

enum class LuaType { Nil, Boolean, Number, String, Table, Other };

// A reference to one Lua value. Table reads are raw: no metamethod runs behind a read.
class LuaObject {
public:
    LuaObject() = default; // nil, tied to no state
    LuaObject(const LuaObject& other);
    LuaObject(LuaObject&& other) noexcept;
    LuaObject& operator=(const LuaObject& other);
    LuaObject& operator=(LuaObject&& other) noexcept;
    ~LuaObject();

    LuaType type() const;
    bool isNil() const { return type() == LuaType::Nil; }
    bool isBoolean() const { return type() == LuaType::Boolean; }
    bool isNumber() const { return type() == LuaType::Number; }
    bool isString() const { return type() == LuaType::String; }
    bool isTable() const { return type() == LuaType::Table; }

    // The boolean's value; false for anything that is not a boolean.
    bool toBoolean() const;
    // The number's value; 0 for anything that is not a number.
    double toNumber() const;
    // A string's bytes, or a number as Lua writes it ("%.14g"); empty for other kinds.
    std::string toString() const;

    // The field of a table; nil when this is not a table.
    LuaObject operator[](const std::string& key) const;
    LuaObject operator[](int index) const;

    // Every key and value of a table in Lua's traversal order; empty when this is not a table.
    std::vector<std::pair<LuaObject, LuaObject>> entries() const;
    std::size_t entryCount() const;

    // True when both refer to the same value (raw equality).
    bool isSame(const LuaObject& other) const;

private:
    friend class LuaState;
    friend struct detail::StateHandle;
    LuaObject(std::shared_ptr<detail::StateHandle> state, int reference);

    std::shared_ptr<detail::StateHandle> m_state;
    int m_reference = -1; // LUA_REFNIL
};

} // namespace platform::lua
