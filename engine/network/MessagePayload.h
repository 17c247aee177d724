#pragma once

#include "engine/network/BitStream.h"

namespace tamsic::network {

// The bit stream behind one message and all its copies. Its storage comes from a pool kept per thread
// and goes back there when the last message holding it is gone, so the many short-lived messages of a
// step reuse a few buffers instead of allocating each time.
class MessagePayload {
public:
    MessagePayload();
    ~MessagePayload();

    MessagePayload(const MessagePayload&) = delete;
    MessagePayload& operator=(const MessagePayload&) = delete;

    BitStream& getStream() { return m_stream; }
    const BitStream& getStream() const { return m_stream; }

private:
    BitStream m_stream;
};

} // namespace tamsic::network
