#pragma once

#include "engine/core/Log.h"

namespace qv {

// The bots' own log: the "ai" topic file, written only while the threshold is Trace.
template <typename... Args>
void aiLog(const Args&... args)
{
    tamsic::util::logTopic(tamsic::util::LogLevel::Trace, "ai", args...);
}

} // namespace qv
