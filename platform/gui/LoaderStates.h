#pragma once

#include <cstdint>
#include <memory>

namespace platform::gui {

class Renderer;

// Small loader settings that only hold values.

// How images inside movies are made; keepImageData keeps their pixels after upload.
struct ImageCreator {
    bool keepImageData = false;
};

// Which renderer draws the movies loaded from now on, with the renderer's flags.
struct RenderConfig {
    std::shared_ptr<Renderer> renderer;
    std::uint32_t renderFlags = 0;
};

// What the loader reports while parsing.
struct ParseControl {
    std::uint32_t parseFlags = 0;
};

// The glyph cache; movies draw their text through it.
struct FontCacheManager {
    bool dynamicCacheEnabled = false;
};

} // namespace platform::gui
