#include "engine/network/MessagePayload.h"

#include <vector>

namespace tamsic::network {

namespace {

// Bounds on what the pool keeps, so one huge message or a burst of messages does not pin memory.
constexpr std::size_t kMaxPooledBuffers = 256;
constexpr std::size_t kMaxPooledCapacity = 64 * 1024;

std::vector<std::vector<std::uint8_t>>& pool()
{
    thread_local std::vector<std::vector<std::uint8_t>> buffers;
    return buffers;
}

std::vector<std::uint8_t> takeBuffer()
{
    auto& buffers = pool();
    if (buffers.empty())
        return {};
    std::vector<std::uint8_t> buffer = std::move(buffers.back());
    buffers.pop_back();
    return buffer;
}

void returnBuffer(std::vector<std::uint8_t> buffer)
{
    auto& buffers = pool();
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

} // namespace tamsic::network
