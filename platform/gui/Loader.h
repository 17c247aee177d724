#pragma once

#include "platform/gui/LoaderStates.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::gui {

class CommandHandler;
class FileOpener;
class FontLib;
class FontMap;
class MovieDef;
class Translator;

// Loads movie files through the program's file opener. The states set here apply to the movies
// loaded after they are set: texts go through the translator at load, and a movie keeps the
// command handler and render configuration it was loaded with.
class Loader {
public:
    Loader();
    ~Loader();
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    void setFileOpener(std::shared_ptr<FileOpener> opener) { m_fileOpener = std::move(opener); }
    const std::shared_ptr<FileOpener>& getFileOpener() const { return m_fileOpener; }
    void setTranslator(std::shared_ptr<Translator> translator) { m_translator = std::move(translator); }
    const std::shared_ptr<Translator>& getTranslator() const { return m_translator; }
    void setCommandHandler(std::shared_ptr<CommandHandler> handler) { m_commandHandler = std::move(handler); }
    const std::shared_ptr<CommandHandler>& getCommandHandler() const { return m_commandHandler; }
    void setFontMap(std::shared_ptr<FontMap> fontMap) { m_fontMap = std::move(fontMap); }
    const std::shared_ptr<FontMap>& getFontMap() const { return m_fontMap; }
    void setFontLib(std::shared_ptr<FontLib> fontLib) { m_fontLib = std::move(fontLib); }
    const std::shared_ptr<FontLib>& getFontLib() const { return m_fontLib; }
    void setImageCreator(std::shared_ptr<ImageCreator> creator) { m_imageCreator = std::move(creator); }
    const std::shared_ptr<ImageCreator>& getImageCreator() const { return m_imageCreator; }
    void setRenderConfig(std::shared_ptr<RenderConfig> config) { m_renderConfig = std::move(config); }
    const std::shared_ptr<RenderConfig>& getRenderConfig() const { return m_renderConfig; }
    void setParseControl(std::shared_ptr<ParseControl> control) { m_parseControl = std::move(control); }
    const std::shared_ptr<ParseControl>& getParseControl() const { return m_parseControl; }
    FontCacheManager& getFontCacheManager() { return m_fontCacheManager; }

    // Null when there is no file opener, the file cannot be read or is not a valid movie; the
    // reason is kept in lastError(). Load flags are accepted for the program's calls and unused.
    std::shared_ptr<MovieDef> createMovie(const std::string& path, std::uint32_t loadFlags);
    const std::string& lastError() const { return m_lastError; }

private:
    std::shared_ptr<FileOpener> m_fileOpener;
    std::shared_ptr<Translator> m_translator;
    std::shared_ptr<CommandHandler> m_commandHandler;
    std::shared_ptr<FontMap> m_fontMap;
    std::shared_ptr<FontLib> m_fontLib;
    std::shared_ptr<ImageCreator> m_imageCreator;
    std::shared_ptr<RenderConfig> m_renderConfig;
    std::shared_ptr<ParseControl> m_parseControl;
    FontCacheManager m_fontCacheManager;
    std::string m_lastError;
};

} // namespace platform::gui
