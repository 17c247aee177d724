/*
 * Holds a parsed movie, translates its texts and makes views that share it.
 */
#include "platform/gui/MovieDef.h"

#include "platform/gui/MovieView.h"
#include "platform/gui/Translator.h"

namespace platform::gui {

// m_fileTexts copies from m_data, so m_data must stay declared before it.
MovieDef::MovieDef(std::string path, MovieData data, std::shared_ptr<CommandHandler> commandHandler,
                   RenderConfig renderConfig)
    : m_path(std::move(path)),
      m_data(std::move(data)),
      m_fileTexts(m_data.texts),
      m_commandHandler(std::move(commandHandler)),
      m_renderConfig(std::move(renderConfig))
{
}

void MovieDef::translate(Translator* translator)
{
    // Starting from the file's texts keeps a second language from translating the first one's
    // output.
    m_data.texts = m_fileTexts;
    if (translator == nullptr)
        return;
    for (auto& [name, text] : m_data.texts) {
        std::u16string translated;
        if (translator->translate(translated, text))
            text = std::move(translated);
    }
}

std::shared_ptr<MovieView> MovieDef::createInstance(FirstFrame firstFrame)
{
    // The movie must already be owned by a shared_ptr, or shared_from_this throws.
    auto view = std::make_shared<MovieView>(shared_from_this());
    if (firstFrame == FirstFrame::RunNow)
        view->restart();
    return view;
}

} // namespace platform::gui
