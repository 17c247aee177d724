#pragma once

#include "engine/network/BitStream.h"
#include "platform/net/PacketBytes.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace tamsic::network {

// The bit stream behind one message and all its copies. Payloads come from a free list kept per
// thread and go back there, storage and all, when the last message holding one is gone, so the many
// short-lived messages of a step reuse a few payloads instead of allocating each time. A received
// message reads the packet it came in instead, without a copy.
class MessagePayload {
public:
    // Shares one payload among a message and its copies. The count is a plain integer: a message and
    // its copies stay on the thread that made them, as the free list they come from does.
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
                recycle(m_payload);
        }

        MessagePayload* operator->() const { return m_payload; }
        MessagePayload& operator*() const { return *m_payload; }

    private:
        friend class MessagePayload;
        explicit Ref(MessagePayload* payload) : m_payload(payload) { ++m_payload->m_holders; }

        MessagePayload* m_payload = nullptr;
    };

    // An empty payload, taken from the thread's free list when it has one.
    static Ref make();

    MessagePayload(const MessagePayload&) = delete;
    MessagePayload& operator=(const MessagePayload&) = delete;

    BitStream& getStream() { return m_stream; }
    const BitStream& getStream() const { return m_stream; }

    // The stream reads length bytes at offset of a received packet in place, and keeps the packet.
    void adopt(platform::net::PacketBytes&& bytes, std::size_t offset, std::size_t length)
    {
        m_source.emplace(std::move(bytes));
        m_stream.view(m_source->data() + offset, length);
    }

private:
    friend class PayloadFreeList;

    MessagePayload() = default;
    ~MessagePayload() = default;

    // The last holder is gone: the payload lets go of its packet and goes back to the free list
    // (or is deleted when the list is full or gone).
    static void recycle(MessagePayload* payload);

    BitStream m_stream;
    std::optional<platform::net::PacketBytes> m_source;
    std::uint32_t m_holders = 0;
    MessagePayload* m_nextFree = nullptr;
};

} // namespace tamsic::network
