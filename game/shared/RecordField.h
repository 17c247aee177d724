#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qv {

// How a record's field of each type travels: Wire is the type it is read as from a message (an
// integer as the signed integer of its size, a float or a bool as itself) and KIND its kind in a
// record's description. A field of a type with no kind does not compile.
template <typename Value>
struct RecordField {
    static constexpr const char* kind()
    {
        if constexpr (std::is_same_v<Value, std::uint8_t>)
            return "u8";
        else if constexpr (std::is_same_v<Value, std::int8_t>)
            return "i8";
        else if constexpr (std::is_same_v<Value, std::uint16_t>)
            return "u16";
        else if constexpr (std::is_same_v<Value, std::int16_t>)
            return "i16";
        else if constexpr (std::is_same_v<Value, std::int32_t>)
            return "i32";
        else if constexpr (std::is_same_v<Value, float>)
            return "f32";
        else if constexpr (std::is_same_v<Value, bool>)
            return "bool"; // one bit
        else
            static_assert(sizeof(Value) == 0, "a record's field of this type has no wire form");
    }

    // Every direction asks for the kind, so a field of a type with no wire form fails to compile
    // whether it is written, read or described.
    static constexpr const char* KIND = kind();
    static_assert(KIND != nullptr);
    using Wire = typename std::conditional_t<std::is_same_v<Value, bool> || std::is_floating_point_v<Value>,
        std::type_identity<Value>, std::make_signed<Value>>::type;
};

// A value that travels as a block of SIZE bytes it makes and takes itself (a board's checksum): written
// and read as one copy each way, described as "bytes<SIZE>".
template <typename Value>
concept FixedBytesField = requires(const Value& value, const typename Value::Bytes& bytes) {
    { Value::SIZE } -> std::convertible_to<std::size_t>;
    { value.toBytes() } -> std::same_as<typename Value::Bytes>;
    { Value::fromBytes(bytes) } -> std::same_as<Value>;
};

} // namespace qv
