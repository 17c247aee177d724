#pragma once

#include "engine/gui/GUI.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/MovieView.h"
#include "platform/gui/Viewport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

// A screen size the options offer, in pixels.
struct ScreenSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

inline std::ostream& operator<<(std::ostream& out, const ScreenSize& size)
{
    return out << size.width << "x" << size.height;
}

// A rectangle on the screen in pixels, named after the movie and element it belongs to
// ("movie/element").
struct ScreenRect {
    std::string name;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    bool overlaps(const ScreenRect& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

// A shown element of a drawn movie (one no other covers), in screen pixels, with its kind, its text's
// height and whether it draws anything: a panel with no fill only holds others, and a list with
// neither columns nor a text only counts.
struct PlacedElement {
    ScreenRect rect;
    platform::gui::ElementKind kind = platform::gui::ElementKind::Panel;
    float textPixels = 0.0f;
    bool drawsNothing = false;
};

inline bool drawsNothing(const platform::gui::ElementDefinition& element)
{
    switch (element.kind) {
    case platform::gui::ElementKind::Panel:
        return (element.color >> 24) == 0;
    case platform::gui::ElementKind::List:
        return element.columns.empty() && element.text.empty();
    default:
        return false;
    }
}

inline std::vector<PlacedElement> placedElements(const std::string& name, const tamsic::gui::GUI* movie)
{
    std::vector<PlacedElement> shown;
    if (movie == nullptr || !movie->isDrawn())
        return shown;
    const platform::gui::MovieView& view = movie->getMovieView();
    platform::gui::Viewport viewport;
    view.getViewport(viewport);
    const auto& elements = view.definition().data().elements;
    const std::vector<platform::gui::PixelRect> placed = view.layout();
    const float pixelsPerUnit = static_cast<float>(viewport.width) / static_cast<float>(view.definition().getWidth());
    for (std::size_t i = 0; i < elements.size() && i < placed.size(); ++i) {
        if (!view.isShown(i) || placed[i].width <= 0.0f || placed[i].height <= 0.0f)
            continue;
        const float left = static_cast<float>(viewport.left) + placed[i].x;
        const float top = static_cast<float>(viewport.top) + placed[i].y;
        shown.push_back({{name + "/" + elements[i].id, left, top, left + placed[i].width, top + placed[i].height},
            elements[i].kind, static_cast<float>(elements[i].fontSize) * pixelsPerUnit, drawsNothing(elements[i])});
    }
    return shown;
}

// The shown elements of a drawn movie that draw something, in screen pixels; every label's text height
// is checked against the smallest readable one.
inline std::vector<ScreenRect> shownElements(const std::string& name, const tamsic::gui::GUI* movie,
                                             float minimumTextPixels)
{
    std::vector<ScreenRect> rects;
    for (const PlacedElement& element : placedElements(name, movie)) {
        if (element.kind == platform::gui::ElementKind::Label) {
            EXPECT_GE(element.textPixels, minimumTextPixels) << element.rect.name;
        }
        if (element.drawsNothing)
            continue;
        rects.push_back(element.rect);
    }
    return rects;
}

// The texts of a drawn movie that come nearer the screen's edges than a third of their height, one a
// line: a text that touches the edge reads as cut off.
inline std::string textsAtTheScreensEdge(const std::string& name, const tamsic::gui::GUI* movie, float screenWidth,
                                         float screenHeight)
{
    std::string found;
    for (const PlacedElement& element : placedElements(name, movie)) {
        if (element.kind != platform::gui::ElementKind::Label && element.kind != platform::gui::ElementKind::List)
            continue;
        const float margin = element.textPixels / 3.0f;
        const ScreenRect& rect = element.rect;
        if (rect.left < margin || rect.top < margin || rect.right > screenWidth - margin ||
            rect.bottom > screenHeight - margin)
            found += rect.name + "\n";
    }
    return found;
}

// Pairs of rectangles of different movies that overlap, one a line; empty when none do.
inline std::string overlapsBetweenMovies(const std::vector<ScreenRect>& rects)
{
    const auto movieOf = [](const std::string& id) { return id.substr(0, id.find('/')); };
    std::string found;
    for (std::size_t i = 0; i < rects.size(); ++i)
        for (std::size_t j = i + 1; j < rects.size(); ++j)
            if (movieOf(rects[i].name) != movieOf(rects[j].name) && rects[i].overlaps(rects[j]))
                found += rects[i].name + " over " + rects[j].name + "\n";
    return found;
}

} // namespace testsupport
