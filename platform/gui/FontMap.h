#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace platform::gui {

// Which library font stands in for a font name the movies use.
class FontMap {
public:
    struct Entry {
        std::string libraryFont;
        std::uint32_t flags = 0;
        float scale = 1.0f;

        bool operator==(const Entry& other) const = default;
    };

    // A name mapped again takes the new entry.
    void mapFont(const std::string& movieFont, const std::string& libraryFont, std::uint32_t flags, float scale)
    {
        m_entries[movieFont] = Entry{libraryFont, flags, scale};
    }

    const std::map<std::string, Entry>& entries() const { return m_entries; }

private:
    std::map<std::string, Entry> m_entries;
};

} // namespace platform::gui
