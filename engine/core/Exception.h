#pragma once

#include <exception>
#include <string>

namespace tamsic::util {

// The engine's one exception type: start-up and constructor failures carry their reason in it.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : m_message(std::move(message)) {}
    ~Exception() override = default;

    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

class LogFileException : public Exception {
public:
    using Exception::Exception;
};

} // namespace tamsic::util
