/*
 * Runs short Lua chunks through LuaState and checks what they leave behind: globals read back as
 * LuaObject values, or the error text of a chunk that failed. runChunk returns false on failure
 * and puts its message in the caller's string; the runs helper drops that message where only the
 * outcome matters. Globals stay in a state from one chunk to the next, so several checks read what
 * an earlier chunk set.
 */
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
    // tonumber gives 5 and the length of 'abab' is 4, so n is 9.
    EXPECT_TRUE(runs(state, "n = tonumber('5') + #string.rep('ab', 2); s = string.format('%d', 3)"));
    EXPECT_EQ(state.getGlobal("n").toNumber(), 9.0);
    EXPECT_EQ(state.getGlobal("s").toString(), "3");
    for (const char* name : {"io", "os", "package", "debug", "require", "dofile", "loadfile", "load", "loadstring"})
        EXPECT_TRUE(state.getGlobal(name).isNil()) << name;

    LuaState bare;
    EXPECT_TRUE(runs(bare, "x = 1"));
    EXPECT_FALSE(runs(bare, "print(x)"));
    // A method call on a string goes through the metatable that the string library installs, so it
    // fails in a state without that library.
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
    // The error value is a table, so there is no message string to pass on; the caller must still
    // get some text.
    EXPECT_FALSE(state.runChunk("error({})", "run.lua", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(state.runChunk(std::string("\033Lua\x51"), "bin.lua", error));
    // This a comes from the second chunk: the first does not compile, so none of it ran.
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
        // Lua walks the array part first, which fixes entries 0 and 1. The order of k and sub is
        // not fixed, so they are looked up by key instead.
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

TEST(LuaStateTest, HexEscapesInQuotedStringsGiveTheirByte)
{
    struct Case {
        const char* chunk;
        std::string expected;
    };
    const Case cases[] = {
        {R"(s = "caf\xe9")", "caf\xe9"},
        {R"(s = 'A\x41\x4a\x4A')", "AAJJ"},
        {R"(s = "\x00\xff")", std::string("\0\xff", 2)},
        {R"(s = "\x411")", "A1"}, // always three decimal digits: the next digit stays a digit
        {R"(s = "\\x41")", "\\x41"}, // an escaped backslash, then plain text
        {R"(s = "\"\x41\'")", "\"A'"},
        {R"(s = "\x4" .. "\xg1")", "x4xg1"}, // not two hex digits: Lua's own reading
        {R"(s = [[\x41]] .. [==[]]"\x41]==])", "\\x41]]\"\\x41"}, // long strings take no escapes
        {"s = \"a\\\n\\x41\"", "a\nA"}, // an escaped line break continues the string
        {"-- it's \"\\x41\n s = '\\x42'", "B"}, // a quote in a comment opens no string
        {"--[==[ \"\\x41\n ]] ]==] s = \"\\x43\"", "C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        // Each case gets a new state, so an s left by the case before cannot pass for this one's
        // result.
        LuaState state;
        std::string error;
        ASSERT_TRUE(state.runChunk(c.chunk, "escapes.lua", error)) << error;
        EXPECT_EQ(state.getGlobal("s").toString(), c.expected);
    }

    LuaState state;
    std::string error;
    EXPECT_FALSE(state.runChunk("s = '\\x41'\n--[[ '\\x41' ]]\nt = 'open\n", "lines.lua", error));
    EXPECT_EQ(error.rfind("lines.lua:3:", 0), 0u) << error; // line numbers do not move
}

TEST(LuaStateTest, ChunksThatNeverEndStopAtTheirBudget)
{
    // The last two chunks catch errors: pcall and coroutine.resume return a failure instead of
    // raising it, so a stop that ended only the inner loop would let the outer one start it again.
    const char* const endless[] = {
        "while true do end",
        "local function f() return f() end f()", // a tail call never grows the stack
        "while true do pcall(function() while true do end end) end",
        "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
    };
    LuaState state(LuaLibraries::Definitions);
    for (const char* chunk : endless) {
        SCOPED_TRACE(chunk);
        std::string error;
        EXPECT_FALSE(state.runChunk(chunk, "endless.lua", error));
        EXPECT_NE(error.find("endless.lua:1: stopped after 50000000 instructions"), std::string::npos) << error;
    }

    // Every chunk has a budget of its own, far above real work.
    std::string error;
    EXPECT_TRUE(state.runChunk("n = 0 for i = 1, 1000000 do n = n + i end", "work.lua", error)) << error;
    // The sum is 1000000 * 1000001 / 2, which a double holds exactly.
    EXPECT_EQ(state.getGlobal("n").toNumber(), 500000500000.0);
}
