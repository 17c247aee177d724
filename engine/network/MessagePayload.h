#pragma once

#include "engine/network/BitStream.h"
#include "platform/net/PacketBytes.h"

#include <cstdint>
#include <utility>

namespace tamsic::network {

// The bit stream behind one message and all its copies. Its storage comes from a pool kept per thread
// and goes back there when the last message holding it is gone, so the many short-lived messages of a
// step reuse a few buffers instead of allocating each time. A received message reads the packet it
// came in instead, without a copy.
class MessagePayload {
public:
    // Shares one payload among a message and its copies. The count is a plain integer: a message and
    // its copies stay on the thread that made them, as the pool they come from does.
    class Ref {
    public:
        Ref() = default;
        Ref(const Ref& other) : m_payload(other.m_payload)
        {
            if (m_payload != nullptr)
                ++m_payload->m_holders;
        }
        Ref(Ref&& other) noexcept : m_payload(std::exchange(other.m_payload, nullptr)) {}
        Ref& operator=(Ref other) noexcept
        {
            std::swap(m_payload, other.m_payload);
            return *this;
        }
        ~Ref()
        {
            if (m_payload != nullptr && --m_payload->m_holders == 0)
                destroy(m_payload);
        }

        MessagePayload* operator->() const { return m_payload; }
        MessagePayload& operator*() const { return *m_payload; }

    private:
        friend class MessagePayload;
        explicit Ref(MessagePayload* payload) : m_payload(payload) { ++m_payload->m_holders; }

        MessagePayload* m_payload = nullptr;
    };

    // A payload whose memory comes from the thread's pool as well. One that will read a received
    // packet in place takes no buffer to write into.
    static Ref make(bool forWriting = true);

    explicit MessagePayload(bool forWriting = true);
    ~MessagePayload();

    MessagePayload(const MessagePayload&) = delete;
    MessagePayload& operator=(const MessagePayload&) = delete;

    BitStream& getStream() { return m_stream; }
    const BitStream& getStream() const { return m_stream; }

    // The stream reads length bytes at offset of a received packet in place, and keeps the packet.
    void adopt(platform::net::PacketBytes&& bytes, std::size_t offset, std::size_t length);

private:
    // Ends the payload and gives its memory back to the pool.
    static void destroy(MessagePayload* payload);

    BitStream m_stream;
    platform::net::PacketBytes m_source;
    std::uint32_t m_holders = 0;
};

} // namespace tamsic::network
