#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class BlockElement;

// Block kinds: the four resources and poison, which joins no group of its own. The value is the
// number the kind has in messages and in the board's checksum.
enum class BlockKind : std::int32_t { Attack, Defense, Boost, Disrupt, Poison };

constexpr BlockKind BLOCK_KINDS[] = {
    BlockKind::Attack, BlockKind::Defense, BlockKind::Boost, BlockKind::Disrupt, BlockKind::Poison};

constexpr std::int32_t toWire(BlockKind kind) { return static_cast<std::int32_t>(kind); }

// A number from a message or a file as a block kind; numbers outside Attack..Poison have none.
constexpr std::optional<BlockKind> toBlockKind(std::int32_t value)
{
    if (value < toWire(BlockKind::Attack) || value > toWire(BlockKind::Poison))
        return std::nullopt;
    return static_cast<BlockKind>(value);
}

// The members of one connected same-kind group, in the order the flood fill met them. The group
// owns its elements; an element only points back at its group.
using BlockGroup = std::vector<std::shared_ptr<BlockElement>>;

// One block of the puzzle board: its cell, its kind, the slide and fall state observers animate,
// and its star timer.
class BlockElement {
public:
    // Whether a new star's countdown starts at once or waits until it is resumed.
    enum class StarTimer : std::uint8_t { Paused, Running };

    BlockElement(const std::shared_ptr<BlockGroup>& group, std::int32_t id, std::int32_t x, std::int32_t y,
        BlockKind kind);

    std::int32_t getId() const { return m_id; }
    BlockKind getKind() const { return m_kind; }
    std::int32_t getX() const { return m_x; }
    std::int32_t getY() const { return m_y; }
    void setX(std::int32_t x) { m_x = x; }
    void setY(std::int32_t y) { m_y = y; }

    bool isFalling() const { return m_falling; }
    void setFalling(bool falling) { m_falling = falling; }

    bool isMoving() const { return m_moving; }
    float getMoveOffset() const { return m_moveOffset; }
    std::int32_t getMoveAmount() const { return m_moveAmount; }
    void setMoving(bool moving) { m_moving = moving; }
    void setMoveOffset(float offset) { m_moveOffset = offset; }
    void setMoveAmount(std::int32_t amount) { m_moveAmount = amount; }

    // Empty once the group has been dropped (the element left the board with it).
    std::shared_ptr<BlockGroup> getGroup() const { return m_group.lock(); }
    void setGroup(const std::shared_ptr<BlockGroup>& group) { m_group = group; }

    void makeStar(float duration, StarTimer timer);
    void clearStar();
    void updateStarTimer(float dt);
    bool isStarExpired() const { return m_star && m_starDuration <= m_starElapsed; }
    bool isStar() const { return m_star; }
    float getStarDuration() const { return m_starDuration; }
    float getStarElapsed() const { return m_starElapsed; }
    bool isStarTimerRunning() const { return m_starTimerRunning; }

private:
    std::weak_ptr<BlockGroup> m_group;
    bool m_falling = false;
    std::int32_t m_id;
    std::int32_t m_x;
    std::int32_t m_y;
    bool m_moving = false;
    float m_moveOffset = 0.0f;
    std::int32_t m_moveAmount = 0;
    bool m_star = false;
    BlockKind m_kind;
    float m_starDuration = 0.0f;
    float m_starElapsed = 0.0f;
    bool m_starTimerRunning = true;
};

} // namespace qv
