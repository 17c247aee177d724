#include "platform/gui/MovieLayout.h"

#include <algorithm>

namespace platform::gui {

namespace {

float placeOnAxis(Edge anchor, float position, float authored, float available, float scale)
{
    switch (anchor) {
    case Edge::Start: return position * scale;
    case Edge::Centre: return available * 0.5f + (position - authored * 0.5f) * scale;
    case Edge::End: return available - (authored - position) * scale;
    }
    return position * scale;
}

} // namespace

float MovieLayout::scale(const MovieData& data, float width, float height)
{
    if (data.width <= 0 || data.height <= 0)
        return 1.0f;
    return std::max(std::min(width / static_cast<float>(data.width), height / static_cast<float>(data.height)), 0.0f);
}

std::vector<PixelRect> MovieLayout::place(const MovieData& data, float width, float height)
{
    const float factor = scale(data, width, height);
    std::vector<PixelRect> rects;
    rects.reserve(data.elements.size());
    for (const ElementDefinition& element : data.elements) {
        PixelRect rect;
        rect.width = static_cast<float>(element.width) * factor;
        rect.height = static_cast<float>(element.height) * factor;
        const auto x = static_cast<float>(element.x);
        const auto y = static_cast<float>(element.y);
        if (element.parent >= 0) {
            const PixelRect& parent = rects[static_cast<std::size_t>(element.parent)];
            rect.x = parent.x + x * factor;
            rect.y = parent.y + y * factor;
        } else {
            rect.x = placeOnAxis(element.anchorX, x, static_cast<float>(data.width), width, factor);
            rect.y = placeOnAxis(element.anchorY, y, static_cast<float>(data.height), height, factor);
        }
        rects.push_back(rect);
    }
    return rects;
}

} // namespace platform::gui
