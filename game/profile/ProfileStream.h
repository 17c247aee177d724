#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// One direction of the ".profile" file's fields, little-endian and unaligned. The file's fields are
// listed once, in functions that take a stream: writing, each field's value is appended to the bytes;
// reading, each field is taken out of them into the same variable. Writer and reader then cannot
// disagree on the order or the kinds of the fields.
//
// A read that would run past the end leaves its variable as it was and fails the stream; every field
// after it reads nothing. A text is a u32 count of UTF-16 code units, then the units; its count is
// checked against the bytes left before anything is taken, so a spoiled count allocates nothing.
class ProfileStream {
public:
    static ProfileStream writing(std::vector<std::uint8_t>& bytes);
    static ProfileStream reading(const std::vector<std::uint8_t>& bytes);

    bool isReading() const { return m_in != nullptr; }
    // False once a read ran past the end.
    bool isValid() const { return m_valid; }

    void field(std::uint32_t& value);
    void field(std::int32_t& value);
    // The IEEE 754 bits as they are, whatever number they hold.
    void field(float& value);
    // A surrogate without its other half cannot be held as wide text: it is read as U+D800, which
    // isStorableName refuses, so a name spoiled that way is not taken.
    void field(std::wstring& value);

    template <typename Value, std::size_t Count>
    void field(std::array<Value, Count>& values)
    {
        for (Value& value : values)
            field(value);
    }

private:
    ProfileStream(std::vector<std::uint8_t>* out, const std::vector<std::uint8_t>* in) : m_out(out), m_in(in) {}

    // Reading: whether count more bytes are there; fails the stream when not.
    bool has(std::size_t count);
    void append(std::size_t bytes, std::uint32_t value);
    // Reading: the next bytes (at most 4) as one little-endian number; has() was asked first.
    std::uint32_t take(std::size_t bytes);

    std::vector<std::uint8_t>* m_out;
    const std::vector<std::uint8_t>* m_in;
    std::size_t m_position = 0;
    bool m_valid = true;
};

} // namespace qv
