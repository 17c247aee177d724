/*
 * Hands out stars as players are added, then tests each finished sequence for the removal of the
 * last one. end() takes the remaining stars back from the participants, whether it is called
 * directly or by the destructor.
 */
#include "game/host/match/AllStarsDPCMission.h"

#include "engine/core/Log.h"
#include "game/host/match/ServerPlayer.h"
#include "game/board/Board.h"

#include <algorithm>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

AllStarsDPCMission::AllStarsDPCMission(std::int32_t value, StarCount stars, GameServer& server, float countdownDuration)
    : DPCMission(DPCMT_ALL_STARS, value, DPC_NO_RESOURCE, server, countdownDuration), m_stars(stars)
{
}

AllStarsDPCMission::~AllStarsDPCMission()
{
    // Called here because the base destructor can no longer reach this class's end(), which clears
    // the stars.
    end();
}

void AllStarsDPCMission::onPlayerAdded(ServerPlayer& player)
{
    const Board* const board = player.getBoard();
    if (board == nullptr)
        return;
    // The value becomes the cell count: a board of 6 by 10 makes it 60.
    if (m_stars == StarCount::WholeBoard)
        setValue(board->getWidth() * board->getHeight());
    player.sendBoardAddStars(getValue());
}

void AllStarsDPCMission::onPlayerCompleteCombo(ServerPlayer& player, const ChainWaves& waves, std::int32_t)
{
    const std::uint8_t id = player.getId();
    if (!hasStarted(id)) {
        log(LogLevel::Warning, "AllStarsDPCMission::onPlayerCompleteCombo() - player has not started mission");
        return;
    }
    if (player.getBoard() == nullptr) {
        log(LogLevel::Warning, "AllStarsDPCMission::onPlayerCompleteCombo() - player has no board");
        return;
    }
    if (hasCompleted(id)) {
        log(LogLevel::Warning, "AllStarsDPCMission::onPlayerCompleteCombo() - player has completed mission");
        return;
    }
    if (player.getBoard()->getNumStars() > 0) {
        log(LogLevel::Warning, "AllStarsDPCMission::onPlayerCompleteCombo() - player still has stars");
        return;
    }
    // A board without stars is not enough; one of the removed elements must have been a star.
    const auto isStar = [](const std::shared_ptr<BlockElement>& element) { return element && element->isStar(); };
    for (const ComboList& wave : waves)
        for (const BoardCombo& combo : wave)
            if (std::any_of(combo.elements.begin(), combo.elements.end(), isStar)) {
                onMissionComplete(id);
                return;
            }
}

void AllStarsDPCMission::end()
{
    // The destructor calls end() again after an explicit end; this return keeps the stars from
    // being cleared twice.
    if (isEnded())
        return;
    for (ServerPlayer* player : participantsInGame())
        player->sendBoardClearStars();
    DPCMission::end();
}

} // namespace qv
