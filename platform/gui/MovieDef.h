#pragma once

#include "platform/gui/LoaderStates.h"
#include "platform/gui/MovieData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::gui {

class CommandHandler;
class MovieView;
class Translator;

// A loaded movie file: what it holds and the loader settings it was loaded with. Views of it play
// independently.
class MovieDef : public std::enable_shared_from_this<MovieDef> {
public:
    MovieDef(std::string path, MovieData data, std::shared_ptr<CommandHandler> commandHandler,
             RenderConfig renderConfig);
    MovieDef(const MovieDef&) = delete;
    MovieDef& operator=(const MovieDef&) = delete;

    std::int32_t getWidth() const { return m_data.width; }
    std::int32_t getHeight() const { return m_data.height; }
    float getFrameRate() const { return m_data.frameRate; }
    std::int32_t getFrameCount() const { return m_data.frameCount; }
    const std::string& getPath() const { return m_path; }
    const MovieData& data() const { return m_data; }

    // Whether a new view runs its first frame's commands at once or leaves them to its first advance.
    enum class FirstFrame : std::uint8_t { Deferred, RunNow };
    // A new view at the first frame.
    std::shared_ptr<MovieView> createInstance(FirstFrame firstFrame);

    // The texts anew from the movie file's own through the translator (none: the file's own), so a
    // language chosen later reaches the movies loaded before it.
    void translate(Translator* translator);

    const std::shared_ptr<CommandHandler>& commandHandler() const { return m_commandHandler; }
    const RenderConfig& renderConfig() const { return m_renderConfig; }

private:
    std::string m_path;
    MovieData m_data;
    std::vector<std::pair<std::string, std::u16string>> m_fileTexts;
    std::shared_ptr<CommandHandler> m_commandHandler;
    RenderConfig m_renderConfig;
};

} // namespace platform::gui
