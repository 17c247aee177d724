#pragma once

#include "engine/network/BitStream.h"
#include "platform/net/PacketBytes.h"

#include <memory>

namespace tamsic::network {

// The bit stream behind one message and all its copies. Its storage comes from a pool kept per thread
// and goes back there when the last message holding it is gone, so the many short-lived messages of a
// step reuse a few buffers instead of allocating each time. A received message reads the packet it
// came in instead, without a copy.
class MessagePayload {
public:
    // A payload whose memory, with its shared count, comes from the thread's pool as well. One that
    // will read a received packet in place takes no buffer to write into.
    static std::shared_ptr<MessagePayload> make(bool forWriting = true);

    explicit MessagePayload(bool forWriting = true);
    ~MessagePayload();

    MessagePayload(const MessagePayload&) = delete;
    MessagePayload& operator=(const MessagePayload&) = delete;

    BitStream& getStream() { return m_stream; }
    const BitStream& getStream() const { return m_stream; }

    // The stream reads length bytes at offset of a received packet in place, and keeps the packet.
    void adopt(platform::net::PacketBytes bytes, std::size_t offset, std::size_t length);

private:
    BitStream m_stream;
    platform::net::PacketBytes m_source;
};

} // namespace tamsic::network
