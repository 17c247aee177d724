#pragma once

#include "game/board/Board.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qvdriver {

// What a scripted player sees of his board: each cell's kind (-1 empty) and whether it is a star.
struct BoardCells {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::int32_t> kinds;
    std::vector<bool> stars;

    std::int32_t kindAt(std::int32_t x, std::int32_t y) const { return kinds[static_cast<std::size_t>(y * width + x)]; }
    bool starAt(std::int32_t x, std::int32_t y) const { return stars[static_cast<std::size_t>(y * width + x)]; }
};

BoardCells readCells(const qv::Board& board);

// What the player wants of his board: a group of at least the combo size (of one kind or any, with a
// star in it when asked), or the marked square of four cells filled with one kind.
struct BoardGoal {
    enum class Shape { Group, Square };
    static constexpr std::int32_t ANY_KIND = -1;

    Shape shape = Shape::Group;
    std::int32_t kind = ANY_KIND;
    bool withStar = false;
    std::int32_t groupSize = 6;
    std::int32_t squareX = -1;
    std::int32_t squareY = -1;
};

// A whole line slid forward (to larger coordinates) by an amount of cells.
struct BoardSlide {
    qv::Board::Axis axis = qv::Board::Axis::Row;
    std::int32_t line = 0;
    std::int32_t amount = 1;
};

bool isGoalMet(const BoardCells& cells, const BoardGoal& goal);

// The first slide of the shortest way to the goal within two slides, else of the two slides that
// bring it nearest; none when the goal is met or no axis may be slid. The locked axis (a puzzle lock)
// is left alone. Among equally good slides the variety picks one, so a player stuck going round in
// a circle of them leaves it with another variety.
std::optional<BoardSlide> planSlide(const BoardCells& cells, const BoardGoal& goal, std::optional<qv::Board::Axis> locked,
                                    std::uint32_t variety);

// How many blocks of the kind the board holds.
std::int32_t countKind(const BoardCells& cells, std::int32_t kind);

BoardCells applySlide(const BoardCells& cells, const BoardSlide& slide);

} // namespace qvdriver
