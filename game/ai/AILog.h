#pragma once

#include "engine/core/Log.h"

namespace qv {

// The bots' own log: the "ai" topic file, written only while the threshold is Trace.
template <typename... Parts>
void aiLog(const Parts&... parts)
{
    tamsic::util::logTopic(tamsic::util::LOG_TRACE, "ai", parts...);
}

} // namespace qv
