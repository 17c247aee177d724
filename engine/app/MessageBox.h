#pragma once

#include <functional>
#include <string>

namespace tamsic {

// Shows an error box without owner window. There is no desktop here: the box goes to standard error
// unless a sink is set (tests record the boxes through it).
void showErrorBox(const std::string& text, const std::string& caption);

using MessageBoxSink = std::function<void(const std::string& text, const std::string& caption)>;
// An empty sink restores standard error.
void setMessageBoxSink(MessageBoxSink sink);

} // namespace tamsic
