/*
 * Shows one board block with its clips, textures, star and combo effect, following the flags its
 * owner sets. The setters mostly store state; update then compares it with what is on show and
 * switches texture, clip or effect where they differ, and render draws the result. spawn ties the
 * visual to a block and onRemoved lets it go, and between the two update reads the block through a
 * weak pointer. Poison blocks take their own path through much of this: they have no star, their
 * texture follows freshness, and a combo shows in their shader values and animation speed.
 */
#include "game/client/puzzleview/GfxBlockElement.h"

#include "engine/media/SoundSystem.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture2D.h"
#include "engine/particles/Effect.h"
#include "engine/particles/EffectDef.h"
#include "engine/particles/EffectDefParser.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/Material.h"
#include "engine/scene/Model.h"
#include "engine/scene/ModelEntity.h"
#include "engine/scene/ModelMesh.h"
#include "engine/scene/Playback.h"
#include "game/context/GameContext.h"
#include "game/board/BlockElement.h"

#include <array>

namespace qv {

using tamsic::scene::AnimationState;
using tamsic::scene::ModelEntity;
using tamsic::scene::Playback;

namespace {

const char* const STAR_COMBO_EFFECT = "data/effects/star_combo.pe";
constexpr float POISON_COMBO_SPEED = 5.0f;
const std::array<const char*, 4> KIND_TEXTURES = {"puzzle_block_attack.dds", "puzzle_block_defense.dds",
                                                  "puzzle_block_boost.dds", "puzzle_block_disrupt.dds"};

// Plays the model's clip from its start; a model or clip that is not there plays nothing.
std::shared_ptr<AnimationState> play(const std::shared_ptr<ModelEntity>& model, const std::string& name,
                                     Playback playback)
{
    // Null is a valid result throughout: callers store it, and the later checks treat it as no
    // clip. The returned state does not move by itself here; update adds the time.
    if (!model)
        return nullptr;
    std::shared_ptr<AnimationState> state = model->getAnimationState(name);
    if (!state)
        return nullptr;
    state->setEnabled(true);
    state->setLoop(playback == Playback::Loop);
    state->setTime(0.0f);
    return state;
}

// Switches the model to one clip: the others stop so that the clip alone poses the model.
std::shared_ptr<AnimationState> switchTo(const std::shared_ptr<ModelEntity>& model, const std::string& name,
                                         Playback playback)
{
    // Without this the previous clip would stay enabled beside the new one and both would act on
    // the pose.
    if (model)
        model->disableAllAnimations();
    return play(model, name, playback);
}

bool isPlaying(const std::shared_ptr<AnimationState>& state, const char* name)
{
    return state && state->getName() == name;
}

// The name is compared as well, so the end of one clip cannot trigger the change that belongs to
// another.
bool hasEnded(const std::shared_ptr<AnimationState>& state, const char* name)
{
    return isPlaying(state, name) && state->hasEnded();
}

} // namespace

GfxBlockElement::GfxBlockElement(GameContext& context, BlockKind kind)
    : m_context(&context), m_node(std::make_shared<tamsic::scene::Entity>()), m_kind(kind)
{
    m_node->setInterpolated(false);
    tamsic::graphics::RenderSystem& renderSystem = *context.m_renderSystem;
    tamsic::resources::ResourceManager& resources = *context.m_resourceManager;
    // applyTexture writes into this model's own mesh material, so each visual asks for a private
    // copy; with a shared model, one block's highlight would show on others too.
    m_blockModel = tamsic::scene::createModelEntity(isPoison() ? "poison_block.bpm" : "puzzle_block.bpm", renderSystem,
                                                   resources, tamsic::scene::ModelCopy::Private);
    if (!isPoison())
        m_starModel = tamsic::scene::createModelEntity("puzzle_block_star.bpm", renderSystem, resources,
                                                      tamsic::scene::ModelCopy::Private);
    const auto textureIndex = static_cast<std::size_t>(toWire(kind));
    // A kind whose number lies past the table starts without a texture here, as does poison, and
    // relies on setTextures.
    if (m_blockModel && !isPoison() && textureIndex < KIND_TEXTURES.size()) {
        m_textures.texture = resources.getTexture2DFolder().get(KIND_TEXTURES[textureIndex]).lock();
        applyTexture(m_textures.texture);
    }
    for (const std::shared_ptr<ModelEntity>& model : {m_blockModel, m_starModel}) {
        if (!model)
            continue;
        model->setParent(m_node);
        model->setInterpolated(false);
        // The callback captures this, so it must not outlast the visual; the destructor clears it
        // on both models because another owner could still hold them.
        model->setMeshCallback([this](const std::shared_ptr<tamsic::scene::Entity>&,
                                      const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) { setMeshParameters(mesh); });
    }
    createStarEffect();
}

GfxBlockElement::~GfxBlockElement()
{
    if (m_starEffect)
        m_starEffect->stop(tamsic::particles::EffectStop::Remove);
    for (const std::shared_ptr<ModelEntity>& model : {m_blockModel, m_starModel})
        if (model)
            model->clearMeshCallback();
}

void GfxBlockElement::createStarEffect()
{
    // The effect's constructor takes both systems by reference, so they must exist first. Without
    // them, or when the definition does not parse, m_starEffect stays null, and its users test for
    // that.
    if (!m_context->m_particleSystemEngine || !m_context->m_soundSystem)
        return;
    tamsic::particles::EffectDef definition;
    if (!tamsic::particles::EffectDefParser::parseEffectDef(STAR_COMBO_EFFECT, definition))
        return;
    m_starEffect = std::make_unique<tamsic::particles::Effect>(*m_context->m_renderSystem, *m_context->m_particleSystemEngine,
                                                           *m_context->m_resourceManager, *m_context->m_soundSystem,
                                                           definition);
    m_starEffect->getRootEntity()->setParent(m_node);
    // A new effect lists its particle systems with the engine; an idle one keeps them out of its list.
    m_starEffect->stop(tamsic::particles::EffectStop::Remove);
}

bool GfxBlockElement::isPoison() const { return m_kind == BlockKind::Poison; }

void GfxBlockElement::spawn(const std::shared_ptr<BlockElement>& element)
{
    // The flags are cleared before updateTexture runs below, since it picks the texture from them;
    // a flag left from the last block would put the alternate texture on the new one.
    m_inCombo = false;
    m_starComboAllowed = false;
    m_element = element;
    m_inDPC = false;
    m_fresh = false;
    for (const std::shared_ptr<ModelEntity>& model : {m_blockModel, m_starModel})
        if (model)
            model->disableAllAnimations();
    m_starAnimation = nullptr;
    if (isPoison())
        playSound("/global/sfx/dpc/PoisonBlockAppears");
    m_blockAnimation = play(m_blockModel, "spawn", Playback::Once);
    m_starState = STAR_NONE;
    // A block that arrives as a star plays its create clip at once. One that becomes a star later
    // is picked up by updateStar, which starts from STAR_NONE.
    m_starShown = element && element->isStar();
    m_highlightApplied = false;
    updateTexture();
    if (m_starShown && m_starModel) {
        m_starAnimation = play(m_starModel, "create", Playback::Once);
        m_starState = STAR_APPEARING;
    }
    stopStarEffect();
}

void GfxBlockElement::onRemoved()
{
    if (m_starEffect)
        m_starEffect->stop(tamsic::particles::EffectStop::Silence);
    if (isPoison())
        playSound(m_fresh ? "/global/sfx/dpc/PoisonBlockTransformedFresh" : "/global/sfx/dpc/PoisonBlockTransformed");
    // From here update returns early, so the visual stands still until the next spawn.
    m_element.reset();
}

void GfxBlockElement::setTextures(const BlockTextures& textures)
{
    m_textures = textures;
    // For poison the textures are just stored: which one shows depends on freshness, and
    // updateTexture applies it, for example from spawn or setFresh.
    if (!isPoison())
        applyTexture(m_inCombo ? m_textures.alternate : m_textures.texture);
}

void GfxBlockElement::setFresh(bool fresh)
{
    // Set before updateTexture, which reads it to choose between the two poison textures.
    m_fresh = fresh;
    updateTexture();
    if (!fresh || !isPoison())
        return;
    m_blockAnimation = switchTo(m_blockModel, "trany", Playback::Once);
    playSound("/global/sfx/dpc/PoisonBlockTurnsFresh");
}

void GfxBlockElement::updateTexture()
{
    if (isPoison()) {
        applyTexture(m_fresh ? m_textures.alternate : m_textures.texture);
        return;
    }
    // Records which texture is on show, so that update swaps it once when the combo flag changes
    // and not at every update.
    m_highlightApplied = m_inCombo;
    applyTexture(m_inCombo ? m_textures.alternate : m_textures.texture);
}

void GfxBlockElement::applyTexture(const std::shared_ptr<tamsic::graphics::Texture2D>& texture)
{
    if (!m_blockModel || !texture || m_blockModel->getModel()->getMeshCount() == 0)
        return;
    const std::shared_ptr<tamsic::scene::ModelMesh>& mesh = m_blockModel->getModel()->getMesh(0);
    // This is a copy, so the change takes effect only when setMaterial hands it back. The texture
    // list holds weak pointers, so something else, here m_textures, must keep the texture alive.
    tamsic::scene::Material material = mesh->getMaterial();
    std::vector<std::weak_ptr<tamsic::graphics::Texture2D>> textures = material.getTextures();
    if (textures.empty())
        textures.resize(1);
    textures.front() = texture;
    material.setTextures(textures);
    mesh->setMaterial(material);
}

bool GfxBlockElement::isSpawnDone() const
{
    // A missing model or clip counts as done; otherwise a group holding such a block would never
    // be reported as spawned. The clip is looked up by name because m_blockAnimation may have
    // moved on to another one.
    if (!m_blockModel)
        return true;
    const std::shared_ptr<AnimationState> spawnState = m_blockModel->getAnimationState("spawn");
    return !spawnState || spawnState->hasEnded();
}

void GfxBlockElement::setPosition(const tamsic::util::Vector3& position) { m_node->setPosition(position); }

void GfxBlockElement::setScale(const tamsic::util::Vector3& scale) { m_node->setScale(scale); }

void GfxBlockElement::update(float dt, const Surroundings& surroundings)
{
    const std::shared_ptr<BlockElement> element = m_element.lock();
    if (!element)
        return;
    m_inDPC = surroundings.inDPC;
    // The highlight waits until the board is at rest and the whole group has spawned, but it goes
    // away at once when the combo ends.
    const bool highlightStarts =
        m_inCombo && !surroundings.boardActive && surroundings.groupSpawned && !m_highlightApplied;
    const bool highlightEnds = !m_inCombo && m_highlightApplied;
    if (highlightStarts || highlightEnds)
        updateTexture();
    // End checks come before addTime, so a clip that finishes in this update is replaced in the
    // next one. Other kinds have no idle clip here and stay on their spawn clip.
    if (isPoison() && hasEnded(m_blockAnimation, "spawn"))
        m_blockAnimation = switchTo(m_blockModel, "idle", Playback::Loop);
    if (m_fresh && hasEnded(m_blockAnimation, "trany"))
        m_blockAnimation = switchTo(m_blockModel, "idle2", Playback::Loop);
    updateStar(*element);
    // Poison in a combo shows it by moving faster: a step of 0.02 seconds advances its clip by
    // 0.1.
    if (m_blockAnimation)
        m_blockAnimation->addTime(isPoison() && m_inCombo ? POISON_COMBO_SPEED * dt : dt);
    if (m_starAnimation && m_starShown)
        m_starAnimation->addTime(dt);
    if (!m_starEffect)
        return;
    // The isPlaying tests keep start and stop from being repeated at every update. inDPC holds
    // back a new start but does not end an effect that is already playing.
    if (m_starComboAllowed && !m_starEffect->isPlaying() && !surroundings.inDPC)
        m_starEffect->start();
    else if (!m_starComboAllowed && m_starEffect->isPlaying())
        m_starEffect->stop(tamsic::particles::EffectStop::Silence);
    m_starEffect->update(dt);
}

void GfxBlockElement::updateStar(const BlockElement& element)
{
    if (!m_starModel)
        return;
    // The star goes round in a ring: none, appearing, idle, disappearing, none. One call takes at
    // most one step, so a star lost while appearing still reaches idle before its death clip, and
    // one regained while disappearing finishes that clip and is then created anew. A null
    // animation counts as ended, so a missing clip cannot hold up the ring.
    if (m_starState == STAR_NONE && !m_starShown && element.isStar()) {
        m_starAnimation = switchTo(m_starModel, "create", Playback::Once);
        m_starShown = true;
        m_starState = STAR_APPEARING;
    } else if (m_starState == STAR_APPEARING && (!m_starAnimation || hasEnded(m_starAnimation, "create"))) {
        m_starAnimation = switchTo(m_starModel, "idle", Playback::Loop);
        m_starState = STAR_IDLE;
    } else if (m_starState == STAR_IDLE && m_starShown && !element.isStar()) {
        m_starAnimation = switchTo(m_starModel, "death", Playback::Once);
        m_starState = STAR_DISAPPEARING;
    } else if (m_starState == STAR_DISAPPEARING && (!m_starAnimation || hasEnded(m_starAnimation, "death"))) {
        m_starState = STAR_NONE;
        m_starShown = false;
    }
}

void GfxBlockElement::render(float dt, float alpha, const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection)
{
    if (m_blockModel)
        m_blockModel->render(dt, alpha, view, projection);
    // m_starShown stays true through the death clip, so the star is drawn until that has ended.
    if (m_starModel && m_starShown)
        m_starModel->render(dt, alpha, view, projection);
    if (m_starEffect)
        m_starEffect->render(dt, alpha, view, projection);
}

void GfxBlockElement::preUpdate()
{
    // The node goes first because the models and the effect's root are its children and take their
    // place from it.
    m_node->update();
    for (const std::shared_ptr<ModelEntity>& model : {m_blockModel, m_starModel})
        if (model)
            model->update();
    if (m_starEffect)
        m_starEffect->preUpdate();
}

void GfxBlockElement::stopStarEffect()
{
    if (m_starEffect)
        m_starEffect->stop(tamsic::particles::EffectStop::Remove);
}

void GfxBlockElement::setMeshParameters(const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) const
{
    // The material holds its shader weakly, so a mesh whose shader is gone is left without these
    // values.
    const std::shared_ptr<tamsic::graphics::Shader> effect = mesh->getMaterial().getEffect().lock();
    if (!effect)
        return;
    const bool poison = isPoison();
    effect->setBool("DPCStarAlpha", m_inDPC);
    // Taken straight from the flag, so the shader learns of a combo at once, while the texture
    // swap may still be waiting for the board to rest.
    effect->setBool("inCombo", m_inCombo);
    effect->setFloat("DPCPoisonHighlight", poison && m_inCombo ? 1.0f : 0.0f);
    // Both branches write the tint, so the value of an earlier draw cannot linger: pale blue for
    // fresh poison, green for everything else.
    if (poison && m_fresh)
        effect->setVector3("colorTint", 0.8f, 0.8f, 1.0f);
    else
        effect->setVector3("colorTint", 0.2f, 1.0f, 0.2f);
}

void GfxBlockElement::playSound(const std::string& path) const
{
    if (!m_context->m_soundSystem)
        return;
    tamsic::media::SoundEvent event;
    // A path the sound system does not know stays silent, and the caller is not told.
    if (m_context->m_soundSystem->getEvent(path, event))
        event.start();
}

} // namespace qv
