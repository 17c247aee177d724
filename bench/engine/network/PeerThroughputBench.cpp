// Messages per second through two peers on loopback, next to bare ENet carrying the same bytes, so
// the cost of the network layer shows as a ratio of the two figures.

#include "engine/network/HashString.h"
#include "engine/network/MessageFrame.h"
#include "engine/network/NetworkMessageNames.h"
#include "engine/network/NetworkPeer.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <memory>

using namespace tamsic::network;

namespace {

constexpr int kBatch = 1000;
const std::uint32_t kBenchId = hashString("Bench_Message");

NetworkMessage makeMessage(int sequence)
{
    NetworkMessage message(kBenchId);
    message.writeInt32(sequence);
    message.writeBool(true);
    message.writeFloat(1.5f);
    message.writeString("payload of a typical size");
    return message;
}

void BM_PeerMessages(benchmark::State& state)
{
    NetworkPeer host;
    NetworkPeer client;
    host.initialize(2, 0, "");
    client.initialize(2, 0, "");
    int received = 0;
    bool connected = false;
    host.addMessageHandler(kBenchId, [&](const NetworkMessage&) { ++received; });
    client.addMessageHandler(msg::ConnectionRequestAccepted, [&](const NetworkMessage&) { connected = true; });
    const NetworkAddress hostAddress("127.0.0.1", host.getInternalAddress().port);
    client.connect(hostAddress, "", UNASSIGNED_NETWORK_ADDRESS);
    for (int i = 0; i < 1000000 && !connected; ++i) {
        host.update();
        client.update();
    }
    if (!connected) {
        state.SkipWithError("peers did not connect");
        return;
    }
    for (auto _ : state) {
        received = 0;
        for (int i = 0; i < kBatch; ++i)
            client.sendMessage(hostAddress, makeMessage(i), SendMode::ReliableOrdered);
        for (int i = 0; i < 10000000 && received < kBatch; ++i) {
            client.update();
            host.update();
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PeerMessages)->Unit(benchmark::kMillisecond);

// The same frames as raw reliable packets between two ENet hosts, with nothing of ours around them.
void BM_BareEnetMessages(benchmark::State& state)
{
    enet_initialize();
    ENetAddress any{ENET_HOST_ANY, 0};
    ENetHost* server = enet_host_create(&any, 2, 2, 0, 0);
    ENetHost* clientHost = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress target{};
    enet_address_set_host_ip(&target, "127.0.0.1");
    target.port = server->address.port;
    ENetPeer* peer = enet_host_connect(clientHost, &target, 2, 0);
    ENetEvent event;
    bool connected = false;
    for (int i = 0; i < 1000000 && !connected; ++i) {
        enet_host_service(server, &event, 0);
        if (enet_host_service(clientHost, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
            connected = true;
    }
    if (!connected) {
        state.SkipWithError("hosts did not connect");
        return;
    }
    std::vector<std::vector<std::uint8_t>> frames;
    for (int i = 0; i < kBatch; ++i)
        frames.push_back(MessageFrame::write(makeMessage(i), 0));
    for (auto _ : state) {
        int received = 0;
        for (const auto& frame : frames)
            enet_peer_send(peer, 0, enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_RELIABLE));
        for (int i = 0; i < 10000000 && received < kBatch; ++i) {
            enet_host_service(clientHost, &event, 0);
            while (enet_host_service(server, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    ++received;
                    enet_packet_destroy(event.packet);
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    enet_host_destroy(clientHost);
    enet_host_destroy(server);
}
BENCHMARK(BM_BareEnetMessages)->Unit(benchmark::kMillisecond);

} // namespace
