/*
 * Appends a movie's font names in call order, repeats included, and ignores a null movie.
 */
#include "platform/gui/FontLib.h"

#include "platform/gui/MovieDef.h"

namespace platform::gui {

void FontLib::addFontsFrom(const std::shared_ptr<MovieDef>& movie, Pin pin)
{
    if (!movie)
        return;
    const std::vector<std::string>& fonts = movie->data().fonts;
    m_fonts.insert(m_fonts.end(), fonts.begin(), fonts.end());
    if (pin == Pin::Pinned)
        m_pinned.push_back(movie);
}

} // namespace platform::gui
