/*
 * Times writing and reading one small message of mixed field types. Both benchmarks share the same
 * writer, and the reads follow its field order, which they must match.
 */
#include "engine/network/NetworkMessage.h"

#include <benchmark/benchmark.h>

using tamsic::network::NetworkMessage;

namespace {

// One typical game message: a flag, a few integers, a float and a short name.
void writeTypical(NetworkMessage& message)
{
    message.writeBool(true);
    message.writeInt8(3);
    message.writeInt16(1200);
    message.writeInt32(123456);
    message.writeFloat(0.5f);
    message.writeString("Anna");
}

void BM_TypedWrites(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh message per iteration, so its construction is part of the figure and the data
        // does not grow from one iteration to the next.
        NetworkMessage message(1);
        writeTypical(message);
        benchmark::DoNotOptimize(message.getData());
    }
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_TypedWrites);

void BM_TypedReads(benchmark::State& state)
{
    NetworkMessage message(1);
    writeTypical(message);
    for (auto _ : state) {
        // Rewinds to the first field; otherwise the second iteration would start reading where the
        // first one ended.
        message.setReadPosition(0);
        benchmark::DoNotOptimize(message.readBool());
        benchmark::DoNotOptimize(message.readInt8());
        benchmark::DoNotOptimize(message.readInt16());
        benchmark::DoNotOptimize(message.readInt32());
        benchmark::DoNotOptimize(message.readFloat());
        benchmark::DoNotOptimize(message.readString());
    }
    // Six fields per message; this count, here and in the write benchmark, has to follow
    // writeTypical.
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_TypedReads);

} // namespace
