/*
 * Formats the build version as text and compares a packed version with it, so for build 1.0.0 the
 * value 0x01000100 (1.0.1) is newer and 0x010000FF is not.
 */
#include "game/frontend/Version.h"

namespace qv {

std::wstring getVersionString()
{
    return std::to_wstring(VERSION_MAJOR) + L"." + std::to_wstring(VERSION_MINOR) + L"." +
           std::to_wstring(VERSION_PATCH);
}

bool isNewerBuildVersion(std::uint32_t version)
{
    const auto major = static_cast<std::int32_t>((version >> 24) & 0xFFu);
    const auto minor = static_cast<std::int32_t>((version >> 16) & 0xFFu);
    const auto patch = static_cast<std::int32_t>((version >> 8) & 0xFFu);
    // The first field that differs decides: 0.9.9 is older than 1.0.0 despite its higher minor.
    if (major != VERSION_MAJOR)
        return major > VERSION_MAJOR;
    if (minor != VERSION_MINOR)
        return minor > VERSION_MINOR;
    return patch > VERSION_PATCH;
}

} // namespace qv
