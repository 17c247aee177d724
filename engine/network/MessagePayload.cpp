#include "engine/network/MessagePayload.h"

#include <algorithm>

namespace tamsic::network {

namespace {

// Bounds on what the free list keeps, so one huge message or a burst of messages does not pin memory.
constexpr std::size_t MAX_FREE_PAYLOADS = 1024;
constexpr std::size_t MAX_KEPT_CAPACITY = 64 * 1024;
constexpr std::size_t MAX_KEPT_BYTES = 16 * 1024 * 1024;

} // namespace

// The thread's free payloads, linked through the payloads themselves. The list is the sole owner of
// the payloads on it; a payload in use is owned by the messages holding it (MessagePayload::Ref).
// Its state is plain data read straight from thread storage; the one object with a destructor,
// which deletes what is left when the thread ends, is touched once, when the list is first used.
class PayloadFreeList {
public:
    static MessagePayload* take()
    {
        MessagePayload* payload = t_head;
        if (payload == nullptr)
            return nullptr;
        t_head = payload->m_nextFree;
        payload->m_nextFree = nullptr;
        --t_count;
        t_keptBytes -= payload->m_stream.getCapacity();
        return payload;
    }

    // False when the list cannot take it; the caller deletes it then.
    static bool give(MessagePayload* payload)
    {
        if (t_gone || t_count >= MAX_FREE_PAYLOADS)
            return false;
        if (!t_cleanupSet)
            setCleanup();
        BitStream& stream = payload->m_stream;
        const std::size_t room = std::min(MAX_KEPT_CAPACITY, MAX_KEPT_BYTES - t_keptBytes);
        stream.clear(room);
        t_keptBytes += stream.getCapacity();
        payload->m_nextFree = t_head;
        t_head = payload;
        ++t_count;
        return true;
    }

private:
    struct Cleanup {
        ~Cleanup()
        {
            t_gone = true;
            while (MessagePayload* payload = take())
                delete payload;
        }
    };

    static void setCleanup()
    {
        thread_local Cleanup cleanup;
        (void)cleanup;
        t_cleanupSet = true;
    }

    static thread_local MessagePayload* t_head;
    static thread_local std::size_t t_count;
    static thread_local std::size_t t_keptBytes;
    static thread_local bool t_cleanupSet;
    // Set once the thread's list is gone, so payloads that outlive it (messages held in static
    // storage, say) are simply deleted.
    static thread_local bool t_gone;
};

thread_local MessagePayload* PayloadFreeList::t_head = nullptr;
thread_local std::size_t PayloadFreeList::t_count = 0;
thread_local std::size_t PayloadFreeList::t_keptBytes = 0;
thread_local bool PayloadFreeList::t_cleanupSet = false;
thread_local bool PayloadFreeList::t_gone = false;

MessagePayload::Ref MessagePayload::make()
{
    if (MessagePayload* payload = PayloadFreeList::take())
        return Ref(payload);
    return Ref(new MessagePayload());
}

void MessagePayload::recycle(MessagePayload* payload)
{
    // The packet goes back to the transport now, not when the payload is next used.
    payload->m_source.reset();
    if (!PayloadFreeList::give(payload))
        delete payload;
}

} // namespace tamsic::network
