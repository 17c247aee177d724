/*
 * Turns a result code into a fixed English text for the log.
 */
#include "platform/audio/AudioResult.h"

namespace platform::audio {

// The texts are string literals: the pointer stays valid for the whole run and must not be freed.
const char* errorText(Result result)
{
    switch (result) {
    case Result::Ok:
        return "No errors.";
    case Result::NotInitialized:
        return "The sound system has not been initialized.";
    case Result::InvalidParameter:
        return "An invalid parameter was passed to this function.";
    case Result::FileNotFound:
        return "File not found.";
    case Result::NotFound:
        return "The requested name could not be found.";
    case Result::EventFailed:
        return "No free event instance is available.";
    case Result::HardwareBufferFailed:
        return "Error creating hardware sound buffer. ";
    case Result::OutputFailed:
        return "The sound output could not be started.";
    case Result::Unavailable:
        return "The requested feature is not available.";
    case Result::InvalidFile:
        return "The file is not a valid sound project.";
    }
    // Reached only by a value that is none of the enumerators. Without a default case, a compiler
    // can warn about a new code that has no text.
    return "Unknown error.";
}

} // namespace platform::audio
