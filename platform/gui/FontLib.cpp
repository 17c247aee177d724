#include "platform/gui/FontLib.h"

#include "platform/gui/MovieDef.h"

namespace platform::gui {

void FontLib::addFontsFrom(const std::shared_ptr<MovieDef>& movie, bool pinned)
{
    if (!movie)
        return;
    const std::vector<std::string>& fonts = movie->data().fonts;
    m_fonts.insert(m_fonts.end(), fonts.begin(), fonts.end());
    if (pinned)
        m_pinned.push_back(movie);
}

} // namespace platform::gui
