#pragma once

#include "engine/core/Log.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceName.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace tamsic {

// The resources of one kind, cached by name under a path prefix. A name is loaded once, on first
// use, and kept until the folder is destroyed; users hold weak references and check them before use.
// A failed load is not cached: the next request tries the file again. Folders with an error resource
// hand it out in place of what could not be loaded.
template <typename Resource>
class ResourceFolder {
public:
    explicit ResourceFolder(std::shared_ptr<ResourceLoader<Resource>> loader) : m_loader(std::move(loader)) {}
    virtual ~ResourceFolder() = default;
    ResourceFolder(const ResourceFolder&) = delete;
    ResourceFolder& operator=(const ResourceFolder&) = delete;

    void setPrefix(std::string prefix) { m_prefix = std::move(prefix); }
    const std::string& getPrefix() const { return m_prefix; }

    // Loads the name and falls back to it from then on; it stays alive through its cache entry.
    void setErrorResource(const std::string& name) { m_errorResource = load(name); }

    // Loads the name (again, when it is cached) and caches the result under the name as given.
    std::weak_ptr<Resource> load(const std::string& name)
    {
        std::shared_ptr<Resource> resource = loadFile(name);
        if (!resource)
            return m_errorResource;
        m_cache[name] = resource;
        return resource;
    }

    // The cached resource of the name, loading it on first use.
    std::weak_ptr<Resource> get(const std::string& name)
    {
        const auto found = m_cache.find(name);
        if (found != m_cache.end())
            return found->second;
        return load(name);
    }

    // A new instance of the named resource that the caller owns; the folder keeps none. When the
    // name cannot be loaded: the error resource itself, or null.
    std::shared_ptr<Resource> createInstance(const std::string& name)
    {
        std::shared_ptr<Resource> resource = get(name).lock();
        if (!resource || resource == m_errorResource.lock())
            return resource;
        return m_loader->createInstance(resource);
    }

    bool isCached(const std::string& name) const { return m_cache.count(name) != 0; }
    std::size_t getCachedCount() const { return m_cache.size(); }

private:
    std::shared_ptr<Resource> loadFile(const std::string& name)
    {
        // Names come from data files too: one may not reach outside the folder.
        if (!isSafeResourceName(name)) {
            util::log(util::LOG_ERROR, "Refusing resource name outside its folder: ", m_prefix, name);
            return nullptr;
        }
        return m_loader->load(m_prefix + name);
    }

    std::map<std::string, std::shared_ptr<Resource>> m_cache;
    std::shared_ptr<ResourceLoader<Resource>> m_loader;
    std::weak_ptr<Resource> m_errorResource;
    std::string m_prefix;
};

} // namespace tamsic
