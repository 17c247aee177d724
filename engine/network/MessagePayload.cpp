#include "engine/network/MessagePayload.h"

#include <memory>
#include <new>
#include <vector>

namespace tamsic::network {

namespace {

// Bounds on what the pool keeps, so one huge message or a burst of messages does not pin memory.
constexpr std::size_t MAX_POOLED_BUFFERS = 256;
constexpr std::size_t MAX_POOLED_CAPACITY = 64 * 1024;
constexpr std::size_t MAX_POOLED_BLOCKS = 1024;

// Set once the thread's pool is gone, so messages that outlive it (held in static storage, say)
// simply free their storage. A plain bool needs no destructor and stays readable to the end.
thread_local bool t_poolGone = false;

struct Pool {
    std::vector<std::vector<std::uint8_t>> buffers;
    // Blocks that held a payload; all of one size.
    std::vector<void*> blocks;
    std::size_t blockSize = 0;

    ~Pool()
    {
        for (void* block : blocks)
            ::operator delete(block);
        t_poolGone = true;
    }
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
    if (buffers.size() >= MAX_POOLED_BUFFERS || buffer.capacity() > MAX_POOLED_CAPACITY || buffer.capacity() == 0)
        return;
    buffers.push_back(std::move(buffer));
}

void* takeBlock(std::size_t size)
{
    if (!t_poolGone) {
        Pool& shared = pool();
        if (shared.blockSize == size && !shared.blocks.empty()) {
            void* block = shared.blocks.back();
            shared.blocks.pop_back();
            return block;
        }
    }
    return ::operator new(size);
}

void returnBlock(void* block, std::size_t size)
{
    if (!t_poolGone) {
        Pool& shared = pool();
        if (shared.blockSize == 0)
            shared.blockSize = size;
        if (shared.blockSize == size && shared.blocks.size() < MAX_POOLED_BLOCKS) {
            shared.blocks.push_back(block);
            return;
        }
    }
    ::operator delete(block);
}

} // namespace

MessagePayload::Ref MessagePayload::make(bool forWriting)
{
    void* block = takeBlock(sizeof(MessagePayload));
    try {
        return Ref(std::construct_at(static_cast<MessagePayload*>(block), forWriting));
    } catch (...) {
        returnBlock(block, sizeof(MessagePayload));
        throw;
    }
}

void MessagePayload::destroy(MessagePayload* payload)
{
    std::destroy_at(payload);
    returnBlock(payload, sizeof(MessagePayload));
}

MessagePayload::MessagePayload(bool forWriting)
{
    if (forWriting)
        m_stream = BitStream(takeBuffer());
}

MessagePayload::~MessagePayload()
{
    // A received payload read in place has none (unless it was written to).
    if (m_stream.hasStorage())
        returnBuffer(m_stream.releaseStorage());
}

void MessagePayload::adopt(platform::net::PacketBytes&& bytes, std::size_t offset, std::size_t length)
{
    m_source = std::move(bytes);
    m_stream.view(m_source.data() + offset, length);
}

} // namespace tamsic::network
