#pragma once

#include <string>

namespace tamsic::resources {

// True for a relative name that stays below the folder it is looked up in: not absolute and no
// ".." part (either slash separates parts, as names written on other systems may use both).
bool isSafeResourceName(const std::string& name);

} // namespace tamsic::resources
