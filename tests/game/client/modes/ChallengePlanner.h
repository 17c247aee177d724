#pragma once

#include "game/board/Board.h"
#include "game/host/match/DPCMission.h"
#include "support/BoardMoves.h"

#include <cstdlib>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// A quick player's choice of his next move on the dead-puzzler challenge's board: he sees every way of
// one or two slides at once and picks the explosion that does most for the mission, judged on the
// blocks the slides bring together (what falls in after an explosion, and so a chain, he cannot
// foresee).
namespace clientmodetest {

// What the player knows of the mission: what it asks, and what his explosions did for it so far.
struct MissionView {
    std::int32_t type = 0;
    std::int32_t value = 0;
    std::int32_t kind = qv::DPC_NO_RESOURCE;
    bool plainComboSeen = false;
    bool lineComboSeen = false;
    // Own explosions in a row that held the value in combos.
    std::int32_t inARow = 0;
};

// How much an explosion of these combos does for the mission: a whole task done scores above every
// step towards one, a step above a mere explosion, which at least brings new blocks.
inline double missionScore(
    const MissionView& mission, const std::vector<testsupport::KindGrid::Group>& combos, const testsupport::KindGrid& after)
{
    constexpr double DONE = 1000.0;
    std::int32_t lines = 0;
    std::int32_t blocks = 0;
    std::int32_t ofKind = 0;
    std::int32_t others = 0;
    std::int32_t stars = 0;
    std::set<std::int32_t> kinds;
    for (const testsupport::KindGrid::Group& combo : combos) {
        const auto size = static_cast<std::int32_t>(combo.cells.size());
        lines += after.fullLines(combo);
        blocks += size;
        stars += after.starsIn(combo);
        kinds.insert(combo.kind);
        if (combo.kind == mission.kind)
            ofKind += size;
        else
            ++others;
    }
    const auto count = static_cast<double>(combos.size());
    const auto onlyBoth = [&](std::int32_t a, std::int32_t b) {
        const double wanted = (kinds.contains(a) ? 1.0 : 0.0) + (kinds.contains(b) ? 1.0 : 0.0);
        const double unwanted = static_cast<double>(kinds.size()) - wanted;
        return wanted == 2.0 && unwanted == 0.0 ? DONE : wanted - 2.0 * unwanted;
    };
    switch (mission.type) {
    case qv::DPCMT_RANDOM_LINE_COMBO:
        return 10.0 * lines + count;
    case qv::DPCMT_RANDOM_COMBO:
    case qv::DPCMT_RANDOM_CHAIN_COMBO:
    case qv::DPCMT_MULTIPLE_CHAINS_IN_A_ROW:
        return count;
    case qv::DPCMT_SIZED_COMBO:
    case qv::DPCMT_MULTIPLE_COMBOS_IN_A_ROW:
        return count >= mission.value ? DONE + count : count;
    case qv::DPCMT_ALL_BLOCK_TYPES:
    case qv::DPCMT_RANDOM_ALL_BLOCK_TYPES:
        return kinds.size() == 4 ? DONE : static_cast<double>(kinds.size());
    case qv::DPCMT_SKULLS_AND_BONES:
        return onlyBoth(qv::toWire(qv::BlockKind::Defense), qv::toWire(qv::BlockKind::Boost));
    case qv::DPCMT_BATS_AND_CASKETS:
        return onlyBoth(qv::toWire(qv::BlockKind::Attack), qv::toWire(qv::BlockKind::Disrupt));
    case qv::DPCMT_ONE_OF_EACH: {
        double score = count;
        for (const testsupport::KindGrid::Group& combo : combos) {
            const bool line = after.fullLines(combo) > 0;
            if ((line && !mission.lineComboSeen) || (!line && !mission.plainComboSeen))
                score += 10.0;
        }
        return score;
    }
    case qv::DPCMT_ALL_BLOCKS_OF_ONE_TYPE:
    case qv::DPCMT_ALL_POISON_BLOCKS:
        return ofKind > 0 && after.countOf(mission.kind) == ofKind ? DONE : static_cast<double>(ofKind);
    case qv::DPCMT_ALL_STARS:
        return stars > 0 && stars == after.stars() ? DONE : 10.0 * stars + count;
    case qv::DPCMT_RANDOM_BLOCKS_OF_ONE_TYPE:
        return static_cast<double>(ofKind);
    case qv::DPCMT_SIZED_COMBO_OF_ONE_TYPE:
        return others == 0 && ofKind > 0 && count >= mission.value ? DONE : (ofKind > 0 ? 1.0 : 0.0) - others;
    case qv::DPCMT_RANDOM_EXACT_NUM_BLOCKS:
        return blocks == mission.value ? DONE : -static_cast<double>(std::abs(blocks - mission.value));
    default:
        return count;
    }
}

// The slides, none to two, whose explosion scores best; fewer slides first among equals. None when no
// way of two slides brings a combo together.
inline std::optional<std::vector<testsupport::LineSlide>> planMove(const qv::Board& board, const MissionView& mission)
{
    const testsupport::KindGrid start(board);
    const std::int32_t size = board.getNumElementsToCombo();
    const std::vector<testsupport::LineSlide> slides = testsupport::allSlides(start, true, true);

    std::optional<std::vector<testsupport::LineSlide>> best;
    double bestScore = 0.0;
    const auto consider = [&](const testsupport::KindGrid& grid, std::vector<testsupport::LineSlide> way) {
        const std::vector<testsupport::KindGrid::Group> combos = grid.groups(size);
        if (combos.empty())
            return;
        const double score = missionScore(mission, combos, grid) - 0.01 * static_cast<double>(way.size());
        if (!best || score > bestScore) {
            best = std::move(way);
            bestScore = score;
        }
    };
    consider(start, {});
    for (const testsupport::LineSlide& first : slides) {
        testsupport::KindGrid one = start;
        one.slide(first);
        consider(one, {first});
        for (const testsupport::LineSlide& second : slides) {
            testsupport::KindGrid two = one;
            two.slide(second);
            consider(two, {first, second});
        }
    }
    return best;
}

} // namespace clientmodetest
