#pragma once

#include <memory>
#include <string>

namespace tamsic::resources {

// Turns one file into a resource of its kind for a ResourceFolder.
template <typename Resource>
class ResourceLoader {
public:
    ResourceLoader() = default;
    virtual ~ResourceLoader() = default;
    ResourceLoader(const ResourceLoader&) = delete;
    ResourceLoader& operator=(const ResourceLoader&) = delete;

    // A new resource from the file at the path, or null (the loader logs why).
    virtual std::shared_ptr<Resource> load(const std::string& path) = 0;

    // A new instance of a loaded resource for one user, or null for kinds that have none.
    virtual std::shared_ptr<Resource> createInstance(const std::shared_ptr<Resource>& resource)
    {
        static_cast<void>(resource);
        return nullptr;
    }
};

} // namespace tamsic::resources
