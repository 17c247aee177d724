/*
 * Checks how signals call their slots and how long slots live. A slot lives as long as some copy
 * of its Connection is held, and emit walks from the newest slot to the oldest. Several tests
 * change the slot list, or destroy the signal itself, from inside a running slot.
 */
#include "engine/core/Signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using tamsic::util::Connection;
using tamsic::util::ConnectionList;
using tamsic::util::Signal;

TEST(SignalTest, MostRecentlyConnectedSlotIsCalledFirst)
{
    Signal<int> signal;
    std::string order;
    Connection a = signal.connect([&](int v) { order += "A" + std::to_string(v); });
    Connection b = signal.connect([&](int v) { order += "B" + std::to_string(v); });
    signal.emit(1);
    EXPECT_EQ(order, "B1A1");
}

TEST(SignalTest, AMemberFunctionSlotIsCalledOnItsObject)
{
    struct Counter {
        int total = 0;
        void add(int a, int b) { total += a + b; }
    } counter;
    Signal<int, int> signal;
    Connection c = signal.connect(&counter, &Counter::add);
    signal.emit(2, 3);
    EXPECT_EQ(counter.total, 5);
}

TEST(SignalTest, SlotLivesWhileAnyCopyOfItsConnectionIsHeld)
{
    Signal<> signal;
    int calls = 0;
    (void)signal.connect([&] { ++calls; }); // dropped at once: a dead slot
    signal.emit();
    EXPECT_EQ(calls, 0);

    ConnectionList list;
    list.push_back(signal.connect([&] { ++calls; }));
    // The copy shares the slot with the one in the list, so clearing the list does not disconnect
    // it; releasing the copy, the last holder, does.
    Connection copy = list.front();
    list.clear();
    signal.emit();
    EXPECT_EQ(calls, 1);
    copy.release();
    signal.emit();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(signal.empty());
}

TEST(SignalTest, ReleasingConnectionsDuringEmit)
{
    Signal<> signal;
    std::string order;
    Connection first, second, third;
    first = signal.connect([&] { order += "1"; });
    second = signal.connect([&] { order += "2"; });
    // Connected last, so it runs first. It drops itself while running and also the slot due next,
    // so the first emit gives "31" and the second adds only "1".
    third = signal.connect([&] {
        order += "3";
        third.release();  // its own
        second.release(); // one the walk has not reached yet
    });
    signal.emit();
    signal.emit();
    EXPECT_EQ(order, "311");
}

TEST(SignalTest, SlotConnectedDuringEmitIsCalledFromTheNextEmit)
{
    Signal<> signal;
    std::string order;
    ConnectionList held;
    // A new slot goes in front of the one being run, where the current walk has already passed.
    // The size check keeps the second emit from adding another, and that emit calls the new slot
    // first.
    held.push_back(signal.connect([&] {
        order += "old";
        if (held.size() == 1)
            held.push_back(signal.connect([&] { order += "new"; }));
    }));
    signal.emit();
    EXPECT_EQ(order, "old");
    signal.emit();
    EXPECT_EQ(order, "oldnewold");
}

TEST(SignalTest, SignalDestroyedWhileConnectionsAreHeld)
{
    auto signal = std::make_unique<Signal<>>();
    Connection a = signal->connect([] {});
    Connection b = a;
    // Both connections outlive the signal, so their later release must not reach back into it.
    signal.reset();
    EXPECT_FALSE(a.isConnected());
    a.release();
    b.release(); // frees the node exactly once; ASan reports otherwise
}

TEST(SignalTest, SlotDestroyingTheSignalEndsTheEmit)
{
    auto signal = std::make_unique<Signal<>>();
    int laterCalls = 0;
    Connection later = signal->connect([&] { ++laterCalls; });
    // Connected after the other slot and therefore called before it. Once it destroys the signal,
    // emit must stop without touching the signal's members or the remaining slot.
    Connection killer = signal->connect([&] { signal.reset(); });
    signal->emit();
    EXPECT_EQ(laterCalls, 0);
    EXPECT_EQ(signal, nullptr);
}
