#pragma once

#include "game/shared/GameSystemClient.h"

#include <memory>

namespace tamsic::network {
class NetworkMessage;
}

namespace tamsic::particles {
class Effect;
struct EffectDef;
} // namespace tamsic::particles

namespace qv {

class GameContext;

// The star rain over the world: the host announces a rain and adds its stars to the boards a moment
// later; every client plays the one star-rain effect from its beginning, and a round end cuts it.
class StarRainSystemClient : public GameSystemClient {
public:
    // The context's game client must be there.
    StarRainSystemClient(GameContext& context, const tamsic::particles::EffectDef& definition);
    ~StarRainSystemClient() override;

    void stop() override;
    void update(float dt) override;
    void preTick() override;
    void render(float alpha, float elapsed) override;

    // None when the context lacks an engine system the effect needs.
    tamsic::particles::Effect* getEffect() const { return m_effect.get(); }

private:
    void onStarRainStarted(const tamsic::network::NetworkMessage& message);

    GameContext* m_context;
    std::unique_ptr<tamsic::particles::Effect> m_effect;
    // The client's handler reaches the system through this while it lives.
    std::shared_ptr<StarRainSystemClient*> m_handlerToken;
};

} // namespace qv
