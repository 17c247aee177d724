#include "platform/gui/MovieDef.h"

#include "platform/gui/MovieView.h"

namespace platform::gui {

MovieDef::MovieDef(std::string path, MovieData data, std::shared_ptr<CommandHandler> commandHandler,
                   RenderConfig renderConfig)
    : m_path(std::move(path)),
      m_data(std::move(data)),
      m_commandHandler(std::move(commandHandler)),
      m_renderConfig(std::move(renderConfig))
{
}

std::shared_ptr<MovieView> MovieDef::createInstance(FirstFrame firstFrame)
{
    auto view = std::make_shared<MovieView>(shared_from_this());
    if (firstFrame == FirstFrame::RunNow)
        view->restart();
    return view;
}

} // namespace platform::gui
