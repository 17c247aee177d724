/*
 * Turns authored element boxes into pixel rectangles. One uniform factor is taken from the
 * viewport, upward shifts are gathered for panels that close up over hidden children, and then
 * each box is scaled and placed in list order. Elements without a parent are placed against the
 * viewport by their anchors, the others from their parent's finished rectangle, so a parent has to
 * stand before its children in data.elements.
 */
#include "platform/gui/MovieLayout.h"

#include <algorithm>
#include <utility>

namespace platform::gui {

namespace {

// The two axes are placed apart, each with its own anchor. With 800 units authored, 1000 pixels
// available and a scale of 1, position 700 lands at 700 from Start, at 500 + 300 = 800 from Centre
// and at 1000 - 100 = 900 from End.
float placeOnAxis(Edge anchor, float position, float authored, float available, float scale)
{
    switch (anchor) {
    case Edge::Start: return position * scale;
    case Edge::Centre: return available * 0.5f + (position - authored * 0.5f) * scale;
    case Edge::End: return available - (authored - position) * scale;
    }
    return position * scale;
}

// How far up, in authored units, each child of a closing-up panel moves: by the stretches above it
// that hidden children take and no shown child does.
std::vector<float> closeUpShifts(const MovieData& data, std::size_t panel, const MovieLayout::ShownTest& shown)
{
    struct Band {
        float top;
        float bottom;
        bool shown;
    };
    std::vector<Band> bands;
    std::vector<float> edges;
    for (std::size_t i = panel + 1; i < data.elements.size(); ++i) {
        const ElementDefinition& child = data.elements[i];
        if (child.parent != static_cast<std::int32_t>(panel))
            continue;
        const auto top = static_cast<float>(child.y);
        const auto bottom = static_cast<float>(child.y + child.height);
        bands.push_back({top, bottom, shown(i)});
        edges.insert(edges.end(), {top, bottom});
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // The gaps as stretches between neighbouring edges.
    std::vector<std::pair<float, float>> gaps;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        // No child begins or ends between two neighbouring edges, so the middle speaks for the
        // whole stretch. A hidden child at 10 to 30 and a shown one at 20 to 40 leave only 10 to
        // 20 as a gap, and a child starting at 40 moves up by 10.
        const float middle = (edges[i] + edges[i + 1]) * 0.5f;
        bool hiddenThere = false;
        bool shownThere = false;
        for (const Band& band : bands) {
            if (middle < band.top || middle >= band.bottom)
                continue;
            (band.shown ? shownThere : hiddenThere) = true;
        }
        if (hiddenThere && !shownThere)
            gaps.emplace_back(edges[i], edges[i + 1]);
    }
    std::vector<float> shifts(data.elements.size(), 0.0f);
    // Direct children alone get a shift; deeper ones move along because they are placed from their
    // parent's rectangle.
    for (std::size_t i = panel + 1; i < data.elements.size(); ++i) {
        if (data.elements[i].parent != static_cast<std::int32_t>(panel))
            continue;
        for (const auto& [top, bottom] : gaps)
            if (bottom <= static_cast<float>(data.elements[i].y))
                shifts[i] += bottom - top;
    }
    return shifts;
}

} // namespace

float MovieLayout::scale(const MovieData& data, float width, float height)
{
    if (data.width <= 0 || data.height <= 0)
        return 1.0f;
    return std::max(std::min(width / static_cast<float>(data.width), height / static_cast<float>(data.height)), 0.0f);
}

std::vector<PixelRect> MovieLayout::place(const MovieData& data, float width, float height, const ShownTest& shown)
{
    const float factor = scale(data, width, height);
    std::vector<float> shifts(data.elements.size(), 0.0f);
    if (shown) {
        for (std::size_t i = 0; i < data.elements.size(); ++i) {
            if (!data.elements[i].closesUp)
                continue;
            const std::vector<float> panelShifts = closeUpShifts(data, i, shown);
            for (std::size_t child = 0; child < shifts.size(); ++child)
                shifts[child] += panelShifts[child];
        }
    }
    std::vector<PixelRect> rects;
    rects.reserve(data.elements.size());
    for (const ElementDefinition& element : data.elements) {
        PixelRect rect;
        rect.width = static_cast<float>(element.width) * factor;
        rect.height = static_cast<float>(element.height) * factor;
        const auto x = static_cast<float>(element.x);
        // The rectangle is pushed at the end of the round, so rects.size() is still the index of
        // this element.
        const float y = static_cast<float>(element.y) - shifts[rects.size()];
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
