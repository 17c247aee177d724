/*
 * Judges a payload by the state its reader ended in, and logs why one is dropped.
 */
#include "game/client/core/HostPayload.h"

namespace qv {

bool acceptHostPayload(const RecordReader& read, const char* handler, tamsic::util::LogLevel level)
{
    if (!read.isValid())
        tamsic::util::log(level, handler, " - ", read.getReason(), ", message dropped");
    return read.isValid();
}

} // namespace qv
