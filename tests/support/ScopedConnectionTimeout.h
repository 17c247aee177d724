#pragma once

#include "platform/net/NetSettings.h"

#include <cstdint>

namespace testsupport {

// The connection timeout of the connections made while it lives; the one before comes back when it
// goes, so a test that shortens or lengthens it leaves the next test of the binary the setting it found.
class ScopedConnectionTimeout {
public:
    explicit ScopedConnectionTimeout(std::uint32_t milliseconds) : m_previous(platform::net::getConnectionTimeout())
    {
        platform::net::setConnectionTimeout(milliseconds);
    }
    ~ScopedConnectionTimeout() { platform::net::setConnectionTimeout(m_previous); }
    ScopedConnectionTimeout(const ScopedConnectionTimeout&) = delete;
    ScopedConnectionTimeout& operator=(const ScopedConnectionTimeout&) = delete;

private:
    std::uint32_t m_previous;
};

} // namespace testsupport
