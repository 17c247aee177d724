/*
 * Holds the less frequent paths of the per-thread payload list: making a payload when none is
 * free, the first or refused return, and the cleanup at thread end.
 */
#include "engine/network/MessagePayload.h"

namespace tamsic::network {

MessagePayload::Ref MessagePayload::makeNew() { return Ref(new MessagePayload()); }

void MessagePayload::recycleRarely(MessagePayload* payload)
{
    if (t_listState == ListState::Unused) {
        // Constructed for its destructor, which empties this thread's list when the thread ends.
        [[maybe_unused]] thread_local ListRelease release;
        t_listState = ListState::Ready;
    }
    // A first return has just become Ready and falls through to be kept.
    if (t_listState == ListState::Gone || t_freeCount >= MAX_FREE_PAYLOADS) {
        delete payload;
        return;
    }
    keep(payload);
}

MessagePayload::ListRelease::~ListRelease()
{
    // Marked first, so any payload returned later is deleted, not linked into a dead list.
    t_listState = ListState::Gone;
    while (MessagePayload* payload = t_freeHead) {
        t_freeHead = payload->m_nextFree;
        delete payload;
    }
    t_freeCount = 0;
    t_keptBytes = 0;
}

} // namespace tamsic::network
