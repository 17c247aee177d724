#pragma once

#include <exception>
#include <string>

namespace tamsic::util {

// The base of the engine's exceptions: start-up and constructor failures carry their reason in it.
// A subsystem that callers must tell apart derives its own (LogFileException below, the render
// system's RenderSystemException); catching this type catches them all.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : m_message(std::move(message)) {}
    ~Exception() override = default;

    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// A log file that cannot be opened.
class LogFileException : public Exception {
public:
    using Exception::Exception;
};

} // namespace tamsic::util
