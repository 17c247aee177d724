#pragma once

#include <cstddef>
#include <vector>

namespace platform::gui {

// Records kept for tests and tools stay bounded in a long run: once the list reaches its limit, the
// older half goes.
template <typename Record>
void keepRecent(std::vector<Record>& records, std::size_t limit)
{
    if (records.size() >= limit)
        records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(records.size() / 2));
}

} // namespace platform::gui
