/*
 * Runs Lua files and turns table entries into typed C++ values. Each named reader looks its key up
 * in the table, checks the type it finds and hands a missing or unsuitable value to trouble(),
 * whose answer becomes the reader's own result. Numbers and strings share readConvertible(),
 * vectors and colors share readNumberList(), and the two whole-table readers walk the entries
 * themselves and stop at the first one they cannot turn into text. Nothing is kept between calls
 * except constant message texts.
 */
#include "engine/core/LuaParser.h"

#include "engine/core/FileAccess.h"
#include "engine/core/Log.h"

#include <boost/lexical_cast.hpp>

#include <cmath>
#include <limits>
#include <type_traits>

namespace tamsic::util {

namespace {

// Written as the file format has it: an acute accent where the apostrophe belongs.
const wchar_t* const DOES_NOT_CONTAIN = L" don\u00B4t contain ";

// A required read's trouble is an Error and a failure; an optional one only a Debug note.
template <typename... Parts>
bool trouble(LuaParser::Presence presence, const Parts&... parts)
{
    const bool required = presence == LuaParser::Presence::Required;
    log(required ? LogLevel::Error : LogLevel::Debug, parts...);
    // Readers return this value directly, so true after an optional attribute's trouble does not
    // tell whether the output was written; the caller has to set its default beforehand.
    return !required;
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// Converts by way of the value's text into a local, so every failure leaves out untouched. For an
// int, the string "42" converts, while "42 " fails because the whole text has to be used up.
template <typename T>
bool readConvertible(const std::string& name, const LuaParser::LuaObject& table, T& out, LuaParser::Presence presence)
{
    log(LogLevel::Trace, "LuaParser::readAttribute() - Reading attribute: ", quoted(name));
    const LuaParser::LuaObject value = table[name];
    if (value.isNil())
        return trouble(presence, "LuaParser::readAttribute() - Could not find attribute: ", quoted(name));
    T converted{};
    // The type is checked before the text counts: a boolean or a table is refused whatever its
    // text would be.
    bool convertible = value.isNumber() || value.isString();
    // A string takes the text as it is; other types are parsed with the conversion that reports
    // failure by its result, since lexical_cast itself would throw.
    if constexpr (std::is_same_v<T, std::string>)
        converted = value.toString();
    else
        convertible = convertible && boost::conversion::try_lexical_convert(value.toString(), converted);
    if (!convertible)
        return trouble(presence, "LuaParser::readAttribute() - Invalid attribute value: ", quoted(name));
    out = converted;
    return true;
}

// Message parts that let vectors and colors share one reader while each keeps its own wording.
struct ListTexts {
    // Opens every message, with its separator included.
    const char* function;
    // The noun in "is not a valid ... attribute".
    const char* kind;
    // Stands directly before the quoted name, so it has to end in its own space, as badElement
    // does.
    const char* missing;
    const char* badElement;
};

// Reads a table of exactly `count` numbers into the components, in traversal order.
bool readNumberList(const ListTexts& texts, const std::string& name, const LuaParser::LuaObject& table,
                    float* const components[], std::size_t count, LuaParser::Presence presence)
{
    const LuaParser::LuaObject value = table[name];
    if (value.isNil())
        return trouble(presence, texts.function, texts.missing, quoted(name));
    if (!value.isTable())
        return trouble(presence, texts.function, "Attribute: ", quoted(name), " is not a valid ", texts.kind,
                       " attribute");
    // Only the values of these pairs are used; the keys are not looked at, so it is the traversal
    // that decides which number becomes which component.
    const auto entries = value.entries();
    // Has to come before the loop, which indexes entries up to count without a further check.
    if (entries.size() != count)
        return trouble(presence, texts.function, "Attribute: ", quoted(name), DOES_NOT_CONTAIN, count,
                       " elements, invalid format");
    for (std::size_t i = 0; i < count; ++i) {
        if (!entries[i].second.isNumber())
            return trouble(presence, texts.function, texts.badElement, quoted(name));
        // Narrowing a finite double beyond a float's range is undefined, not an infinity.
        const double number = entries[i].second.toNumber();
        // Infinities and NaN pass, as a float can hold them; a finite 1e39 is refused.
        if (std::isfinite(number) && std::abs(number) > static_cast<double>(std::numeric_limits<float>::max()))
            return trouble(presence, texts.function, "Attribute: ", quoted(name), " element out of range: ", number);
        *components[i] = static_cast<float>(number);
    }
    return true;
}

// The kinds the whole-table readers accept as text, for keys and values alike.
bool isTextual(const LuaParser::LuaObject& object) { return object.isString() || object.isNumber(); }

} // namespace

bool LuaParser::readAttribute(const std::string& name, const LuaObject& table, float& out, Presence presence)
{
    return readConvertible(name, table, out, presence);
}

// Text beyond an int's range, such as "3000000000", is an invalid value and does not wrap.
bool LuaParser::readAttribute(const std::string& name, const LuaObject& table, int& out, Presence presence)
{
    return readConvertible(name, table, out, presence);
}

bool LuaParser::readAttribute(const std::string& name, const LuaObject& table, std::string& out, Presence presence)
{
    return readConvertible(name, table, out, presence);
}

// Nothing is converted here: the number 1 and the string "true" are both invalid values.
bool LuaParser::readBoolAttribute(const std::string& name, const LuaObject& table, bool& out, Presence presence)
{
    log(LogLevel::Trace, "LuaParser::readBoolAttribute() - Reading bool attribute: ", quoted(name));
    const LuaObject value = table[name];
    if (value.isNil())
        return trouble(presence, "LuaParser::readBoolAttribute() - Could not find attribute: ", quoted(name));
    if (!value.isBoolean())
        return trouble(presence, "LuaParser::readBoolAttribute() - Invalid attribute value: ", quoted(name),
                       ", value is not a boolean.");
    out = value.toBoolean();
    return true;
}

bool LuaParser::readVector3Attribute(const std::string& name, const LuaObject& table, Vector3& out, Presence presence)
{
    log(LogLevel::Trace, "LuaParser::readVector3Attribute() - Reading vector3 attribute: ", quoted(name));
    static const ListTexts texts{"LuaParser::readVector3Attribute() - ", "vector", "Could not find attribute: ",
                                 "Invalid vector element in attribute: "};
    // The array's order maps the first number to x, the second to y and the third to z. Its length
    // has to match the count passed below, since the reader sees only a pointer.
    float* const components[] = {&out.x, &out.y, &out.z};
    return readNumberList(texts, name, table, components, 3, presence);
}

bool LuaParser::readColorAttribute(const std::string& name, const LuaObject& table, Color& out, Presence presence)
{
    log(LogLevel::Trace, "LuaParser::readColorAttribute() - Reading color attribute: ", quoted(name));
    static const ListTexts texts{"LuaParser::readColorAttribute() - ", "color",
                                 "Could not find required color attribute: ", " Invalid color element in attribute: "};
    // Alpha is not optional: a list of three numbers fails the count check.
    float* const components[] = {&out.r, &out.g, &out.b, &out.a};
    return readNumberList(texts, name, table, components, 4, presence);
}

// Adds to out without clearing it. An entry whose key text is already there replaces the old
// value, and after a failure the entries read before it remain.
bool LuaParser::readTableParameters(const LuaObject& table, std::map<std::string, std::string>& out)
{
    log(LogLevel::Trace, "LuaParser::readTableParameters() - Reading table parameters");
    if (!table.isTable()) {
        log(LogLevel::Error, "LuaParser::readTableParameters() - Invalid parameters table, object is not a table!");
        return false;
    }
    for (const auto& [key, value] : table.entries()) {
        if (!isTextual(key)) {
            log(LogLevel::Error, "LuaParser::readTableParameters() - Invalid value key in table object, key not "
                           "convertable to string!");
            return false;
        }
        // The key has been checked by now, so a sub-table under an unusable key still fails the
        // call.
        if (value.isTable())
            continue;
        if (!isTextual(value)) {
            log(LogLevel::Error, "LuaParser::readTableParameters() -Invalid value in table object, value not convertable "
                           "to string!");
            return false;
        }
        out[key.toString()] = value.toString();
    }
    return true;
}

// Appends the values to out in traversal order. Keys are checked but not stored, and a failure
// leaves the strings appended so far.
bool LuaParser::readStringTable(const LuaObject& table, std::vector<std::string>& out)
{
    log(LogLevel::Trace, "LuaParser::readStringTable() - Reading string table");
    if (!table.isTable()) {
        log(LogLevel::Error, "LuaParser::readStringTable() - Invalid string table, object is not a table!");
        return false;
    }
    for (const auto& [key, value] : table.entries()) {
        if (!isTextual(key)) {
            log(LogLevel::Error, "LuaParser::readStringTable() - Invalid value key in table object, key not convertable "
                           "to string!");
            return false;
        }
        if (value.isTable())
            continue;
        if (!isTextual(value)) {
            log(LogLevel::Error, "LuaParser::readStringTable() - Invalid value in table object, value not convertable to "
                           "string!");
            return false;
        }
        out.push_back(value.toString());
    }
    return true;
}

bool LuaParser::loadFile(const std::string& path, platform::lua::LuaState& state)
{
    log(LogLevel::Trace, "LuaParser::loadFile() - file: ", path);
    FileBuffer buffer;
    std::uint32_t size = 0;
    if (!readFileToBuffer(path, buffer, size))
        return true;
    std::string error;
    // The chunk is passed as pointer and size, so the buffer has to stay alive until this call
    // returns.
    if (state.runChunk(reinterpret_cast<const char*>(buffer.get()), size, path, error))
        return true;
    log(LogLevel::Error, "LuaParser::loadFile() - Error loading file: ", quoted(path), " error:", error);
    return false;
}

} // namespace tamsic::util
