#include "engine/core/Random.h"
#include "game/host/abilities/PuzzleLockAbility.h"
#include "game/host/abilities/StarGeneratorAbility.h"
#include "game/shared/PuzzleLockEndedRecord.h"
#include "game/shared/ResourceAbilityHead.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/shared/StarGeneratorEndedRecord.h"
#include "game/board/BoardLock.h"
#include "support/BoardMoves.h"
#include "support/LogCapture.h"
#include "support/LoopbackAbilityMode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using testsupport::LineSlide;
using testsupport::LoopbackClient;
using tamsic::network::NetworkMessage;

namespace {

using Match = testsupport::LoopbackMatch<testsupport::LoopbackAbilityMode>;

// Two players on loopback in a live round: Tia plays her board through her puzzle model, Sam
// spends on her. Combos of four, so a single slide can make one; the board seed is fixed.
class AbilityRoundTest : public ::testing::Test {
protected:
    AbilityRoundTest()
        : match([](tamsic::util::ConfigFile& rules) {
              rules.setValue("BoardNumElementsToCombo", 4);
              rules.setValue("StartResourcesBoost", 2000);
              rules.setValue("StartResourcesDisrupt", 4000);
              rules.setValue("StarGeneratorDuration", 600.0f);
              rules.setValue("PuzzleLockAxisChangeTime", 600.0f);
              rules.setValue("PuzzleLockMinComboUnlockSize", 2);
              rules.setValue("PuzzleLockMaxComboUnlockSize", 2);
          })
    {
        match.mode->setSeedClock([] { return 4242u; });
        tamsic::util::seedRandom(11);
    }

    void SetUp() override
    {
        tia = match.join(L"Tia", true);
        sam = match.join(L"Sam");
        ASSERT_TRUE(tia && sam);
        ASSERT_TRUE(match.startRound(*tia));
    }

    // The client asks the host for the ability of that kind on the target.
    void request(LoopbackClient& sender, const LoopbackClient& target, qv::ResourceKind kind)
    {
        sender.send(qv::msg::Game_PlayerResourceAbilityRequest, [&](NetworkMessage& m) {
            m.writeInt8(static_cast<std::int8_t>(target.localPlayer()->getId()));
            m.writeInt8(static_cast<std::int8_t>(qv::toWire(kind)));
        });
    }

    template <typename Ability>
    std::shared_ptr<Ability> running(qv::ResourceAbilityType type) const
    {
        qv::ResourceAbility::AbilityList abilities;
        match.mode->abilities->getActiveAbilities(abilities);
        for (const auto& ability : abilities)
            if (ability->getType() == type)
                return std::dynamic_pointer_cast<Ability>(ability);
        return nullptr;
    }

    // A whole gesture on Tia's model, one cell at a time.
    void play(const LineSlide& slide)
    {
        qv::PuzzleModel& model = tia->model;
        ASSERT_TRUE(model.beginMove());
        for (std::int32_t i = 0; i < std::abs(slide.amount); ++i) {
            if (slide.isRow)
                model.moveRow(slide.index, slide.amount > 0 ? qv::SlideDirection::Right : qv::SlideDirection::Left);
            else
                model.moveColumn(slide.index, slide.amount > 0 ? qv::SlideDirection::Down : qv::SlideDirection::Up);
        }
        ASSERT_TRUE(model.endMove());
        ASSERT_TRUE(match.settle(*tia));
    }

    qv::ServerPlayer& host(const LoopbackClient& client) const
    {
        return *match.player(client.localPlayer()->getName());
    }

    Match match;
    LoopbackClient* tia = nullptr;
    LoopbackClient* sam = nullptr;
};

} // namespace

TEST_F(AbilityRoundTest, AStarGeneratorAndAPuzzleLockReachTheTargetsBoardAndEndOnTheHost)
{
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);

    // Tia's star generator puts its region on her own board, where the host chose it.
    request(*tia, *tia, qv::ResourceKind::Boost);
    ASSERT_TRUE(match.pumpUntil([&] { return tia->board()->hasStarRegion(); }));
    const auto star = running<qv::StarGeneratorAbility>(qv::ResourceAbilityType::StarGenerator);
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(tia->board()->getStarRegionX(), star->getColumn());
    EXPECT_EQ(tia->board()->getStarRegionY(), star->getRow());
    ASSERT_TRUE(match.settle(*tia));
    EXPECT_TRUE(host(*tia).getBoard()->hasStarRegion());

    // She gathers one kind in the region: it becomes a star on both boards and the ability ends
    // transformed.
    const auto slides = testsupport::findSquareSlides(*tia->board(), star->getColumn(), star->getRow());
    ASSERT_TRUE(slides.has_value());
    for (const LineSlide& slide : *slides)
        play(slide);
    ASSERT_TRUE(match.pumpUntil([&] {
        return tia->lastAbilityMessage(qv::msg::Game_PlayerResourceAbilityEnded, qv::ResourceAbilityType::StarGenerator);
    }));
    EXPECT_TRUE(star->isFinished());
    EXPECT_TRUE(star->isTransformed());
    const NetworkMessage* ended =
        tia->lastAbilityMessage(qv::msg::Game_PlayerResourceAbilityEnded, qv::ResourceAbilityType::StarGenerator);
    qv::StarGeneratorEndedRecord end;
    ASSERT_TRUE(qv::readAbilityFields(*ended, end).isValid());
    EXPECT_TRUE(end.transformed);
    ASSERT_TRUE(match.settle(*tia));
    EXPECT_FALSE(tia->board()->hasStarRegion());
    EXPECT_EQ(tia->board()->getNumStars(), 1);
    EXPECT_EQ(host(*tia).getBoard()->getNumStars(), 1);
    // Everything her client sent about the region, down to its last word, the host took quietly.
    EXPECT_EQ(log.at(tamsic::util::LogLevel::Warning), std::vector<std::wstring>{});

    // Sam locks her board: her client applies the axis and confirms it, and the host checks it.
    request(*sam, *tia, qv::ResourceKind::Disrupt);
    ASSERT_TRUE(match.pumpUntil([&] { return host(*tia).isLockCheckActive(); }));
    const auto lock = running<qv::PuzzleLockAbility>(qv::ResourceAbilityType::PuzzleLock);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(tia->model.getLockAxis(), lock->getLockedAxis());
    EXPECT_EQ(host(*tia).getLockAxis(), lock->getLockedAxis());
    EXPECT_EQ(sam->model.getLockAxis(), qv::LOCK_AXIS_NONE);

    // Combos on the free axis solve it.
    const bool rowsFree = lock->getLockedAxis() != qv::LOCK_AXIS_ROWS;
    for (int attempt = 0; attempt < 8 && lock->getCombosDone() < lock->getCombosRequired(); ++attempt) {
        const auto slide = testsupport::findComboSlide(*tia->board(), rowsFree, !rowsFree);
        ASSERT_TRUE(slide.has_value()) << "attempt " << attempt;
        play(*slide);
        ASSERT_TRUE(tia->board()->hasCombo());
        tia->model.explode();
        ASSERT_TRUE(match.settle(*tia));
    }
    ASSERT_TRUE(match.pumpUntil([&] { return lock->isFinished(); }));
    ASSERT_TRUE(match.pumpUntil([&] { return tia->model.getLockAxis() == qv::LOCK_AXIS_NONE; }));
    const NetworkMessage* unlocked =
        tia->lastAbilityMessage(qv::msg::Game_PlayerResourceAbilityEnded, qv::ResourceAbilityType::PuzzleLock);
    ASSERT_NE(unlocked, nullptr);
    qv::PuzzleLockEndedRecord unlock;
    ASSERT_TRUE(qv::readAbilityFields(*unlocked, unlock).isValid());
    EXPECT_EQ(unlock.target, tia->localPlayer()->getId());
    EXPECT_TRUE(unlock.solved);
    EXPECT_FALSE(host(*tia).isLockCheckActive());

    // Nobody broke a rule, and the host's copy of her board is hers.
    ASSERT_TRUE(match.settle(*tia));
    EXPECT_FALSE(host(*tia).isCheater());
    EXPECT_FALSE(host(*sam).isCheater());
    EXPECT_EQ(log.at(tamsic::util::LogLevel::Error), std::vector<std::wstring>{});
}
