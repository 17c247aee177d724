#include "platform/lua/LuaState.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform::lua;

namespace {

bool runs(LuaState& state, const std::string& code)
{
    std::string error;
    return state.runChunk(code, "test.lua", error);
}

} // namespace

TEST(LuaStateTest, DefinitionStatesReachNoFilesProcessesOrNetwork)
{
    LuaState state(LuaLibraries::Definitions);
    EXPECT_TRUE(runs(state, "n = tonumber('5') + #string.rep('ab', 2); s = string.format('%d', 3)"));
    EXPECT_EQ(state.getGlobal("n").toNumber(), 9.0);
    EXPECT_EQ(state.getGlobal("s").toString(), "3");
    for (const char* name : {"io", "os", "package", "debug", "require", "dofile", "loadfile", "load", "loadstring"})
        EXPECT_TRUE(state.getGlobal(name).isNil()) << name;

    LuaState bare;
    EXPECT_TRUE(runs(bare, "x = 1"));
    EXPECT_FALSE(runs(bare, "print(x)"));
    EXPECT_FALSE(runs(bare, "y = ('a'):rep(3)"));
}

TEST(LuaStateTest, ErrorsNameTheChunkAndLineAndPrecompiledChunksAreRefused)
{
    LuaState state(LuaLibraries::Definitions);
    std::string error;
    EXPECT_FALSE(state.runChunk("a = 1\nb = = 2", "defs/city.lua", error));
    EXPECT_EQ(error.rfind("defs/city.lua:2:", 0), 0u) << error;
    EXPECT_FALSE(state.runChunk("a = 1\nerror('boom')", "run.lua", error));
    EXPECT_EQ(error, "run.lua:2: boom");
    EXPECT_FALSE(state.runChunk("error({})", "run.lua", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(state.runChunk(std::string("\033Lua\x51"), "bin.lua", error));
    EXPECT_TRUE(state.getGlobal("a").isNumber()); // what ran before the error stays
}

TEST(LuaStateTest, TablesAreReadRawInTraversalOrderAndObjectsOutliveTheirState)
{
    LuaObject list;
    LuaObject field;
    {
        LuaState state(LuaLibraries::Definitions);
        ASSERT_TRUE(runs(state, "t = setmetatable({10, 'x', k = true, sub = {}}, {__index = function() error('no') end})"));
        list = state.getGlobal("t");
        field = list["missing"]; // raw: the erroring __index never runs
        EXPECT_TRUE(field.isNil());
        EXPECT_EQ(list.entryCount(), 4u);
        const auto entries = list.entries();
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_EQ(entries[0].first.toNumber(), 1.0);
        EXPECT_EQ(entries[0].second.toString(), "10");
        EXPECT_EQ(entries[1].second.toString(), "x");
        EXPECT_TRUE(list["k"].toBoolean());
        EXPECT_TRUE(list["sub"].isTable());
        EXPECT_EQ(list[2].toString(), "x");
        EXPECT_TRUE(state.globals().isSame(state.getGlobal("_G")));
        state.setGlobal("s", std::string("a\0b", 3));
        field = state.getGlobal("s");
    }
    EXPECT_EQ(field.toString(), std::string("a\0b", 3));
    EXPECT_EQ(list[1].toNumber(), 10.0);
    EXPECT_EQ(LuaObject()["x"].type(), LuaType::Nil);
}
