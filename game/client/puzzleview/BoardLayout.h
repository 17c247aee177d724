#pragma once

#include "engine/core/Matrix4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// Where the board stands before the camera, as the rules give it (PuzzleView reads it once): the side of
// a cell, and how far the board's middle lies above the camera's line, in world units.
struct BoardPlacement {
    float scale = 6.5f;
    float offset = -5.0f;
};

// Where the local board's cells stand: in the world before the camera, and in the space of the puzzle
// frame the block visuals hang in. The frame is scaled to the board on each axis.
class BoardLayout {
public:
    static constexpr float BOARD_DEPTH = -160.0f;
    // The size the frame models are made at, in units on each axis.
    static constexpr float FRAME_AUTHORED_SIZE = 8.0f;

    // Pixels on the screen: left, top, right, bottom.
    using ScreenRect = std::array<std::int32_t, 4>;

    explicit BoardLayout(const BoardPlacement& placement) : m_scale(placement.scale), m_offset(placement.offset) {}

    void setSize(std::int32_t width, std::int32_t height)
    {
        m_width = width;
        m_height = height;
    }
    std::int32_t getWidth() const { return m_width; }
    std::int32_t getHeight() const { return m_height; }
    float getScale() const { return m_scale; }
    float getOffset() const { return m_offset; }

    tamsic::util::Vector3 cellToWorld(std::int32_t x, std::int32_t y) const;
    // The frame-local position of a (fractional) cell.
    tamsic::util::Vector3 cellLocalPosition(float x, float y) const;
    // A block's scale in the frame's space.
    tamsic::util::Vector3 blockScale() const;
    // The scale of a flat mark over a cell (a star region, a line combo): a little over a block.
    tamsic::util::Vector3 overlayScale() const;
    // The frame's scale, which spans the board.
    tamsic::util::Vector3 frameScale() const;
    // The board's rectangle on a screen of the size; none when a corner does not land on it.
    std::optional<ScreenRect> screenRect(const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection,
                                         float screenWidth, float screenHeight) const;

    // Turns a column's model to lie along a row.
    static tamsic::util::Quaternion quarterTurnAboutZ();
    // See PuzzleView::lineDrawPlaces.
    static std::vector<float> lineDrawPlaces(std::int32_t place, float start, float offset, std::int32_t length);

private:
    float m_scale;
    float m_offset;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};

} // namespace qv
