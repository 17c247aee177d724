#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform::gui {

class MovieDef;

// The fonts movies may use, taken from font movies.
class FontLib {
public:
    // Adds the movie's fonts; a pinned movie is kept alive by the library.
    void addFontsFrom(const std::shared_ptr<MovieDef>& movie, bool pinned);

    const std::vector<std::string>& fonts() const { return m_fonts; }
    const std::vector<std::shared_ptr<MovieDef>>& pinnedMovies() const { return m_pinned; }

private:
    std::vector<std::string> m_fonts;
    std::vector<std::shared_ptr<MovieDef>> m_pinned;
};

} // namespace platform::gui
