#include "engine/network/MessagePayload.h"

#include <vector>

namespace tamsic::network {

namespace {

// Bounds on what the pool keeps, so one huge message or a burst of messages does not pin memory.
constexpr std::size_t kMaxPooledBuffers = 256;
constexpr std::size_t kMaxPooledCapacity = 64 * 1024;

// Set once the thread's pool is gone, so messages that outlive it (held in static storage, say)
// simply free their storage. A plain bool needs no destructor and stays readable to the end.
thread_local bool t_poolGone = false;

struct Pool {
    std::vector<std::vector<std::uint8_t>> buffers;
    ~Pool() { t_poolGone = true; }
};

Pool& pool()
{
    thread_local Pool instance;
    return instance;
}

std::vector<std::uint8_t> takeBuffer()
{
    if (t_poolGone)
        return {};
    auto& buffers = pool().buffers;
    if (buffers.empty())
        return {};
    std::vector<std::uint8_t> buffer = std::move(buffers.back());
    buffers.pop_back();
    return buffer;
}

void returnBuffer(std::vector<std::uint8_t> buffer)
{
    if (t_poolGone)
        return;
    auto& buffers = pool().buffers;
    if (buffers.size() >= kMaxPooledBuffers || buffer.capacity() > kMaxPooledCapacity || buffer.capacity() == 0)
        return;
    buffers.push_back(std::move(buffer));
}

} // namespace

MessagePayload::MessagePayload() : m_stream(takeBuffer()) {}

MessagePayload::~MessagePayload()
{
    returnBuffer(m_stream.releaseStorage());
}

void MessagePayload::adopt(platform::net::PacketBytes bytes, std::size_t offset, std::size_t length)
{
    m_source = std::move(bytes);
    m_stream.view(m_source.data() + offset, length);
}

} // namespace tamsic::network
