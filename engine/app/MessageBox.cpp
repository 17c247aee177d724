#include "engine/app/MessageBox.h"

#include <iostream>
#include <utility>

namespace tamsic {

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
}

void setMessageBoxSink(MessageBoxSink sink_) { sink() = std::move(sink_); }

} // namespace tamsic
