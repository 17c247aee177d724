/*
 * Converts board cells to positions in the world, in the scaled puzzle frame and on the screen,
 * from the board's size, cell scale and offset. Rows count downwards while y points up, so each
 * conversion flips y. Sizes start at zero, so setSize must come before the results mean anything.
 */
#include "game/client/puzzleview/BoardLayout.h"

#include "engine/core/MathUtil.h"

#include <cmath>

namespace qv {

using tamsic::util::finiteOr;
using tamsic::util::Vector3;

namespace {

constexpr float OVERLAY_SCALE = 1.05f;
constexpr float HALF_TURN = 3.14159265f;
constexpr float QUARTER_TURN = HALF_TURN / 2.0f;

// Brings a value into 0 up to, but not including, length. fmod keeps the sign, so -1 on a length
// of 8 becomes 7. A tiny negative value can round up to length itself when it is added, which the
// last line turns into 0.
float wrap(float value, float length)
{
    if (length <= 0.0f)
        return 0.0f;
    float wrapped = std::fmod(value, length);
    if (wrapped < 0.0f)
        wrapped += length;
    return wrapped >= length ? 0.0f : wrapped;
}

} // namespace

Vector3 BoardLayout::cellToWorld(std::int32_t x, std::int32_t y) const
{
    const float s = m_scale;
    // The half cell aims at the cell's centre. On an 8 by 8 board with scale 6.5 and offset -5,
    // cell (0, 0) lands at x -22.75, y 17.75 and z -156.75.
    return {s * (static_cast<float>(x) + 0.5f) - static_cast<float>(m_width) * s / 2.0f,
            static_cast<float>(m_height) * s / 2.0f - s * (static_cast<float>(y) + 0.5f) + m_offset,
            s / 2.0f + BOARD_DEPTH};
}

// The frame is scaled to the board on each axis, so a cell is s over that axis' frame scale: 8 / W
// across and 8 / H down, which keeps blocks square on a board that is not.
Vector3 BoardLayout::blockScale() const
{
    const float across = m_width > 0 ? FRAME_AUTHORED_SIZE / static_cast<float>(m_width) : 0.0f;
    const float down = m_height > 0 ? FRAME_AUTHORED_SIZE / static_cast<float>(m_height) : 0.0f;
    return {across, down, 1.0f};
}

Vector3 BoardLayout::overlayScale() const
{
    const Vector3 k = blockScale();
    return {OVERLAY_SCALE * k.x, OVERLAY_SCALE * k.y, 1.0f};
}

Vector3 BoardLayout::frameScale() const
{
    // Multiplied by blockScale this gives the cell scale back. For a width of 6 and a scale of
    // 6.5, 4.875 times 8 / 6 is 6.5.
    return {static_cast<float>(m_width) * m_scale / FRAME_AUTHORED_SIZE,
            static_cast<float>(m_height) * m_scale / FRAME_AUTHORED_SIZE, 1.0f};
}

Vector3 BoardLayout::cellLocalPosition(float x, float y) const
{
    // The frame's scale is divided out here, since the parent applies it again. The board's offset
    // is not included, so the frame's own position has to carry it.
    const Vector3 k = blockScale();
    return {finiteOr((x + 0.5f - static_cast<float>(m_width) / 2.0f) * k.x, 0.0f),
            finiteOr((static_cast<float>(m_height) / 2.0f - 0.5f - y) * k.y, 0.0f), 0.0f};
}

std::optional<BoardLayout::ScreenRect> BoardLayout::screenRect(const tamsic::util::Matrix4& view,
    const tamsic::util::Matrix4& projection, float screenWidth, float screenHeight) const
{
    const float s = m_scale;
    const float o = m_offset;
    const float halfWidth = static_cast<float>(m_width) * s / 2.0f;
    const float halfHeight = static_cast<float>(m_height) * s / 2.0f;
    tamsic::util::Vector2 topLeft;
    tamsic::util::Vector2 bottomRight;
    // A viewport of 1 by 1 yields fractions of the screen, which are scaled to pixels below.
    if (!tamsic::util::worldToScreen(1.0f, 1.0f, {-halfWidth, halfHeight + o, BOARD_DEPTH}, view, projection, topLeft) ||
        !tamsic::util::worldToScreen(1.0f, 1.0f, {halfWidth, -halfHeight + o, BOARD_DEPTH}, view, projection,
                                     bottomRight))
        return std::nullopt;
    const float rect[4] = {topLeft.x * screenWidth, topLeft.y * screenHeight, bottomRight.x * screenWidth,
                           bottomRight.y * screenHeight};
    // This must precede the order test, because comparisons with NaN are false and would let it
    // through.
    for (const float edge : rect)
        if (!std::isfinite(edge))
            return std::nullopt;
    // Corners behind the camera land on the screen mirrored.
    if (rect[2] <= rect[0] || rect[3] <= rect[1])
        return std::nullopt;
    const auto pixel = [](float edge) { return tamsic::util::truncateToInt32(std::round(edge)); };
    return ScreenRect{pixel(rect[0]), pixel(rect[1]), pixel(rect[2]), pixel(rect[3])};
}

tamsic::util::Quaternion BoardLayout::quarterTurnAboutZ()
{
    return tamsic::util::quaternionFromAxisAngle({0.0f, 0.0f, 1.0f}, QUARTER_TURN);
}

std::vector<float> BoardLayout::lineDrawPlaces(std::int32_t place, float start, float offset, std::int32_t length)
{
    if (length <= 0)
        return {};
    const float lengthF = static_cast<float>(length);
    const float shifted = wrap(static_cast<float>(place) + finiteOr(start, 0.0f), lengthF);
    const float drawn = wrap(shifted + finiteOr(offset, 0.0f), lengthF);
    // Past the last whole place the block straddles the edge, so it is drawn at both ends. On a
    // length of 8, place 6 with an offset of 1.5 gives 7.5 and returns -0.5 and 7.5, while exactly
    // 7 returns one place.
    if (drawn > lengthF - 1.0f)
        return {drawn - lengthF, drawn};
    return {drawn};
}

} // namespace qv
