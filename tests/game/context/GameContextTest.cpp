/*
 * Checks two promises of GameContext: how nested requests to block game input are undone, and in
 * which order the owned objects are let go when it is destroyed. Both tests build a context from
 * an empty Systems value, so neither needs a running engine.
 */
#include "game/context/GameContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(GameContextTest, NestedInputHoldersRestoreTheGateInReverseOrder)
{
    // Two pushes need two pops: after the first pop the gate is still closed, and the second opens
    // it.
    qv::GameContext context{qv::GameContext::Systems{}};
    EXPECT_TRUE(context.m_gameInputEnabled);

    context.pushGameInputDisabled();
    context.pushGameInputDisabled();
    EXPECT_FALSE(context.m_gameInputEnabled);

    context.popGameInput();
    EXPECT_FALSE(context.m_gameInputEnabled);
    context.popGameInput();
    EXPECT_TRUE(context.m_gameInputEnabled);

    // An unbalanced close leaves the gate as it is.
    context.popGameInput();
    EXPECT_TRUE(context.m_gameInputEnabled);
}

TEST(GameContextTest, TheServerIsReleasedBeforeTheClient)
{
    // Declared outside the inner block because the deleters write to it while the context is being
    // destroyed. A shared_ptr given a deleter runs it even for a null pointer.
    std::vector<std::string> released;
    {
        qv::GameContext context{qv::GameContext::Systems{}};
        // Only the release order matters here, so the owned objects are stand-ins with recording deleters.
        context.m_gameClient = std::shared_ptr<qv::GameClient>(
            static_cast<qv::GameClient*>(nullptr), [&](qv::GameClient*) { released.emplace_back("client"); });
        context.m_gameServer = std::shared_ptr<qv::GameServer>(
            static_cast<qv::GameServer*>(nullptr), [&](qv::GameServer*) { released.emplace_back("server"); });
        context.m_cursor = std::shared_ptr<qv::Cursor>(
            static_cast<qv::Cursor*>(nullptr), [&](qv::Cursor*) { released.emplace_back("cursor"); });
        context.m_popupSystem = std::shared_ptr<qv::PopupSystem>(
            static_cast<qv::PopupSystem*>(nullptr), [&](qv::PopupSystem*) { released.emplace_back("popups"); });
    }
    EXPECT_EQ(released, (std::vector<std::string>{"cursor", "server", "client", "popups"}));
}

} // namespace
