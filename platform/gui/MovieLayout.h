#pragma once

#include "platform/gui/MovieData.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace platform::gui {

// A rectangle in viewport pixels.
struct PixelRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool contains(float px, float py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    bool overlaps(const PixelRect& other) const
    {
        return x < other.x + other.width && other.x < x + width && y < other.y + other.height && other.y < y + height;
    }
    float centreX() const { return x + width * 0.5f; }
    float centreY() const { return y + height * 0.5f; }
};

// Places a movie's elements in a viewport. The movie is scaled uniformly to fit; an element on the
// movie keeps its distance to the edge it is anchored to (or to the centre), so a movie drawn at
// another aspect than it was authored for spreads out instead of stretching. Children follow their
// parent's corner.
class MovieLayout {
public:
    // The authored-unit to pixel factor.
    static float scale(const MovieData& data, float width, float height);
    // Whether an element is shown now.
    using ShownTest = std::function<bool(std::size_t element)>;

    // One rectangle per element, in the order of data.elements; with no test every element counts
    // as shown, so nothing closes up.
    static std::vector<PixelRect> place(const MovieData& data, float width, float height,
                                        const ShownTest& shown = {});
};

} // namespace platform::gui
