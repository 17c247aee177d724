#pragma once

#include "engine/core/Log.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tamsic::resources {

// Makes one kind of object for a factory; what it takes and builds belongs to its user.
template <typename Product, typename... Args>
class Creator {
public:
    Creator() = default;
    virtual ~Creator() = default;
    Creator(const Creator&) = delete;
    Creator& operator=(const Creator&) = delete;

    virtual std::unique_ptr<Product> create(Args... args) = 0;
};

// Creators by class-type name, for factories that build objects named in data files.
template <typename CreatorType>
class CreatorRegistry {
public:
    // The first creator of a name stays; a second one is dropped with an Error line.
    void registerCreator(const std::string& name, std::shared_ptr<CreatorType> creator)
    {
        if (!m_creators.emplace(name, std::move(creator)).second)
            util::log(util::LogLevel::Error, "Could not find creator for class type: ", name);
    }

    // Null when no creator has the name; the factory logs that in its own words.
    std::shared_ptr<CreatorType> findCreator(const std::string& name) const
    {
        const auto found = m_creators.find(name);
        return found == m_creators.end() ? nullptr : found->second;
    }

    std::vector<std::string> getNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : m_creators)
            names.push_back(entry.first);
        return names;
    }

private:
    std::map<std::string, std::shared_ptr<CreatorType>> m_creators;
};

} // namespace tamsic::resources
