/*
 * Loads models for the resource manager: opens the file, has readModelLib parse it into a
 * ModelData and builds a Model from that. Failures to open, to parse or to build that raise
 * util::Exception are logged and come back as null.
 */
#include "engine/scene/ModelLoader.h"

#include "engine/core/Exception.h"
#include "engine/core/FileAccess.h"
#include "engine/core/Log.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Model.h"
#include "engine/scene/ModelData.h"
#include "engine/scene/ModelLibReader.h"

#include <string>

namespace tamsic::scene {

using util::LogLevel;

void ModelLoader::installFolder(graphics::RenderSystem& renderSystem, resources::ResourceManager& resources)
{
    // The loader keeps plain pointers to the render system and the manager, so both must outlive
    // it.
    auto folder = std::make_unique<resources::ResourceFolder<Model>>(std::make_shared<ModelLoader>(renderSystem, resources));
    folder->setPrefix("data/models/");
    resources.setModelFolder(std::move(folder));
}

std::shared_ptr<Model> ModelLoader::load(const std::string& path)
{
    util::FileHandle file = util::INVALID_FILE_HANDLE;
    if (!util::openFile(path, util::FILE_MODE_READ, file)) {
        util::log(LogLevel::Error, "Could not load model:", path, "; Unable to open file!");
        return nullptr;
    }
    ModelData data;
    std::string why;
    // Passing why keeps the reader from logging, so a refused file gives one line, with its path.
    // The file is closed before the result is looked at, which covers both outcomes.
    const bool read = readModelLib(file, data, &why);
    util::closeFile(file);
    if (!read) {
        // One line for the file, with the reader's reason.
        util::log(LogLevel::Error, "Could not read model file :", path, "; ", why);
        return nullptr;
    }
    try {
        return std::make_shared<Model>(*m_renderSystem, data, *m_resources);
    } catch (const util::Exception& exception) {
        util::log(LogLevel::Error, "Could not load model entity: ", exception.what());
        return nullptr;
    }
}

std::shared_ptr<Model> ModelLoader::createInstance(const std::shared_ptr<Model>& model) { return model->clone(); }

} // namespace tamsic::scene
