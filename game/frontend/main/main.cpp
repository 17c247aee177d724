#include "game/frontend/RunGame.h"
#include "game/frontend/main/StartDrawing.h"
#include "platform/gl/DrawingSide.h"

#include <cstring>
#include <iostream>

// Everything the game needs comes from its files; the command line only chooses the drawing side:
// a window when a display can be opened, or headless (--headless) with nothing drawn.
int main(int argc, char** argv)
{
    platform::gl::AskedSide asked = platform::gl::AskedSide::ScreenIfAble;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            asked = platform::gl::AskedSide::Headless;
            continue;
        }
        std::cerr << "usage: quarvel [--headless]" << std::endl;
        return 64;
    }
    if (!qv::canRun(qv::startDrawing(asked, std::cerr)))
        return 1;
    const int code = qv::runGame();
    platform::gl::releaseDrawingSide();
    return code;
}
