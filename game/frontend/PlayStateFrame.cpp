// The drawing side of PlayState: the camera, the frame's passes, the 2-D layer composited through a
// full-screen quad, the device's life cycle and the world transition's resources.
#include "game/frontend/PlayState.h"

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/graphics/RenderMode.h"
#include "engine/graphics/RenderStates.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/VertexBuffer.h"
#include "engine/graphics/VertexDeclaration.h"
#include "engine/graphics/VertexElement.h"
#include "engine/gui/GUISystem.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Projection.h"
#include "game/client/modes/BaseGameModeClient.h"
#include "game/context/GameContext.h"
#include "game/frontend/MenuView.h"
#include "game/ui/PopupSystem.h"
#include "game/client/world/GameView.h"

#include <array>
#include <cstring>
#include <numbers>

namespace qv {

using tamsic::graphics::ClearBuffers;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// Bounds of the view volume that onRenderModeChanged builds: geometry nearer than 1 or farther
// than 4000 units from the eye is clipped.
constexpr float NEAR_PLANE = 1.0f;
constexpr float FAR_PLANE = 4000.0f;
constexpr std::uint32_t QUAD_VERTICES = 6;
// Bytes per vertex: three floats of 4 bytes. Six vertices take 72 bytes, exactly the size of QUAD,
// so the copy in createFullscreenQuad fills the buffer without running over. Change the count,
// this stride and the array together.
constexpr std::uint32_t QUAD_VERTEX_SIZE = 12;

// Two triangles over the whole screen, in clip space at depth 0.
constexpr std::array<float, std::size_t{QUAD_VERTICES} * 3> QUAD = {
    -1.0f, 1.0f, 0.0f, -1.0f, -1.0f, 0.0f, 1.0f, -1.0f, 0.0f, 1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f, 0.0f};

} // namespace

// Rewrites the shared view matrix, then rebuilds the projection from the current render mode. Both
// matrices are right-handed and must stay so together, or the scene would face the wrong way.
// Without a render system only the view is set.
void PlayState::resetCamera()
{
    tamsic::util::makeLookAtMatrix(m_context.m_viewMatrix, tamsic::util::Vector3(0.0f, 0.0f, 1.0f),
                                   tamsic::util::Vector3(0.0f, 0.0f, -1.0f), tamsic::util::Vector3(0.0f, 1.0f, 0.0f),
                                   tamsic::util::Handedness::Right);
    if (m_context.m_renderSystem != nullptr)
        onRenderModeChanged(m_context.m_renderSystem->getRenderMode());
}

void PlayState::onRenderModeChanged(const tamsic::graphics::RenderMode& mode)
{
    const float width = static_cast<float>(mode.width);
    const float height = static_cast<float>(mode.height);
    // A mode with no area would divide by zero in the aspect ratio and the texel offset, so the
    // previous projection and offset stay in force.
    if (width <= 0.0f || height <= 0.0f)
        return;
    tamsic::scene::makePerspectiveFov(m_context.m_projectionMatrix, std::numbers::pi_v<float> / 4.0f, width / height,
                                      NEAR_PLANE, FAR_PLANE, tamsic::util::Handedness::Right,
                                      tamsic::util::DepthRange::MinusOneToOne);
    // Clip space is two units across, so one over the width is half a pixel. At 1920 by 1080 the
    // offset is about -0.00052 and 0.00093. It depends on the size and must be set again after
    // each mode change.
    if (m_quadEffect)
        m_quadEffect->setVector2("texelOffset", -1.0f / width, 1.0f / height);
}

// Builds the quad's geometry and effect, then the screen-sized targets. The effect has to exist
// before onRenderModeChanged runs, since that call gives it its texel offset and skips a null
// effect.
void PlayState::createFullscreenQuad()
{
    tamsic::graphics::RenderSystem* render = m_context.m_renderSystem;
    if (render == nullptr)
        return;
    m_quadVertexDeclaration = render->createVertexDeclaration({tamsic::graphics::VertexElement{}});
    m_quadVertexBuffer = render->createVertexBuffer(QUAD_VERTICES, QUAD_VERTEX_SIZE, 0);
    void* data = nullptr;
    if (m_quadVertexBuffer && m_quadVertexBuffer->lock(&data, 0)) {
        std::memcpy(data, QUAD.data(), sizeof(QUAD));
        m_quadVertexBuffer->unlock();
    }
    if (m_context.m_resourceManager != nullptr)
        m_quadEffect = m_context.m_resourceManager->getShaderFolder().createInstance(QUAD_EFFECT);
    onDeviceReset();
    onRenderModeChanged(render->getRenderMode());
    m_context.m_fullscreenQuadEffect = m_quadEffect;
}

void PlayState::onDeviceCreated() { createFullscreenQuad(); }

// Drops the geometry only. The effect stays in m_quadEffect until createFullscreenQuad assigns its
// replacement.
void PlayState::onDeviceDestroyed()
{
    m_quadVertexDeclaration.reset();
    m_quadVertexBuffer.reset();
}

void PlayState::releaseScreenTargets()
{
    m_layerTexture.reset();
    m_depthSurface.reset();
}

void PlayState::onDeviceReset()
{
    tamsic::graphics::RenderSystem* render = m_context.m_renderSystem;
    if (render == nullptr)
        return;
    // A reset after a creation must not keep the first targets alive beside the new ones.
    releaseScreenTargets();
    const tamsic::graphics::RenderMode& mode = render->getRenderMode();
    // The layer and its depth surface take the same mode's size because renderScene binds them as
    // a pair.
    m_depthSurface = render->createDepthSurface(mode.width, mode.height, 0);
    m_layerTexture = render->createRenderTargetTexture(mode.width, mode.height);
    // Set by onDeviceLost when the loss interrupted a transition. Clearing it first means one loss
    // leads to one rebuild, and later resets leave the running transition alone.
    if (m_worldTransitionPending) {
        m_worldTransitionPending = false;
        setupWorldTransition();
    }
}

void PlayState::onDeviceLost()
{
    releaseScreenTargets();
    // The composite effect must not keep the lost layer alive through its parameter.
    if (m_quadEffect)
        m_quadEffect->setTexture("tex0", nullptr);
    // Only a running transition is marked for rebuilding. The test comes before the shutdown,
    // which clears the active flag.
    if (m_worldTransitionActive) {
        shutdownWorldTransition();
        m_worldTransitionPending = true;
    }
}

void PlayState::setupWorldTransition()
{
    log(LogLevel::Trace, "PlayState::setupWorldTransition()");
    tamsic::graphics::RenderSystem* render = m_context.m_renderSystem;
    if (render == nullptr || m_context.m_resourceManager == nullptr)
        return;
    m_worldTransitionActive = true;
    const tamsic::graphics::RenderMode& mode = render->getRenderMode();
    m_worldTransitionTarget = render->createRenderTargetTexture(mode.width, mode.height);
    m_worldTransitionEffect = m_context.m_resourceManager->getShaderFolder().createInstance(TRANSITION_EFFECT);
    if (m_worldTransitionEffect) {
        m_worldTransitionEffect->setTexture("tex0", m_worldTransitionTarget);
        // onRenderModeChanged updates the quad's effect alone, so this one gets its offset here,
        // from the mode its target was sized by.
        m_worldTransitionEffect->setVector2("texelOffset", -1.0f / static_cast<float>(mode.width),
                                            1.0f / static_cast<float>(mode.height));
    }
}

void PlayState::shutdownWorldTransition()
{
    // Makes repeated calls harmless and keeps them out of the log. Any one leftover is enough to
    // go through with the release.
    if (!m_worldTransitionActive && !m_worldTransitionTarget && !m_worldTransitionEffect)
        return;
    log(LogLevel::Trace, "PlayState::shutdownWorldTransition()");
    m_worldTransitionTarget.reset();
    m_worldTransitionEffect.reset();
    m_worldTransitionActive = false;
}

void PlayState::render(float elapsed, float alpha)
{
    const float progress = m_context.m_worldTransitionProgress;
    if (m_worldTransitionActive && progress > 0.0f && progress < 1.0f)
        return;
    renderScene(elapsed, alpha, nullptr);
}

// Draws the world first, then the 2-D layer. With a null target the world goes to the back buffer
// and the layer through its texture; with a target both are drawn straight into it, without the
// composite.
void PlayState::renderScene(float elapsed, float alpha, tamsic::graphics::Texture2D* target)
{
    tamsic::graphics::RenderSystem* render = m_context.m_renderSystem;
    if (render == nullptr)
        return;
    // The back buffer's own depth surface, bound again whenever drawing returns to the back buffer, so
    // the device never keeps a screen target of ours alive past a loss.
    const tamsic::graphics::DepthSurface backBufferDepth = render->getDepthSurface();
    if (target != nullptr) {
        render->setRenderTarget(target);
        render->setDepthSurface(m_depthSurface);
    }
    render->clear(ClearBuffers::Target | ClearBuffers::Depth);
    setCompositeParameters(alpha);
    if (m_gameView) {
        m_gameView->renderSpace(elapsed, alpha);
        if (m_inGame != 0) {
            m_gameView->renderGlobe(elapsed, alpha);
            if (m_gameMode)
                m_gameMode->render(alpha, elapsed);
            m_gameView->renderCityShields(elapsed, alpha);
        }
    }
    // Outside the in-game test, so particles also show behind the menus. They must precede the
    // switch to the layer texture to remain part of the world.
    if (m_context.m_particleSystemEngine != nullptr)
        m_context.m_particleSystemEngine->render(alpha, m_context.m_viewMatrix, m_context.m_projectionMatrix);

    // If the texture or the effect is missing, the 2-D layer is drawn directly over the world
    // rather than lost.
    const bool composite = target == nullptr && m_layerTexture && m_quadEffect;
    if (composite) {
        render->setRenderTarget(m_layerTexture.get());
        render->setDepthSurface(m_depthSurface);
        render->clear(ClearBuffers::Target | ClearBuffers::Depth);
        // Bound every frame, because a lost device clears the parameter and a reset replaces the
        // texture.
        m_quadEffect->setTexture("tex0", m_layerTexture);
    }
    // The mode's HUD holds the cities' panels; without a mode they are all there is of it.
    if (m_gameMode)
        m_gameMode->renderHud(elapsed);
    else if (m_gameView)
        m_gameView->renderCityHuds(elapsed);
    if (m_menuView)
        m_menuView->render(elapsed);
    if (m_context.m_popupSystem)
        m_context.m_popupSystem->render(elapsed);
    if (m_context.m_guiSystem != nullptr)
        m_context.m_guiSystem->renderQueued(elapsed);
    if (composite)
        drawFullscreenQuad(*m_quadEffect);
    if (target != nullptr)
        render->setRenderTarget(nullptr);
    // Needed on both paths: the composite and a caller's target each leave m_depthSurface bound.
    render->setDepthSurface(backBufferDepth);
}

void PlayState::setCompositeParameters(float alpha)
{
    if (!m_quadEffect)
        return;
    // Blends the last two times by the frame's fraction alpha. With 10.00 before, 10.02 now and
    // alpha 0.25, the effect gets 10.005.
    m_quadEffect->setFloat("applicationTime", (1.0f - alpha) * m_previousApplicationTime + alpha * m_applicationTime);
    m_quadEffect->setBool("gammaCorrect", m_gammaCorrect);
}

void PlayState::drawFullscreenQuad(tamsic::graphics::Shader& effect)
{
    tamsic::graphics::RenderSystem* render = m_context.m_renderSystem;
    // The layer texture cannot be sampled while it is the render target. Switching before the
    // checks also returns drawing to the back buffer when the quad cannot be drawn.
    render->setRenderTarget(nullptr);
    if (!m_quadVertexDeclaration || !m_quadVertexBuffer || render->getRenderStates() == nullptr)
        return;
    render->getRenderStates()->setVertexDeclaration(*m_quadVertexDeclaration);
    render->getRenderStates()->setVertexBuffer(*m_quadVertexBuffer);
    effect.begin();
    for (std::uint32_t pass = 0; pass < effect.getPassCount(); ++pass) {
        effect.beginPass(pass);
        // Two triangles of three vertices each use up the six in the buffer.
        render->drawPrimitive(tamsic::graphics::PrimitiveType::TriangleList, 2);
        effect.endPass();
    }
    effect.end();
}

} // namespace qv
