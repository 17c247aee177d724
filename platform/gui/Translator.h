#pragma once

#include <cstdint>
#include <string>

namespace platform::gui {

// Turns the texts of a movie into the player's language as the movie is loaded; the program
// supplies it.
class Translator {
public:
    virtual ~Translator() = default;

    virtual std::uint32_t getCaps() const = 0;
    // True with the translated text in result; false keeps the movie's own text.
    virtual bool translate(std::u16string& result, const std::u16string& key) = 0;
};

} // namespace platform::gui
