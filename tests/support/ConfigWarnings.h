#pragma once

#include "support/LogCapture.h"

#include <string>
#include <vector>

namespace testsupport {

// The keys a configuration found no usable value for, in the order their warnings were logged: what
// a reader asked for, and in which order, shows in a rules file that holds none of its keys.
inline std::vector<std::wstring> keysWarnedMissing(const LogCapture& log)
{
    const std::wstring prefix = L"Could not find config value: \"";
    std::vector<std::wstring> keys;
    for (const std::wstring& line : log.at(tamsic::util::LogLevel::Warning)) {
        if (!line.starts_with(prefix))
            continue;
        const std::size_t end = line.find(L'"', prefix.size());
        keys.push_back(line.substr(prefix.size(), end - prefix.size()));
    }
    return keys;
}

} // namespace testsupport
