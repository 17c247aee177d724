#pragma once

#include <functional>
#include <string>

namespace tamsic::app {

// Shows an error box without owner window. The text goes to standard error, and on a screen the
// display shows it in a box the player closes; callers log it first, so headless the log and
// standard error are all there is. A sink set by a test takes the box instead of both.
void showErrorBox(const std::string& text, const std::string& caption);

using MessageBoxSink = std::function<void(const std::string& text, const std::string& caption)>;
// An empty sink restores standard error and the screen.
void setMessageBoxSink(MessageBoxSink sink);

} // namespace tamsic::app
