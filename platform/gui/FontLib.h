#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gui {

class MovieDef;

// The fonts movies may use, taken from font movies.
class FontLib {
public:
    // Whether the library keeps the movie alive (pinned) or leaves that to its owner.
    enum class Pin : std::uint8_t { Loose, Pinned };
    // Adds the movie's fonts.
    void addFontsFrom(const std::shared_ptr<MovieDef>& movie, Pin pin);

    const std::vector<std::string>& fonts() const { return m_fonts; }
    const std::vector<std::shared_ptr<MovieDef>>& pinnedMovies() const { return m_pinned; }

private:
    std::vector<std::string> m_fonts;
    std::vector<std::shared_ptr<MovieDef>> m_pinned;
};

} // namespace platform::gui
