#pragma once

#include "game/client/abilityvisuals/MissileVisualizer.h"

namespace qv {

// One of the three parts of a triple missile on screen, each with a model of its own; the parts fly
// one curve together until the host splits them, when each plays its break-up.
class TripleMissileVisualizer : public MissileVisualizer {
public:
    // Whether a state from the host keeps the parts flying together or splits them.
    enum class Parts : std::uint8_t { Together, BreakUp };

    TripleMissileVisualizer(AbilityClientContext& context, MissilePools& pools, std::uint8_t senderId,
                            std::uint8_t targetId, std::uint16_t missileId, LocalPlayer localPlayer,
                            std::int32_t partIndex);

    using MissileVisualizer::applyState;
    void applyState(const MissileStateBlock& state, Parts parts);
    void update(float dt) override;

    std::int32_t getPartIndex() const { return m_partIndex; }
    bool isBrokenUp() const { return m_brokenUp; }

private:
    std::int32_t m_partIndex;
    bool m_brokenUp = false;
};

} // namespace qv
