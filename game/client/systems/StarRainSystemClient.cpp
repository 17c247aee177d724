/*
 * Starts one star-rain effect whenever a valid start message comes in from the network, and
 * advances and draws it in between. The constructor builds the effect and registers the message
 * handler; the handler leads to onStarRainStarted(), and stop() cuts the effect. The effect may be
 * missing, so the methods that use it test for it first.
 */
#include "game/client/systems/StarRainSystemClient.h"

#include "engine/network/NetworkMessage.h"
#include "engine/particles/Effect.h"
#include "game/client/core/GameClient.h"
#include "game/context/GameContext.h"
#include "game/shared/GameMessages.h"
#include "game/shared/StarRainStartedPayload.h"

namespace qv {

StarRainSystemClient::StarRainSystemClient(GameContext& context, const tamsic::particles::EffectDef& definition)
    : GameSystemClient(*context.m_gameClient), m_context(&context),
      m_handlerToken(std::make_shared<StarRainSystemClient*>(this))
{
    // The effect is built from references to these four systems, so if one is null m_effect stays
    // null.
    if (context.m_renderSystem != nullptr && context.m_particleSystemEngine != nullptr &&
        context.m_resourceManager != nullptr && context.m_soundSystem != nullptr) {
        m_effect = std::make_unique<tamsic::particles::Effect>(*context.m_renderSystem, *context.m_particleSystemEngine,
                                                           *context.m_resourceManager, *context.m_soundSystem,
                                                           definition);
        // An effect that is already playing once built is cut, so that the first rain waits for
        // its message.
        if (m_effect->isPlaying())
            m_effect->stop(tamsic::particles::EffectStop::Remove);
    }
    // The handler holds only a weak token. After this system is destroyed the lock fails and a
    // late message is ignored.
    const std::weak_ptr<StarRainSystemClient*> token = m_handlerToken;
    getClient().addMessageHandler(msg::Game_StarRainStarted, [token](const tamsic::network::NetworkMessage& message) {
        if (const auto system = token.lock())
            (*system)->onStarRainStarted(message);
    });
}

StarRainSystemClient::~StarRainSystemClient()
{
    if (m_effect)
        m_effect->stop(tamsic::particles::EffectStop::Remove);
}

void StarRainSystemClient::onStarRainStarted(const tamsic::network::NetworkMessage& message)
{
    StarRainStartedPayload rain;
    // The payload serves only as a check: an unreadable message starts nothing, and its contents
    // are not used.
    if (m_effect && readMessage(message, rain).isValid())
        m_effect->start();
}

void StarRainSystemClient::stop()
{
    GameSystemClient::stop();
    // A rain still waiting out its start delay is cut too, or it would begin after the round.
    if (m_effect && (m_effect->isPlaying() || m_effect->isArmed()))
        m_effect->stop(tamsic::particles::EffectStop::Remove);
}

void StarRainSystemClient::update(float dt)
{
    GameSystemClient::update(dt);
    if (m_effect)
        m_effect->update(dt);
}

void StarRainSystemClient::preTick()
{
    if (m_effect)
        m_effect->preUpdate();
}

void StarRainSystemClient::render(float alpha, float elapsed)
{
    // The effect takes elapsed before alpha, the reverse of this method's own parameters.
    if (m_effect)
        m_effect->render(elapsed, alpha, m_context->m_viewMatrix, m_context->m_projectionMatrix);
}

} // namespace qv
