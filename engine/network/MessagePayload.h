#pragma once

#include "engine/network/BitStream.h"
#include "platform/net/PacketBytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace tamsic::network {

// The bit stream behind one message and all its copies. Payloads come from a free list kept per
// thread and go back there, storage and all, when the last message holding one is gone, so the many
// short-lived messages of a step reuse a few payloads instead of allocating each time. A received
// message reads the packet it came in instead, without a copy. Taking from the list and giving back
// to it stay inline, as every message does both; the list's state is plain data in thread storage,
// linked through the free payloads themselves, which the list alone owns.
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
    static Ref make()
    {
        MessagePayload* payload = t_freeHead;
        if (payload == nullptr)
            return makeNew();
        t_freeHead = payload->m_nextFree;
        payload->m_nextFree = nullptr;
        --t_freeCount;
        t_keptBytes -= payload->m_stream.getCapacity();
        return Ref(payload);
    }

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
    enum class ListState : std::uint8_t { Unused, Ready, Gone };

    MessagePayload() = default;
    ~MessagePayload() = default;

    [[gnu::noinline]] static Ref makeNew();
    // The last holder is gone: the payload lets go of its packet and goes back to the free list.
    static void recycle(MessagePayload* payload)
    {
        // The packet goes back to the transport now, not when the payload is next used.
        payload->m_source.reset();
        if (t_listState != ListState::Ready || t_freeCount >= MAX_FREE_PAYLOADS) {
            recycleRarely(payload);
            return;
        }
        keep(payload);
    }
    // The list's first use, a full list, or a list already gone (the payload is deleted then).
    [[gnu::noinline]] static void recycleRarely(MessagePayload* payload);
    static void keep(MessagePayload* payload)
    {
        const std::size_t room = MAX_KEPT_CAPACITY < MAX_KEPT_BYTES - t_keptBytes ? MAX_KEPT_CAPACITY : MAX_KEPT_BYTES - t_keptBytes;
        payload->m_stream.clear(room);
        t_keptBytes += payload->m_stream.getCapacity();
        payload->m_nextFree = t_freeHead;
        t_freeHead = payload;
        ++t_freeCount;
    }
    // The one object of the list with a destructor, made when the list is first used: it deletes what
    // the list still holds when the thread ends.
    struct ListRelease {
        ListRelease() = default;
        ListRelease(const ListRelease&) = delete;
        ListRelease& operator=(const ListRelease&) = delete;
        ~ListRelease();
    };

    // Bounds on what the free list keeps, so one huge message or a burst of messages does not pin memory.
    static constexpr std::size_t MAX_FREE_PAYLOADS = 1024;
    static constexpr std::size_t MAX_KEPT_CAPACITY = std::size_t{64} * 1024;
    static constexpr std::size_t MAX_KEPT_BYTES = std::size_t{16} * 1024 * 1024;

    static inline thread_local MessagePayload* t_freeHead = nullptr;
    static inline thread_local std::size_t t_freeCount = 0;
    static inline thread_local std::size_t t_keptBytes = 0;
    // Gone once the thread's list is, so payloads that outlive it (messages held in static storage,
    // say) are simply deleted.
    static inline thread_local ListState t_listState = ListState::Unused;

    BitStream m_stream;
    std::optional<platform::net::PacketBytes> m_source;
    std::uint32_t m_holders = 0;
    MessagePayload* m_nextFree = nullptr;
};

} // namespace tamsic::network
