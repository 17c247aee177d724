/*
 * Passes on the record stream's own verdict as the handler's answer, logging its reason only on
 * failure.
 */
#include "game/client/modes/HostPayload.h"

#include "engine/core/Log.h"

namespace qv {

bool acceptHostPayload(const RecordStream& read, const char* handler)
{
    if (!read.isValid())
        tamsic::util::log(tamsic::util::LogLevel::Error, handler, " - ", read.getReason(), ", message dropped");
    return read.isValid();
}

} // namespace qv
