/*
 * Keeps text settings in two generations of hash map. A lookup tries the recent one, then the
 * earlier one, whose hit moves across, and only then runs the fitter. A full recent generation
 * becomes the earlier one, and whatever was still there is dropped.
 */
#include "platform/gui/FittedTexts.h"

#include "platform/gui/GlyphAtlas.h"

#include <bit>
#include <functional>
#include <string>
#include <utility>

namespace platform::gui {

namespace {

std::size_t charactersOf(const TextFitter::Request& request, const TextFitter::Setting& setting)
{
    // The text counts as well as its lines: 10 characters set as lines of 6 and 3 count 19.
    std::size_t count = request.text.size();
    for (const std::u32string& line : setting.lines)
        count += line.size();
    return count;
}

void combine(std::size_t& hash, std::size_t value)
{
    hash ^= value + 0x9E3779B97F4A7C15ULL + (hash << 6) + (hash >> 2);
}

} // namespace

std::size_t FittedTexts::KeyHash::operator()(const Key& key) const
{
    const TextFitter::Request& request = key.request;
    std::size_t hash = std::hash<std::u32string>{}(request.text);
    combine(hash, std::hash<const GlyphAtlas*>{}(key.atlas));
    combine(hash, std::bit_cast<std::uint32_t>(request.box.width));
    combine(hash, std::bit_cast<std::uint32_t>(request.box.height));
    combine(hash, static_cast<std::size_t>(request.pixelSize));
    combine(hash, static_cast<std::size_t>(request.wrap) << 1 | static_cast<std::size_t>(request.fit));
    return hash;
}

const TextFitter::Setting& FittedTexts::setting(GlyphAtlas& atlas, TextFitter::Request request)
{
    Key key{&atlas, std::move(request)};
    if (const auto found = m_recent.find(key); found != m_recent.end())
        return found->second;
    if (const auto found = m_earlier.find(key); found != m_earlier.end()) {
        // Taken out before makeRoom, which may replace m_earlier and would destroy the entry with
        // it.
        Settings::node_type node = m_earlier.extract(found);
        makeRoom(charactersOf(node.key().request, node.mapped()));
        return m_recent.insert(std::move(node)).position->second;
    }
    TextFitter::Setting setting = TextFitter::set(atlas, key.request);
    if (atlas.overflowed()) {
        m_unkept = std::move(setting);
        return m_unkept;
    }
    makeRoom(charactersOf(key.request, setting));
    return m_recent.emplace(std::move(key), std::move(setting)).first->second;
}

void FittedTexts::makeRoom(std::size_t characters)
{
    // At 2048 kept settings the next one starts an empty generation. A setting above the character
    // bound by itself is still kept, and the next call then turns the generation over again.
    if (m_recent.size() >= MAX_KEPT || m_recentCharacters + characters > MAX_KEPT_CHARACTERS) {
        m_earlier = std::move(m_recent);
        m_recent.clear();
        m_recentCharacters = 0;
    }
    m_recentCharacters += characters;
}

} // namespace platform::gui
