#include "engine/app/MessageBox.h"

#include "platform/gfx/NativeDisplay.h"

#include <iostream>
#include <utility>

namespace tamsic::app {

namespace {

MessageBoxSink& sink()
{
    static MessageBoxSink current;
    return current;
}

} // namespace

void showErrorBox(const std::string& text, const std::string& caption)
{
    if (sink()) {
        sink()(text, caption);
        return;
    }
    std::cerr << caption << ": " << text << std::endl;
    // A game started from a desktop launcher has no terminal: the player reads the box.
    if (platform::gfx::NativeDisplay* const display = platform::gfx::NativeDisplay::current())
        display->showErrorBox(text, caption);
}

void setMessageBoxSink(MessageBoxSink sink_) { sink() = std::move(sink_); }

} // namespace tamsic::app
