#pragma once

#include "engine/core/Signal.h"
#include "game/board/BlockElement.h"
#include "game/board/BoardChecksum.h"
#include "game/board/BoardCombo.h"
#include "game/board/BoardSettings.h"
#include "game/board/SlideDirection.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

class Board;

// Whether the flood fill may step from an element to its neighbour.
using MatchFunction = bool (*)(const Board& board, const BlockElement& element, const BlockElement& neighbour);

// Same kind, and neither is poison.
bool matchSameKind(const Board& board, const BlockElement& element, const BlockElement& neighbour);
// Same kind, or a non-poison element reaching a poison block that is still alone in its group.
bool matchSameKindOrLonePoison(const Board& board, const BlockElement& element, const BlockElement& neighbour);

// The sliding-block puzzle board of one player. The client runs it for the local player and the host
// runs a server copy per player; both are driven by the same actions at the same rest points and
// with the same fixed step, so every grid change comes from the seeded kind sequence and the two
// copies stay identical cell for cell.
//
// x is the column (0 at the left), y the row (0 at the top); falling moves elements to larger y.
class Board {
public:
    using ElementPtr = std::shared_ptr<BlockElement>;
    using GroupPtr = std::shared_ptr<BlockGroup>;
    using ComboList = std::vector<BoardCombo>;
    using ChainWaves = std::vector<ComboList>;
    // Whether regrouping lets a lone poison block join a touching combo-sized group.
    enum class LonePoison : std::uint8_t { StayAlone, JoinGroup };
    // The axis of a line: a row runs along x, a column along y.
    enum class Axis : std::uint8_t { Row, Column };
    // Forward moves a line's elements to the next larger coordinate, backward to the next smaller.
    enum class Step : std::uint8_t { Backward, Forward };
    // Whether a star change raises its signal; Quiet replays a change the peer already knows of.
    enum class Notify : std::uint8_t { Announce, Quiet };
    // Whether a new star's countdown starts at once or waits until it is resumed.
    using StarTimer = BlockElement::StarTimer;

    // A packed cell is (x << 8) | y; the board's height therefore never exceeds 256 rows.
    static constexpr std::int32_t NO_CELL = -1;
    static constexpr std::int32_t MAX_SIDE = 256;

    static constexpr std::int32_t KIND_SEQUENCE_LENGTH = 1000;
    static constexpr float PERMANENT_STAR_DURATION = 1.0e6f;

    // Below this the fall timer no longer shrinks by a fall step and the fall loop would spin; above
    // the most, a board stands still in its falls for longer than a player waits for it.
    static constexpr float MIN_FALL_SPEED = 0.001f;
    static constexpr float MAX_FALL_SPEED = 1.0f;

    static std::int32_t packCell(std::int32_t x, std::int32_t y) { return (x << 8) | y; }

    // Settings outside what the board can run with (they arrive from the host) are replaced by the
    // defaults of BoardSettings, each with a Warning line.
    explicit Board(const BoardSettings& settings);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Empties every cell (a client board reports each removal) and the group list.
    void clear();
    // Clears the board and returns it to idle; seed, ids, stars-permanent and settings stay.
    void reset();

    void setSeed(std::uint32_t seed) { m_seed = seed; }
    std::uint32_t getSeed() const { return m_seed; }

    // Resets and fills the board from its seed in a serpentine from the bottom right, at once for a
    // fill time of 0, else one element per fill step from update(). A fill time that is not finite
    // is refused (it would never end): false, board untouched.
    bool fill(float fillTime);
    // Resets and fills the board from its seed at once, row by row.
    void fillImmediately();

    // Empty outside the grid or for an empty cell.
    ElementPtr getElement(std::int32_t x, std::int32_t y) const;
    ElementPtr findElement(std::int32_t id) const;

    // Filling, moving, falling or refill pending: no action may start.
    bool isActive() const { return m_fill.filling || m_slide.moving || m_fall.falling || m_fall.refillPending; }
    bool isFull() const;
    bool isFilling() const { return m_fill.filling; }
    bool isMoving() const { return m_slide.moving; }
    bool isFalling() const { return m_fall.falling; }
    bool isRefillPending() const { return m_fall.refillPending; }

    std::int32_t getWidth() const { return m_width; }
    std::int32_t getHeight() const { return m_height; }
    std::int32_t getNumElementsToCombo() const { return m_numElementsToCombo; }
    float getMoveStepTime() const { return m_moveStepTime; }
    float getFallSpeed() const { return m_fallSpeed; }
    bool isServer() const { return m_isServer; }
    bool areChainsEnabled() const { return m_chainsEnabled; }
    std::int32_t getChainCount() const { return m_chain.count; }
    std::int32_t getNextElementId() const { return m_nextElementId; }
    std::int32_t getKindIndex() const { return m_kindIndex; }

    // One fixed step: the timed fill, else the slide or the falls and chains; then client star timers.
    void update(float dt);

    // Slides a whole line with wrap-around by amount cells (1 up to the line's length). Refused,
    // returning false with the board unchanged, while a slide runs, for a line outside the board, a
    // direction of the other axis, an amount outside 1..length, or a line holding an empty cell.
    bool slideRow(std::int32_t row, SlideDirection direction, std::int32_t amount);
    bool slideColumn(std::int32_t column, SlideDirection direction, std::int32_t amount);
    void updateMove(float dt);

    // Rebuilds the group list; with JoinGroup, lone poison blocks join a touching combo-sized group.
    void updateGroups(LonePoison lonePoison);
    // Depth-first flood fill from element over neighbours left, right, up, down; visited holds one
    // mark per cell and members receives the elements in the order they are met.
    void collectConnected(const ElementPtr& element, BlockGroup& members, std::vector<std::uint8_t>& visited,
        MatchFunction match) const;
    bool hasCombo() const;
    // Appends a record of every combo-sized group, removing nothing.
    void collectCombos(ComboList& out) const;
    void findLineCombos(BoardCombo& combo) const;
    void getGroups(std::vector<GroupPtr>& out) const { out = m_groups; }

    // Removes every combo-sized group, appends its record to out and starts the falls; true when
    // something exploded (then combosExploded has been raised).
    bool explodeCombos(ComboList& out);
    void updateFalling(float dt);

    void addStar(std::int32_t elementId, StarTimer timer);
    void removeStar(std::int32_t elementId, Notify notify);
    bool isStar(std::int32_t x, std::int32_t y) const;
    std::int32_t getNumStars() const;
    void setStarsPermanent(bool permanent) { m_starsPermanent = permanent; }
    bool areStarsPermanent() const { return m_starsPermanent; }
    // A duration that is not finite or not positive is refused (false) and the old one kept.
    bool setStarDuration(float seconds);
    float getStarDuration() const;

    void setStarRegion(std::int32_t x, std::int32_t y, Notify notify);
    bool isStarRegionAt(std::int32_t x, std::int32_t y) const;
    bool hasStarRegion() const { return m_starRegionX != -1 || m_starRegionY != -1; }
    std::int32_t getStarRegionX() const { return m_starRegionX; }
    std::int32_t getStarRegionY() const { return m_starRegionY; }
    // On a settled full board whose region holds four elements of one kind, offers one of its
    // non-star cells through starRegionCompleted.
    void checkStarRegion();
    // Clears the region and stars the named cell. NO_CELL only clears the region. A cell is accepted
    // only when the region is set and complete and the cell lies inside it and is not yet a star;
    // otherwise nothing changes and the result is false.
    bool completeStarRegion(std::int32_t packedCell, Notify notify);

    // The first element of the next refill becomes poison.
    void queuePoisonElement() { m_poisonPending = true; }
    bool isPoisonPending() const { return m_poisonPending; }

    BoardChecksum& computeChecksum(BoardChecksum& out) const;

    // Raised synchronously; a server board raises no elementAdded, elementRemoved or elementLanded.
    tamsic::util::Signal<const ElementPtr&> elementAdded;
    tamsic::util::Signal<const ElementPtr&> elementRemoved;
    tamsic::util::Signal<const ElementPtr&> elementLanded;
    tamsic::util::Signal<const ElementPtr&, std::int32_t> elementFalling; // distance in cells
    tamsic::util::Signal<std::int32_t, std::int32_t> starRegionAdded; // x, y
    tamsic::util::Signal<std::int32_t, std::int32_t, std::int32_t> starRegionCompleted; // x, y, packed cell
    tamsic::util::Signal<> starAdded;
    tamsic::util::Signal<std::int32_t> starRemoved; // element id
    tamsic::util::Signal<const ComboList&, std::int32_t> combosExploded; // combos, chain count
    tamsic::util::Signal<const ChainWaves&, std::int32_t> chainFinished; // every explosion's combos, chain count

private:
    // Lays out exact arrangements for the board's own tests.
    friend class BoardTestAccess;

    std::size_t cellIndex(std::int32_t x, std::int32_t y) const
    {
        return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    }
    bool isInside(std::int32_t x, std::int32_t y) const { return x >= 0 && x < m_width && y >= 0 && y < m_height; }

    void generateKindSequence();
    // Whether a new element takes the next kind of the sequence or is a queued poison block.
    enum class SpawnKind : std::uint8_t { Drawn, Poison };
    void spawnElement(std::int32_t x, std::int32_t y, SpawnKind spawnKind = SpawnKind::Drawn);
    void stepFillCursor();
    void updateFill(float dt);
    void updateStarTimers(float dt);

    bool startSlide(Axis axis, std::int32_t index, SlideDirection direction, std::int32_t amount);
    std::vector<ElementPtr> lineElements(Axis axis, std::int32_t index) const;
    void rotateLine(Axis axis, std::int32_t index, Step step);
    void finishSlide();

    void fallStep(bool& moved);
    bool isSettledBelow(std::int32_t x, std::int32_t y) const;
    void settle();
    void refill();

    bool isStarRegionComplete() const;

    std::int32_t m_width;
    std::int32_t m_height;
    std::int32_t m_numElementsToCombo;
    float m_moveStepTime;
    float m_fallSpeed;
    float m_starElementDuration;

    // A running slide; the line is the row when column is -1, else the column.
    struct SlideState {
        bool moving = false;
        float timer = 0.0f;
        std::int32_t column = -1;
        std::int32_t row = -1;
        SlideDirection direction = SlideDirection::Left;
        std::int32_t amount = 0;
        std::int32_t stepsDone = 0;
        float totalTime = 0.0f;
    };

    // The falls after an explosion, up to the refill that ends them.
    struct FallState {
        bool falling = false;
        bool refillPending = false;
        float timer = 0.0f;
    };

    // The explosions of one move: the count numbers them (0 for the player's own), the timer runs
    // while a chain explosion is due (-1 when none is), and the waves keep every explosion's combos.
    struct ChainState {
        std::int32_t count = 0;
        float timer = -1.0f;
        ChainWaves waves;
    };

    // A timed fill: one element per step at a cursor that runs a serpentine from the bottom right.
    struct FillState {
        bool filling = false;
        float timer = 0.0f;
        float step = 0.0f;
        std::int32_t cursorX = 0;
        std::int32_t cursorY = 0;
        std::int32_t direction = -1;
    };

    std::vector<GroupPtr> m_groups;
    // The own groups of elements spawned since the last rebuild; never combos, whatever their size.
    std::vector<GroupPtr> m_spawnedGroups;
    std::vector<ElementPtr> m_grid;
    const bool m_isServer;
    const bool m_chainsEnabled;

    SlideState m_slide;
    FallState m_fall;
    ChainState m_chain;
    FillState m_fill;

    std::vector<BlockKind> m_kindSequence;
    std::int32_t m_kindIndex = 0;

    std::int32_t m_starRegionX = -1;
    std::int32_t m_starRegionY = -1;

    std::uint32_t m_seed = 0;
    std::int32_t m_nextElementId = 0;
    bool m_starsPermanent = false;
    bool m_poisonPending = false;

    // Cell marks reused by every group rebuild, so a rebuild allocates only its groups.
    std::vector<std::uint8_t> m_visited;
};

} // namespace qv
