/*
 * Checks a name part by part, split at either slash, without touching the file system.
 */
#include "engine/resources/ResourceName.h"

namespace tamsic::resources {

bool isSafeResourceName(const std::string& name)
{
    if (!name.empty() && (name.front() == '/' || name.front() == '\\'))
        return false;
    std::size_t partStart = 0;
    while (partStart <= name.size()) {
        const std::size_t partEnd = name.find_first_of("/\\", partStart);
        const std::size_t length = (partEnd == std::string::npos ? name.size() : partEnd) - partStart;
        // Just a whole part counts: "a/../b" is refused, while "a..b" and an empty name pass.
        if (name.compare(partStart, length, "..") == 0)
            return false;
        if (partEnd == std::string::npos)
            break;
        partStart = partEnd + 1;
    }
    return true;
}

} // namespace tamsic::resources
