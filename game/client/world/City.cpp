/*
 * Turns one player's state into what is seen and heard of a city: its models, shield, effects,
 * tombstone and HUD movie. Player signals and outside calls set clocks and amounts, update()
 * advances them, and the mesh callbacks hand the results to the shaders. The spawn, ghost and
 * tombstone clocks run while they are zero or more and rest at OFF. Once m_tombstoneDone is set,
 * update() and render() turn from the city models to the tombstone and its emblem, until
 * resetTombstoneTransform() clears it.
 */
#include "game/client/world/City.h"

#include "engine/media/SoundSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Shader.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "engine/particles/Effect.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/ModelEntity.h"
#include "engine/scene/Playback.h"
#include "game/context/GameContext.h"
#include "game/shared/Player.h"
#include "game/client/world/CityModelAnimationController.h"
#include "game/client/world/CityPrecache.h"
#include "game/client/world/CityShield.h"
#include "game/client/world/DPCDeadCityHalo.h"
#include "game/client/world/WorldResources.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qv {

using tamsic::scene::Playback;

namespace {

constexpr float BLINK_FREQUENCY = 10.0f;

// Puts a model on one clip from its beginning and hands that clip back through the reference. A
// missing model leaves the clip as it was; an unknown name leaves it null with the other
// animations already off, so callers test the clip before they advance it.
void restartClip(const std::shared_ptr<tamsic::scene::ModelEntity>& model,
                 std::shared_ptr<tamsic::scene::AnimationState>& clip, const char* name, Playback playback)
{
    if (!model)
        return;
    model->disableAllAnimations();
    clip = model->getAnimationState(name);
    if (!clip)
        return;
    clip->setTime(0.0f);
    clip->setLoop(playback == Playback::Loop);
    clip->setEnabled(true);
}

} // namespace

// Uses m_hud without a test, so there must be a HUD by the time it is called. The template's body
// stands in this source file, and calls compiled in another one would not find it.
template <typename... Values>
void City::invokeHudMethod(const std::string& method, const std::string& format, const Values&... values)
{
    m_hud->invokeMethod(method, format, values...);
}

// The order of the steps matters. The HUD comes before setPlayer(), which fills it with the
// player's name and values; the models come before createEffects(), which looks them up by name;
// and the animation controller comes last of these, since it is handed the city itself.
City::City(GameContext& context, Player& player, int globeSlot, int islandIndex, const CityPrecache& precache)
    : m_node(std::make_shared<tamsic::scene::Entity>()),
      m_context(&context),
      m_globeSlot(globeSlot),
      m_islandIndex(islandIndex)
{
    // The length of the late joiner's blink is read once here; a rule changed later does not reach
    // this city.
    m_blinkTimer.reset(ruleValue("DeathmatchRespawnInvincibilityTime", 5.0f));
    m_shield = std::make_shared<CityShield>(context);
    m_shield->getNode()->setParent(m_node);
    m_shield->preTick();
    if (context.m_guiSystem != nullptr)
        m_hud = context.m_guiSystem->loadGUI(HUD_MOVIE, tamsic::gui::AspectMode::Stretch);
    if (m_hud) {
        layoutHud();
        m_screenConnection = context.m_guiSystem->screenResized.connect(
            [this](const tamsic::graphics::RenderMode&) { layoutHud(); });
        if (m_hud->isVisible())
            m_hud->hide(tamsic::gui::HiddenMovie::Stops);
        hideFoe();
    }
    setPlayer(player);
    createModels(precache);
    createTombstone(precache);
    createEffects(precache);
    m_animationController = std::make_shared<CityModelAnimationController>(*this, precache.m_cityDef);
    m_halo = std::make_shared<DPCDeadCityHalo>(context);
    m_halo->getNode()->setParent(m_node);
}

City::~City()
{
    // The player's signals are cut first so that none reaches a city that is half taken down. The
    // controller was given a reference to this city, so it goes before the models.
    m_connections.clear();
    m_halo.reset();
    m_animationController.reset();
    m_effects.clear();
    m_models.clear();
}

void City::createModels(const CityPrecache& precache)
{
    // Every model in the definition is required, and one that fails to load ends the construction
    // with an exception. The tombstone and its emblem, by contrast, may be missing.
    for (const auto& [key, modelDef] : precache.m_cityDef.m_models) {
        std::shared_ptr<tamsic::scene::ModelEntity> model = createWorldModel(*m_context, modelDef.m_modelFile);
        if (!model)
            throw std::runtime_error("Could not load city model: " + modelDef.m_modelFile);
        model->setParent(m_node);
        // The callback keeps its own copy of the name, with which onRenderMesh() finds the model's
        // clock. It also holds this city's address, so the model must not be drawn after the city
        // is gone.
        model->setMeshCallback([this, name = key](const auto&, const auto& mesh) { onRenderMesh(name, mesh); });
        // The second value is the model's own clock in seconds, advanced by update() and given to
        // the shader as "time".
        m_models[key] = {model, 0.0f};
    }
}

void City::createTombstone(const CityPrecache& precache)
{
    if (!precache.m_cityDef.m_tombstoneEmblemModel.empty()) {
        m_emblemModel = createWorldModel(*m_context, precache.m_cityDef.m_tombstoneEmblemModel);
        if (m_emblemModel) {
            m_emblemModel->setParent(m_node);
            m_emblemModel->update();
            restartClip(m_emblemModel, m_emblemAnimation, "spawn", Playback::Once);
        }
    }
    m_tombstoneModel = createWorldModel(*m_context, "tombstone.bpm");
    if (m_tombstoneModel) {
        // The tombstone shares shader values with the city meshes, so each is set to a fixed
        // neutral value here. Otherwise a ghost, spawn or blink amount left from another mesh
        // could show on the stone.
        m_tombstoneModel->setMeshCallback([this](const auto&, const auto& mesh) {
            const std::shared_ptr<tamsic::graphics::Shader> shader = meshShader(mesh);
            if (!shader)
                return;
            shader->setBool("latePlayer", m_latePlayer);
            shader->setFloat("lockFactor", 0.0f);
            shader->setFloat("spawnAmount", 0.0f);
            shader->setFloat("ghostAmount", 0.0f);
            shader->setFloat("blinkAmount", 0.0f);
            shader->setFloat("tombstoneAlphaAmount", 1.0f);
        });
        m_tombstoneModel->setParent(m_node);
        m_tombstoneModel->update();
        restartClip(m_tombstoneModel, m_tombstoneAnimation, "spawn", Playback::Once);
    }
}

void City::createEffects(const CityPrecache& precache)
{
    // An attachment whose model this city does not have is skipped. If two attachments carry the
    // same name, the later one replaces the earlier in m_effects.
    for (const auto& [attachment, definition] : precache.m_effects) {
        const std::shared_ptr<tamsic::scene::ModelEntity> model = findModel(attachment.m_skeleton);
        if (!model)
            continue;
        std::shared_ptr<tamsic::particles::Effect> effect = createWorldEffect(*m_context, definition);
        // An empty bone name hangs the effect from the model as a whole rather than from one of
        // its bones.
        if (!attachment.m_bone.empty())
            model->attachToBone(effect->getRootEntity(), attachment.m_bone);
        else
            effect->getRootEntity()->setParent(model);
        m_effects[attachment.m_name] = std::move(effect);
    }
    m_tombstoneTransitionEffect = createFixedEffect(precache.m_tombstoneTransitionEffect);
    m_deathExplosionEffect = createFixedEffect(precache.m_deathExplosionEffect);
    m_killEffect = createFixedEffect(precache.m_killEffect);
    m_contenderEffect = createFixedEffect(precache.m_contenderEffect);
    m_foeEffect = createFixedEffect(precache.m_foeEffect);
    m_spawnEffect = createFixedEffect(precache.m_spawnEffect);
    m_resEffect = createFixedEffect(precache.m_resEffect);
    // The transition effect may bring a model of its own; its meshes get the same alpha as the
    // city, so both fade together.
    if (const auto& model = m_tombstoneTransitionEffect->getModelEntity())
        model->setMeshCallback([this](const auto&, const auto& mesh) { onRenderTombstoneMesh(mesh); });
}

std::shared_ptr<tamsic::particles::Effect> City::createFixedEffect(const tamsic::particles::EffectDef& definition)
{
    // These effects hang from the city's node rather than from a model. They are not in m_effects,
    // so stopNamedEffects() leaves them alone.
    std::shared_ptr<tamsic::particles::Effect> effect = createWorldEffect(*m_context, definition);
    effect->getRootEntity()->setParent(m_node);
    return effect;
}

void City::setPlayer(Player& player)
{
    m_player = &player;
    // Connections to the former player go first, or this city would still react to that player's
    // health and shield. The HUD command connection is in the same list, so it is made again below
    // and never doubled. The screen connection is kept apart and stays.
    m_connections.clear();
    m_connections.push_back(player.healthChanged.connect(this, &City::onHealthChanged));
    m_connections.push_back(player.shieldChanged.connect(this, &City::onShieldChanged));
    if (!m_hud)
        return;
    invokeHud("SetPlayerName", "%ls", player.getName());
    m_connections.push_back(m_hud->commandSignal.connect(
        [this](tamsic::gui::GUI*, const std::string& command, const std::string& argument) {
            onHudCommand(command, argument);
        }));
    // The movie takes health and shield as fractions of 100: 65 points are sent as 0.65.
    invokeHud("SetHealth", "%f", static_cast<float>(player.getHealth()) / 100.0f);
    invokeHud("SetShield", "%f", static_cast<float>(player.getShield()) / 100.0f);
}

std::shared_ptr<tamsic::scene::ModelEntity> City::findModel(const std::string& name) const
{
    const auto found = m_models.find(name);
    return found == m_models.end() ? nullptr : found->second.first;
}

std::shared_ptr<tamsic::particles::Effect> City::findEffect(const std::string& name) const
{
    const auto found = m_effects.find(name);
    return found == m_effects.end() ? nullptr : found->second;
}

void City::onHealthChanged(Player& player, int change)
{
    // Going from 40 to 65 points sends 0.65 as the new level and then 25 as the repair.
    invokeHud("UpdateHealth", "%f", static_cast<float>(player.getHealth()) / 100.0f);
    // The movie takes the repair as a count, so it gets the points regained.
    if (change > 0)
        invokeHud("RepairHealth", "%u", static_cast<std::uint32_t>(change));
    // Asking for a loss keeps the death sound from playing on a change of zero while the player is
    // already at no health.
    if (player.getHealth() <= 0 && change < 0)
        playSound("global/sfx/gui/LocationDeath", "Location", static_cast<float>(player.getCity()));
}

void City::onShieldChanged(Player& player, int change)
{
    invokeHud("UpdateShield", "%f", static_cast<float>(player.getShield()) / 100.0f);
    if (change > 0)
        invokeHud("RepairShield", "%u", static_cast<std::uint32_t>(change));
    if (player.getShield() <= 0) {
        // Outside a round the dome falls without its sound.
        const bool inRound = (player.getStateFlags() & PLAYER_STATE_IN_ROUND) != 0;
        m_shield->lower(inRound ? CityShield::Sound::Play : CityShield::Sound::Silent);
        return;
    }
    // A shield regained while the dome dies away raises it again, or the player would have shield
    // points with no dome until the next change.
    if (m_shield->getState() == CityShield::STATE_OFF || m_shield->getState() == CityShield::STATE_DIE)
        m_shield->raise();
}

// One table, built on the first call, serves all cities, which is why the handler is given the
// city as an argument instead of capturing one.
const ScreenCommands<City>& City::hudCommands()
{
    using Call = ScreenCommands<City>::Call;
    // The fill sound's intensity falls as the score runs down, from 0 to 1.
    static const ScreenCommands<City> commands(
        "City", {{.name = "UpdateDPCResourceSound",
                  .fields = {CommandArguments::Field::number()},
                  .handler = [](City& city, const Call& call) {
                      // A score run down by 0.25 gives an intensity of 0.75; a value of 1.4 is
                      // held to 1 and gives 0.
                      const float runDown = std::clamp(call.values.number(0), 0.0f, 1.0f);
                      city.m_dpcResourceSound.setParameter("Intensity", 1.0f - runDown);
                  }}});
    return commands;
}

void City::onHudCommand(const std::string& command, const std::string& argument)
{
    // Only the local player's HUD may drive sounds. The table is tried first, and just the
    // commands it does not take reach the names below.
    if (m_side != PlayerSide::Local || hudCommands().run(*this, m_hud.get(), command, argument))
        return;
    if (command == "StartDPCResourceSound") {
        if (m_context->m_soundSystem != nullptr
            && m_context->m_soundSystem->getEvent("/global/sfx/dpc/FillResources", m_dpcResourceSound))
            m_dpcResourceSound.start();
    } else if (command == "StopDPCResourceSound") {
        m_dpcResourceSound.stop();
        // Clearing the flag set by decreaseDPCScore() ends the time steps that update() sends to
        // the movie.
        m_dpcTimeActive = false;
    }
}

// Opacity of the city while it turns into a tombstone: 1 until the fade starts, then falling
// evenly to 0 at the end of the transform. If the fade started at 1 second and the transform took
// 3, a time of 2 would give 0.5. A transform no longer than the fade's start has no span to divide
// by and gives 0 from there on.
float City::getTombstoneAlpha() const
{
    if (m_tombstoneTime < TOMBSTONE_FADE_START)
        return 1.0f;
    const float fade = m_tombstoneDuration - TOMBSTONE_FADE_START;
    if (fade <= 0.0f)
        return 0.0f;
    return std::clamp(1.0f - (m_tombstoneTime - TOMBSTONE_FADE_START) / fade, 0.0f, 1.0f);
}

void City::onRenderMesh(const std::string& modelName, const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) const
{
    const std::shared_ptr<tamsic::graphics::Shader> shader = meshShader(mesh);
    if (!shader)
        return;
    const auto found = m_models.find(modelName);
    shader->setBool("latePlayer", m_latePlayer);
    shader->setFloat("time", found == m_models.end() ? 0.0f : found->second.second);
    shader->setFloat("spawnAmount", m_spawnAmount);
    shader->setFloat("blinkAmount", m_blinkAmount);
    // The ghost clock runs for a hidden ghost too, so the amount is held back here and the city
    // keeps its normal look.
    shader->setFloat("ghostAmount", m_ghostVisible ? m_ghostAmount : 0.0f);
    shader->setFloat("tombstoneAlphaAmount", getTombstoneAlpha());
}

void City::onRenderTombstoneMesh(const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) const
{
    if (const std::shared_ptr<tamsic::graphics::Shader> shader = meshShader(mesh))
        shader->setFloat("tombstoneAlphaAmount", getTombstoneAlpha());
}

void City::update(float dt)
{
    if (m_tombstoneDone) {
        m_blinkAmount = 0.0f;
        // The pairs hold the address of each clip member, so that restartClip() replaces the
        // member itself. The "spawn" clip plays once, and when it has ended "idle" takes over and
        // loops.
        for (auto [model, clip] : {std::pair{m_tombstoneModel, &m_tombstoneAnimation},
                                   std::pair{m_emblemModel, &m_emblemAnimation}}) {
            if (!*clip)
                continue;
            (*clip)->addTime(dt);
            if ((*clip)->hasEnded())
                restartClip(model, *clip, "idle", Playback::Loop);
        }
    } else {
        m_animationController->tick(dt);
        m_shield->update(dt);
        for (auto& [name, entry] : m_models)
            entry.second += dt;
        // One second into a two-second transform gives 0.5. On reaching 1 the clock is switched
        // off in the same step, so the halo spawns once while the amount stays at 1.
        if (m_ghostTime >= 0.0f) {
            m_ghostTime += dt;
            m_ghostAmount = m_ghostDuration > 0.0f ? std::min(1.0f, m_ghostTime / m_ghostDuration) : 1.0f;
            if (m_ghostAmount >= 1.0f) {
                m_ghostTime = OFF;
                if (m_ghostVisible)
                    m_halo->spawn();
            }
        }
        updateBlink(dt);
    }
    updateTombstone(dt);
    if (m_spawnTime >= 0.0f) {
        m_spawnTime += dt;
        // Comparing with the duration before dividing means that a duration of zero goes straight
        // to 1 and never divides.
        if (m_spawnTime >= m_spawnDuration) {
            m_spawnAmount = 1.0f;
            m_spawnTime = OFF;
        } else {
            m_spawnAmount = std::min(1.0f, m_spawnTime / m_spawnDuration);
        }
    }
    // From here on the work is done in both states, so the halo and the effects keep advancing
    // after the tombstone stands, even though render() no longer draws them.
    m_halo->update(dt);
    for (const auto& effect : {m_tombstoneTransitionEffect, m_deathExplosionEffect, m_killEffect, m_contenderEffect,
                               m_foeEffect, m_spawnEffect, m_resEffect})
        effect->update(dt);
    for (const auto& [name, effect] : m_effects)
        effect->update(dt);
    // The movie gets the length of this step, not a total, and adds up the time for itself.
    if (m_dpcTimeActive)
        invokeHud("UpdateDPCTime", "%f", dt);
}

// Makes the city of a late joiner blink while the timer runs. The timer starts when the player's
// state first shows the flag, and losing the flag cuts the blinking short.
void City::updateBlink(float dt)
{
    const bool lateJoiner = m_player != nullptr && (m_player->getStateFlags() & PLAYER_STATE_LATE_JOINER) != 0;
    if (!m_blinkTimer.isRunning() && lateJoiner) {
        m_blinkTimer.start();
        m_blinkAmount = 0.0f;
    }
    if (!m_blinkTimer.isRunning())
        return;
    m_blinkTimer.update(dt);
    m_blinkAmount = 2.0f * std::sin(BLINK_FREQUENCY * m_blinkTimer.getElapsed()) - 1.0f;
    if (m_blinkTimer.isFinished() || !lateJoiner) {
        m_blinkTimer.stop();
        // Back to 0, or the shader would keep whatever point of the wave came last.
        m_blinkAmount = 0.0f;
    }
}

void City::updateTombstone(float dt)
{
    if (m_tombstoneTime < 0.0f)
        return;
    m_tombstoneTime += dt;
    // The clock has to reach the full duration before the switch, by which time
    // getTombstoneAlpha() has faded the city out.
    if (m_tombstoneTime < m_tombstoneDuration)
        return;
    m_tombstoneTime = OFF;
    m_tombstoneDone = true;
    if (m_player != nullptr)
        tamsic::util::log(tamsic::util::LogLevel::Info, "City::updateTombstone() - a tombstone stands for player: ",
                          m_player->getName());
    // The stone and its emblem rise from the first frame at the moment they come into view; both
    // are then updated at once so that the new pose does not wait for preTick().
    restartClip(m_tombstoneModel, m_tombstoneAnimation, "spawn", Playback::Once);
    restartClip(m_emblemModel, m_emblemAnimation, "spawn", Playback::Once);
    if (m_tombstoneModel)
        m_tombstoneModel->update();
    if (m_emblemModel)
        m_emblemModel->update();
    stopNamedEffects();
}

void City::stopNamedEffects()
{
    for (const auto& [name, effect] : m_effects)
        effect->stop(tamsic::particles::EffectStop::Silence);
}

void City::preTick()
{
    // The node comes first, because the models, the shield, the halo and the fixed effects hang
    // from it and take their place from it.
    m_node->update();
    // The models go before the named effects attached to them and their bones, so the effects
    // follow this tick's pose.
    for (const auto& [name, entry] : m_models)
        entry.first->update();
    m_shield->preTick();
    for (const auto& [name, effect] : m_effects)
        effect->preUpdate();
    m_halo->preTick();
    if (m_tombstoneModel)
        m_tombstoneModel->update();
    if (m_emblemModel)
        m_emblemModel->update();
    for (const auto& effect : {m_tombstoneTransitionEffect, m_deathExplosionEffect, m_killEffect, m_contenderEffect,
                               m_foeEffect, m_spawnEffect, m_resEffect})
        effect->preUpdate();
}

void City::render(float elapsed, float alpha)
{
    const tamsic::util::Matrix4& view = m_context->m_viewMatrix;
    const tamsic::util::Matrix4& projection = m_context->m_projectionMatrix;
    // A standing tombstone replaces everything else here: halo, city models and effects are all
    // left out.
    if (m_tombstoneDone) {
        if (m_tombstoneModel)
            m_tombstoneModel->render(elapsed, alpha, view, projection);
        if (m_emblemModel)
            m_emblemModel->render(elapsed, alpha, view, projection);
        return;
    }
    if (m_halo->isActive())
        m_halo->render(elapsed, alpha);
    for (const auto& [name, entry] : m_models)
        entry.first->render(elapsed, alpha, view, projection);
    for (const auto& [name, effect] : m_effects)
        if (effect->isPlaying())
            effect->render(elapsed, alpha, view, projection);
    for (const auto& effect : {m_tombstoneTransitionEffect, m_deathExplosionEffect, m_killEffect, m_contenderEffect,
                               m_foeEffect, m_spawnEffect, m_resEffect})
        effect->render(elapsed, alpha, view, projection);
}

// The shield is not part of render(), so whoever draws the city must call this as well, in the
// order the scene needs.
void City::renderShield(float elapsed, float alpha)
{
    if (m_player != nullptr)
        m_shield->render(elapsed, alpha);
}

void City::renderHud(float elapsed)
{
    if (m_hud)
        m_hud->render(elapsed, nullptr, tamsic::gui::ViewportFlags::Clear, tamsic::gui::RenderTiming::Queued);
}

void City::showContender()
{
    // The foe effect takes precedence: while it plays the contender effect is not started, though
    // the HUD is still told.
    if (m_contenderEffect && !(m_foeEffect && m_foeEffect->isPlaying()))
        m_contenderEffect->start();
    invokeHud("SetContender", "%d", 1);
}

void City::hideContender()
{
    if (m_contenderEffect)
        m_contenderEffect->stop(tamsic::particles::EffectStop::Silence);
    invokeHud("SetContender", "%d", 0);
}

void City::showFoe()
{
    // A city shows one mark at a time, so the contender's effect and HUD sign are taken down
    // before the foe's go up.
    hideContender();
    if (m_foeEffect)
        m_foeEffect->start();
    invokeHud("SetFoe", "%d", 1);
}

void City::hideFoe()
{
    // Also runs while the city is being built, before its effects exist.
    if (m_foeEffect)
        m_foeEffect->stop(tamsic::particles::EffectStop::Silence);
    invokeHud("SetFoe", "%d", 0);
}

void City::showHud()
{
    if (m_hud && !m_hud->isVisible())
        m_hud->show();
}

void City::hideHud()
{
    if (m_hud && m_hud->isVisible())
        m_hud->hide(tamsic::gui::HiddenMovie::Stops);
}

void City::showSuddenDeath() { invokeHud("SuddenDeathEnabled", "%d", 1); }
void City::hideSuddenDeath() { invokeHud("SuddenDeathEnabled", "%d", 0); }
void City::showDPCLoi() { invokeHud("ShowDPCLOI", "%d", 1); }
void City::hideDPCLoi() { invokeHud("ShowDPCLOI", "%d", 0); }

void City::increaseDPCScore(int amount)
{
    if (amount > 0)
        invokeHud("IncreaseDPCScore", "%d", amount);
}

void City::decreaseDPCScore(float duration)
{
    // Without a HUD the flag stays down, as there is no movie to count the time or to send the
    // command that ends it.
    if (!m_hud)
        return;
    m_dpcTimeActive = true;
    invokeHud("DecreaseDPCScore", "%f", duration);
}

void City::resetDPCScore() { invokeHud("ResetDPCScore", ""); }
void City::updateKillScore(int kills) { invokeHud("UpdateKillScore", "%d", kills); }
void City::updatePlayerName(const std::wstring& name) { invokeHud("SetPlayerName", "%ls", name); }

void City::setPaused(bool paused)
{
    if (m_hud)
        m_hud->setFrozen(paused);
}

void City::setHudPosition(int loiIndex)
{
    if (!m_hud)
        return;
    // Stored before layoutHud(), which reads the index to find the panel's place.
    m_loiIndex = loiIndex;
    layoutHud();
    // Index 2 sends nothing, while 3 and above flip the panel.
    if (loiIndex >= 3)
        invokeHud("FlipLOI", "%d", 1);
}

// The panel is sized from the screen's width and its places are laid out at 4:3: the further a
// screen's aspect is from 4:3, the smaller the panel, so that it still fits above the top city, below
// the bottom one and beside the others (a wide screen leaves less height, a narrow one less width).
void City::layoutHud()
{
    float aspectShrink = 1.0f;
    if (m_context->m_renderSystem != nullptr) {
        const tamsic::graphics::RenderMode& screen = m_context->m_renderSystem->getRenderMode();
        if (screen.width > 0 && screen.height > 0) {
            // The screen's shape compared with 4:3, where 1 is an exact match. 1920 by 1080 gives
            // 0.75 and is used as it is; 1024 by 1280 gives about 1.67, and its inverse of 0.6 is
            // used.
            const float againstFourThirds = 4.0f * static_cast<float>(screen.height) / (3.0f * static_cast<float>(screen.width));
            aspectShrink = std::min(againstFourThirds, 1.0f / againstFourThirds);
        }
    }
    // The scale is set even when the panel has no place yet, and before its width and height are
    // read below.
    m_hud->setScale(ruleValue("loiScale", 1.0f) * aspectShrink);
    if (m_loiIndex == NO_LOI)
        return;
    const std::string key = "loi" + std::to_string(m_loiIndex);
    const float x = ruleValue(key + "_pos_x", 0.5f);
    const float y = ruleValue(key + "_pos_y", 0.5f);
    // The rules name the panel's centre, so half its size is taken off: a centre of 0.5 and a
    // width of 0.2 put the left edge at 0.4, before the offset is added.
    m_hud->setPosition(x - m_hud->getWidth() / 2.0f + m_hudOffsetX, y - m_hud->getHeight() / 2.0f + m_hudOffsetY);
}

void City::setHudOffset(float x, float y)
{
    // An unchanged offset returns early, so the caller may pass it every frame without a new
    // layout each time.
    if (x == m_hudOffsetX && y == m_hudOffsetY)
        return;
    m_hudOffsetX = x;
    m_hudOffsetY = y;
    if (m_hud)
        layoutHud();
}

void City::startTombstoneTransform(float duration)
{
    // A transform that is running or complete is not begun again; resetTombstoneTransform() has to
    // come first.
    if (m_tombstoneTime >= 0.0f || m_tombstoneDone)
        return;
    stopGhostTransform();
    // A positive duration fades the city out over that time, with the transition effect. Zero puts
    // the tombstone up at once without it. A negative duration does neither, and only the ghost
    // has been cleared.
    if (duration > 0.0f) {
        m_tombstoneTime = 0.0f;
        m_tombstoneDuration = duration;
        m_tombstoneTransitionEffect->start();
    } else if (duration == 0.0f) {
        m_tombstoneDone = true;
        stopNamedEffects();
    }
}

void City::resetTombstoneTransform()
{
    m_tombstoneDone = false;
    m_tombstoneTime = OFF;
    m_tombstoneTransitionEffect->stop(tamsic::particles::EffectStop::Silence);
}

void City::startGhostTransform(GhostVisibility visibility, float duration)
{
    // A ghost is drawn with the city models, so a tombstone has to give way first or render()
    // would leave them out.
    resetTombstoneTransform();
    m_ghostVisible = visibility == GhostVisibility::Visible;
    // A positive duration starts the amount at 0 and lets update() raise it and spawn the halo.
    // Zero makes the ghost complete here, halo included, since a clock at OFF never gets there in
    // update().
    if (duration > 0.0f) {
        m_ghostTime = 0.0f;
        m_ghostAmount = 0.0f;
        m_ghostDuration = duration;
    } else if (duration == 0.0f) {
        m_ghostAmount = 1.0f;
        m_ghostTime = OFF;
        m_ghostDuration = 0.0f;
        if (m_ghostVisible)
            m_halo->spawn();
    }
}

void City::stopGhostTransform()
{
    m_ghostTime = OFF;
    m_ghostVisible = false;
    m_ghostDuration = 0.0f;
    m_ghostAmount = 0.0f;
    m_halo->hide();
}

void City::playSpawnEffect(SpawnKind kind)
{
    // Clearing the ghost and the tombstone brings the city models back into view; the spawn amount
    // then climbs from 0 to 1 in update().
    stopGhostTransform();
    resetTombstoneTransform();
    m_spawnTime = 0.0f;
    m_spawnAmount = 0.0f;
    (kind == SpawnKind::Resurrection ? m_resEffect : m_spawnEffect)->start();
}

// The player's state is read as it stands, so the damage must already be applied for the killing
// hit to set off the explosion. The shield and the models react to any hit, even one without
// damage.
void City::onMissileHit(int damage)
{
    if (damage > 0 && m_player != nullptr && m_player->isDead())
        m_deathExplosionEffect->start();
    m_shield->onHit();
    m_animationController->onHit(damage);
}

void City::playKillEffect()
{
    m_killEffect->start();
}

void City::playSound(const std::string& path, const std::string& parameter, float value) const
{
    tamsic::media::SoundEvent event;
    if (m_context->m_soundSystem == nullptr || !m_context->m_soundSystem->getEvent(path, event))
        return;
    // Set before the start, so that the sound begins with the right value.
    event.setParameter(parameter, value);
    event.start();
}

// Without game rules the caller's default is used, so a city can still be built and laid out.
float City::ruleValue(const std::string& key, float defaultValue) const
{
    return m_context->m_gameRules != nullptr ? m_context->m_gameRules->getValue(key, defaultValue) : defaultValue;
}

} // namespace qv
