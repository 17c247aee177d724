#include "game/frontend/RunGame.h"

// The command line is not read: everything the game needs comes from its files.
int main()
{
    return qv::runGame();
}
