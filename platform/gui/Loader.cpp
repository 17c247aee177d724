/*
 * Turns a path into a movie: the opener reads the bytes, the parser fills the data, and the
 * definition takes it with the current command handler and render settings before its texts are
 * translated. A failing step returns null with the reason in m_lastError.
 */
#include "platform/gui/Loader.h"

#include "platform/gui/CommandHandler.h"
#include "platform/gui/FileOpener.h"
#include "platform/gui/FontLib.h"
#include "platform/gui/FontMap.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/MovieParser.h"

#include <vector>

namespace platform::gui {

Loader::Loader() = default;
Loader::~Loader() = default;

// Every movie loads whole: no load flag changes how.
std::shared_ptr<MovieDef> Loader::createMovie(const std::string& path, std::uint32_t /*loadFlags*/)
{
    m_lastError.clear();
    std::vector<std::uint8_t> bytes;
    if (!m_fileOpener || !m_fileOpener->openFile(path, MovieParser::MAX_FILE_BYTES, bytes)) {
        m_lastError = "cannot open the file";
        return nullptr;
    }
    MovieData data;
    if (!MovieParser::parse(bytes, data, m_lastError))
        return nullptr;
    // A copy, so replacing values in the shared configuration later does not reach this movie.
    RenderConfig renderConfig = m_renderConfig ? *m_renderConfig : RenderConfig();
    auto movie = std::make_shared<MovieDef>(path, std::move(data), m_commandHandler, std::move(renderConfig));
    movie->translate(m_translator.get());
    return movie;
}

} // namespace platform::gui
