#include "game/board/Board.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace {

using qv::Board;
using qv::BoardSettings;
using qv::SlideDirection;

constexpr std::uint32_t SEED = 424242;

std::unique_ptr<Board> makeBoard(std::int32_t numElementsToCombo = 6)
{
    return std::make_unique<Board>(BoardSettings{.numElementsToCombo = numElementsToCombo, .isServer = true});
}

void settle(Board& board)
{
    while (board.isActive())
        board.update(0.016f);
}

void BM_Fill(benchmark::State& state)
{
    const auto board = makeBoard();
    std::uint32_t seed = 1;
    for (auto _ : state) {
        board->setSeed(seed++);
        board->fill(0.0f);
    }
}
BENCHMARK(BM_Fill);

// One slide started and completed, as a move action does it.
void BM_Slide(benchmark::State& state)
{
    const auto board = makeBoard();
    board->setSeed(SEED);
    board->fill(0.0f);
    std::int32_t row = 0;
    for (auto _ : state) {
        board->slideRow(row, row % 2 == 0 ? SlideDirection::Left : SlideDirection::Right, 1 + row % 5);
        board->update(0.001f);
        row = (row + 1) % 6;
    }
}
BENCHMARK(BM_Slide);

// Explosions with their falls, chains and refills; the figure is per update step.
void BM_UpdateStepWithExplosionsAndFalls(benchmark::State& state)
{
    const auto board = makeBoard(3);
    board->setSeed(SEED);
    board->fill(0.0f);
    std::int64_t steps = 0;
    std::int32_t line = 0;
    for (auto _ : state) {
        if (!board->isActive()) {
            std::vector<qv::BoardCombo> combos;
            if (!board->explodeCombos(combos)) {
                board->slideColumn(line, SlideDirection::Down, 1);
                line = (line + 1) % 6;
            }
        }
        board->update(0.016f);
        ++steps;
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_UpdateStepWithExplosionsAndFalls);

// A player's move on a board of the given side and the settling after it: one slide by a cell, then,
// when the board holds a combo, the explosion with its falls, chains and refill. Combos of three keep
// even a 6 x 6 board exploding on most moves. It counts the combos exploded, chains included: a larger
// board explodes more of them in one move, and more than its share of cells, as its falls chain more.
class MovingBoard {
public:
    explicit MovingBoard(std::int32_t side)
        : m_board(BoardSettings{.width = side, .height = side, .numElementsToCombo = 3, .isServer = true})
        , m_counting(m_board.combosExploded.connect(
              [this](const Board::ComboList& combos, std::int32_t) { m_combos += combos.size(); }))
    {
        m_board.setSeed(SEED);
        m_board.fill(0.0f);
    }

    std::size_t combosExploded() const { return m_combos; }

    void move()
    {
        const std::int32_t side = m_board.getWidth();
        if (m_line % 2 == 0)
            m_board.slideRow(m_line / 2 % side, SlideDirection::Right, 1);
        else
            m_board.slideColumn(m_line / 2 % side, SlideDirection::Down, 1);
        ++m_line;
        settle(m_board);
        std::vector<qv::BoardCombo> combos;
        if (m_board.explodeCombos(combos))
            settle(m_board);
    }

private:
    Board m_board;
    std::size_t m_combos = 0;
    tamsic::util::Connection m_counting;
    std::int32_t m_line = 0;
};

// Growth with the board's size: each iteration makes one move on the board of the benchmark's side
// and one on a 6 x 6 board; the figure is the large board's, the ratio its cost over the small one's,
// beside the ratio of their cells and the combos each exploded per move.
void BM_MoveOnBoardOfSide(benchmark::State& state)
{
    const auto side = static_cast<std::int32_t>(state.range(0));
    MovingBoard board(side);
    MovingBoard small(6);
    double seconds = 0.0;
    double smallSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        board.move();
        const auto moved = std::chrono::steady_clock::now();
        small.move();
        const auto smallMoved = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(moved - start).count();
        smallSeconds += std::chrono::duration<double>(smallMoved - moved).count();
        state.SetIterationTime(std::chrono::duration<double>(moved - start).count());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["6x6_us"] = smallSeconds / iterations * 1e6;
    state.counters["ratio_to_6x6"] = smallSeconds > 0.0 ? seconds / smallSeconds : 0.0;
    state.counters["cells_ratio"] = static_cast<double>(side * side) / 36.0;
    state.counters["combos_per_move"] = static_cast<double>(board.combosExploded()) / iterations;
    state.counters["6x6_combos_per_move"] = static_cast<double>(small.combosExploded()) / iterations;
}
BENCHMARK(BM_MoveOnBoardOfSide)->Arg(6)->Arg(16)->Arg(64)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Checksum(benchmark::State& state)
{
    const auto board = makeBoard();
    board->setSeed(SEED);
    board->fill(0.0f);
    board->setStarRegion(2, 2, Board::Notify::Quiet);
    board->addStar(board->getElement(1, 1)->getId(), Board::StarTimer::Paused);
    qv::BoardChecksum checksum;
    for (auto _ : state)
        benchmark::DoNotOptimize(board->computeChecksum(checksum));
}
BENCHMARK(BM_Checksum);

// A recorded game: the board operations a player's actions perform, each on an idle board.
struct Action {
    enum Kind { Move, Explode, AddStar, RemoveStar, Region, Poison } kind;
    bool isRow;
    std::int32_t index, amount;
};

void perform(Board& board, const Action& action)
{
    std::vector<qv::BoardCombo> combos;
    switch (action.kind) {
    case Action::Move: {
        const bool forward = action.amount > 0;
        const std::int32_t cells = forward ? action.amount : -action.amount;
        if (action.isRow)
            board.slideRow(action.index, forward ? SlideDirection::Right : SlideDirection::Left, cells);
        else
            board.slideColumn(action.index, forward ? SlideDirection::Down : SlideDirection::Up, cells);
        while (board.isActive())
            board.update(0.001f);
        break;
    }
    case Action::Explode: board.explodeCombos(combos); break;
    case Action::AddStar: board.addStar(action.index, Board::StarTimer::Paused); break;
    case Action::RemoveStar: board.removeStar(action.index, Board::Notify::Announce); break;
    case Action::Region: board.setStarRegion(action.index, action.amount, Board::Notify::Quiet); break;
    case Action::Poison: board.queuePoisonElement(); break;
    }
    settle(board);
}

const std::vector<Action>& recordedGame()
{
    static const std::vector<Action> actions = [] {
        std::vector<Action> recorded;
        std::mt19937 choice(7);
        const auto board = makeBoard(4);
        board->setSeed(SEED);
        board->fill(0.0f);
        while (recorded.size() < 10000) {
            const auto roll = static_cast<std::uint32_t>(choice() % 100);
            const auto x = static_cast<std::int32_t>(choice() % 6);
            const auto y = static_cast<std::int32_t>(choice() % 6);
            Action action{Action::Move, choice() % 2 == 0, x, static_cast<std::int32_t>(choice() % 5) - 2};
            if (action.amount == 0)
                action.amount = 3;
            if (roll < 30 && board->hasCombo())
                action = {Action::Explode, false, 0, 0};
            else if (roll < 34)
                action = {Action::AddStar, false, board->getElement(x, y)->getId(), 0};
            else if (roll < 36)
                action = {Action::RemoveStar, false, board->getElement(x, y)->getId(), 0};
            else if (roll < 37)
                action = {Action::Region, false, x % 5, y % 5};
            else if (roll < 38)
                action = {Action::Poison, false, 0, 0};
            perform(*board, action);
            recorded.push_back(action);
        }
        return recorded;
    }();
    return actions;
}

void BM_Replay10000Actions(benchmark::State& state)
{
    const std::vector<Action>& actions = recordedGame();
    for (auto _ : state) {
        const auto board = makeBoard(4);
        board->setSeed(SEED);
        board->fill(0.0f);
        for (const Action& action : actions)
            perform(*board, action);
        benchmark::DoNotOptimize(board->getNextElementId());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(actions.size()));
}
BENCHMARK(BM_Replay10000Actions)->Unit(benchmark::kMillisecond);

} // namespace
