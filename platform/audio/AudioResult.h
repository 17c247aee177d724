#pragma once

namespace platform::audio {

// Outcome of every sound-library call; callers log errorText() with the call that failed.
enum class Result {
    Ok,
    NotInitialized,
    InvalidParameter,
    FileNotFound,
    NotFound,
    EventFailed,
    HardwareBufferFailed,
    OutputFailed,
    Unavailable,
    InvalidFile,
};

const char* errorText(Result result);

} // namespace platform::audio
