/*
 * Scores and launches a volley of missiles. The first resume draws a count and pushes a
 * FireMissile state for each target that exists; a later resume passes the child's result on as
 * the outcome of the volley.
 */
#include "game/host/ai/Quickdraw.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/match/GameServer.h"

namespace qv {

AIStateResult Quickdraw::enter()
{
    aiLog("Quickdraw: enter");
    readSettings();
    return AIStateResult::Running;
}

float Quickdraw::heuristic()
{
    const tamsic::util::ConfigFile& ai = getAISettings();
    float h = 0.0f;
    // Strict: with the default of 3, two foes earn the bonus and three do not.
    if (static_cast<std::int32_t>(getBot().getFoes().size()) < aisettings::readCount(ai, "MaxFoes", 3))
        h = 0.5f;
    if (getBot().getBotPlayTime() < aisettings::readFloat(ai, "QuickdrawStartTime", 30.0f))
        h += 0.75f;
    return aisettings::readFloat(ai, "QuickdrawHeuristicScale", 1.0f) * h;
}

AIStateResult Quickdraw::onResume(AIStateResult childResult)
{
    if (childResult != AIStateResult::None)
        return childResult;
    std::int32_t most = aisettings::readCount(getAISettings(), "QuickdrawMissileMax", 6);
    if (most > MAX_MISSILES + 1) {
        tamsic::util::log(tamsic::util::LogLevel::Warning, "Quickdraw: QuickdrawMissileMax ", most, " limited to ",
            MAX_MISSILES + 1);
        // The upper bound of the draw below is exclusive, so MAX_MISSILES + 1 still allows
        // MAX_MISSILES.
        most = MAX_MISSILES + 1;
    }
    const std::int32_t count = tamsic::util::randomInt(1, most);
    aiLog("Quickdraw: ", count, " missiles will be launched");
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t target = chooseTarget();
        // An id without a player is skipped, not redrawn, so the volley can be smaller than the
        // logged count.
        if (getBot().getGameServer().getPlayerById(target) == nullptr)
            continue;
        if (const auto missile = pushState("FireMissile"))
            missile->setTarget(target);
    }
    return AIStateResult::Running;
}

} // namespace qv
