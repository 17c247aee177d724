#pragma once

#include "engine/core/Log.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceName.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace tamsic::resources {

// The resources of one kind, cached by name under a path prefix. A name is loaded once, on first
// use, and kept until the folder is destroyed; users hold weak references and check them before use.
// A name that failed is remembered as failed: later requests get the folder's error resource (or
// nothing) without trying the file again, until the name is loaded again on purpose. Folders with an
// error resource hand it out in place of what could not be loaded.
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

    // Loads the name (again, when it is cached or failed before) and caches the result under the name
    // as given; a failure is remembered.
    std::weak_ptr<Resource> load(const std::string& name)
    {
        std::shared_ptr<Resource> resource = loadFile(name);
        if (!resource) {
            m_failed.insert(name);
            return m_errorResource;
        }
        m_failed.erase(name);
        m_cache[name] = resource;
        return resource;
    }

    // The cached resource of the name, loading it on first use; a name that failed gives the error
    // resource at once.
    std::weak_ptr<Resource> get(const std::string& name)
    {
        const auto found = m_cache.find(name);
        if (found != m_cache.end())
            return found->second;
        if (m_failed.count(name) != 0)
            return m_errorResource;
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
    bool hasFailed(const std::string& name) const { return m_failed.count(name) != 0; }
    std::size_t getCachedCount() const { return m_cache.size(); }

private:
    std::shared_ptr<Resource> loadFile(const std::string& name)
    {
        // Names come from data files too: one may not reach outside the folder.
        if (!isSafeResourceName(name)) {
            util::log(util::LogLevel::Error, "Refusing resource name outside its folder: ", m_prefix, name);
            return nullptr;
        }
        return m_loader->load(m_prefix + name);
    }

    std::map<std::string, std::shared_ptr<Resource>> m_cache;
    std::set<std::string> m_failed;
    std::shared_ptr<ResourceLoader<Resource>> m_loader;
    std::weak_ptr<Resource> m_errorResource;
    std::string m_prefix;
};

} // namespace tamsic::resources
