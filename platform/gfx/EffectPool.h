#pragma once

namespace platform::gfx {

// Lets effects share parameters; headless it only ties effects together by identity.
class EffectPool {
public:
    EffectPool() = default;
    EffectPool(const EffectPool&) = delete;
    EffectPool& operator=(const EffectPool&) = delete;
};

} // namespace platform::gfx
