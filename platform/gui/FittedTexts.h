#pragma once

#include "platform/gui/TextFitter.h"

#include <cstddef>
#include <unordered_map>

namespace platform::gui {

class GlyphAtlas;

// The settings of the texts drawn lately, so that a text shown frame after frame is set once, and set
// again only when its text, box, size, wrap or font changes (a new language changes the text). The
// settings last drawn are kept, up to a bound on their number and their characters; the ones not
// drawn since the bound was last reached are dropped.
class FittedTexts {
public:
    static constexpr std::size_t MAX_KEPT = 2048;
    static constexpr std::size_t MAX_KEPT_CHARACTERS = std::size_t{1} << 20;

    // The text's setting in the atlas's font; the reference holds until the next call.
    const TextFitter::Setting& setting(GlyphAtlas& atlas, TextFitter::Request request);

private:
    struct Key {
        const GlyphAtlas* atlas = nullptr;
        TextFitter::Request request;

        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    using Settings = std::unordered_map<Key, TextFitter::Setting, KeyHash>;

    // Makes room for a setting of this many characters (its text and its lines) in m_recent.
    void makeRoom(std::size_t characters);

    Settings m_recent;  // set or drawn since the bound was last reached
    Settings m_earlier; // drawn before that: moved back to m_recent when drawn again
    std::size_t m_recentCharacters = 0;
    // A setting made while its atlas was full measured the glyphs that found no room as nothing; it
    // is drawn this once and not kept (the renderer clears the atlas and draws again).
    TextFitter::Setting m_unkept;
};

} // namespace platform::gui
