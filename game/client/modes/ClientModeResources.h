#pragma once

namespace qv {

class GameContext;

// The shared pools the client modes' systems draw from: the ability visuals, the missiles, the
// disrupt thunders and the foe repair effects. Built once when play begins, before any game, so that
// nothing loads while a match runs; released before the engine systems they were built on go.
class ClientModeResources {
public:
    ClientModeResources() = delete;

    static void load(GameContext& context);
    static void release();
};

} // namespace qv
