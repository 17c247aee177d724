/*
 * Builds the model sets that missiles are drawn with and lends them out from pools keyed by
 * ability type and part. A static table names the files of each pool; construction makes one empty
 * pool per row, then fill() loads the sets and adds them. A set needs its main model, exhaust and
 * explosion, while its other pieces may be null. A pool whose required files fail to load stays
 * empty without affecting the others, and acquire() hands out leases on the sets.
 */
#include "game/client/abilityvisuals/MissilePools.h"

#include "engine/core/Log.h"
#include "engine/particles/Effect.h"
#include "engine/particles/EffectDefParser.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemEntity.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/ModelEntity.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/shared/RuleSetting.h"

#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

using tamsic::util::log;
using tamsic::util::LogLevel;

// One row describes one pool. Type and part together form the key in the pool map, so no two rows
// may share both.
struct PoolDefinition {
    ResourceAbilityType type;
    std::int32_t part;
    const char* model;
    const char* exhaust;
    const char* perfectHit; // null: none
    const char* damage;     // null: none
    const char* explosion;
};

// The triple missile has a row for each of its three parts, which differ only in part number and
// model. A row added here gets its pool and its sets without further code, but buildSet picks
// bones by type, so a new model needs the bones named there.
constexpr PoolDefinition POOLS[] = {
    {ResourceAbilityType::Missile, 0, "missile_1.bpm", "missile_exhaust_rank1.ps", "perfect_hit1.ps", nullptr,
     "data/effects/missile_explosion.pe"},
    {ResourceAbilityType::TripleMissile, 0, "missile_2_1.bpm", "missile_exhaust_rank2.ps", "perfect_hit2.ps", nullptr,
     "data/effects/triple_missile_explosion.pe"},
    {ResourceAbilityType::TripleMissile, 1, "missile_2_2.bpm", "missile_exhaust_rank2.ps", "perfect_hit2.ps", nullptr,
     "data/effects/triple_missile_explosion.pe"},
    {ResourceAbilityType::TripleMissile, 2, "missile_2_3.bpm", "missile_exhaust_rank2.ps", "perfect_hit2.ps", nullptr,
     "data/effects/triple_missile_explosion.pe"},
    {ResourceAbilityType::MonsterMissile, 0, "missile_3.bpm", "missile_exhaust_rank3.ps", "perfect_hit3.ps",
     "missile_3_damage_effect.ps", "data/effects/monster_missile_explosion.pe"},
    {ResourceAbilityType::MissileDefense, 0, "missile_defense.bpm", "missile_exhaust_missile_defence.ps", nullptr, nullptr,
     "data/effects/missile_defense_explosion.pe"},
};

const std::string SHIELD_MODEL = "missile_shield.bpm";
const std::string ZAPPER_MODEL = "missile_zapper.bpm";
const std::string SHIELD_FLASHES = "missile_shield_electricflashes.ps";
const std::string ZAPPER_HIT = "data/effects/missile_zapper_hit.pe";
const std::string UPGRADED = "data/effects/monster_missile_upgraded.pe";

// The engine systems a set is built on.
struct Builder {
    tamsic::graphics::RenderSystem& render;
    tamsic::particles::ParticleSystemEngine& particles;
    tamsic::resources::ResourceManager& resources;
    tamsic::media::SoundSystem& sound;

    std::shared_ptr<tamsic::scene::ModelEntity> model(const std::string& name) const
    {
        return tamsic::scene::createModelEntity(name, render, resources, tamsic::scene::ModelCopy::Shared);
    }

    // A null name is how the table says a pool has no such particles, so it gives null just as a
    // system that cannot be created does.
    std::shared_ptr<tamsic::particles::ParticleSystemEntity> particleSystem(const char* name) const
    {
        tamsic::resources::ResourceFolder<tamsic::particles::ParticleSystem>* const folder = resources.getParticleSystemFolder();
        if (name == nullptr || folder == nullptr)
            return nullptr;
        std::shared_ptr<tamsic::particles::ParticleSystem> system = folder->createInstance(name);
        if (!system)
            return nullptr;
        // The emitters are stopped before the system joins a set, so that building sets in advance
        // does not leave them emitting.
        system->stopEmitters();
        return std::make_shared<tamsic::particles::ParticleSystemEntity>(render, system);
    }

    // Each call makes a new effect, so sets share the parsed definition but not the effect playing
    // from it.
    std::shared_ptr<tamsic::particles::Effect> effect(const std::optional<tamsic::particles::EffectDef>& definition) const
    {
        if (!definition)
            return nullptr;
        return std::make_shared<tamsic::particles::Effect>(render, particles, resources, sound, *definition);
    }
};

std::optional<tamsic::particles::EffectDef> parseEffect(const std::string& file)
{
    tamsic::particles::EffectDef definition;
    if (!tamsic::particles::EffectDefParser::parseEffectDef(file, definition))
        return std::nullopt;
    return definition;
}

// Attaches a piece to a bone, or to the model as a whole when the bone is null. A null entity is
// skipped, which lets buildSet pass optional pieces without checking them. The model must be owned
// by a shared_ptr, since shared_from_this() depends on it.
void hangOn(tamsic::scene::ModelEntity& model, const std::shared_ptr<tamsic::scene::Entity>& entity,
            const char* bone)
{
    if (!entity)
        return;
    if (bone == nullptr)
        entity->setParent(model.shared_from_this());
    else
        model.attachToBone(entity, bone);
}

// The optional effects every pool shares.
struct SharedEffects {
    std::optional<tamsic::particles::EffectDef> zapperHit;
    std::optional<tamsic::particles::EffectDef> upgraded;
};

// Returns null only when the main model or the exhaust is missing. Other pieces that fail to load
// stay null in the set, so users of a set must check them.
std::shared_ptr<MissileModelSet> buildSet(const Builder& builder, const PoolDefinition& pool,
                                          const tamsic::particles::EffectDef& explosion, const SharedEffects& shared)
{
    auto set = std::make_shared<MissileModelSet>();
    set->mainModel = builder.model(pool.model);
    set->exhaust = builder.particleSystem(pool.exhaust);
    if (!set->mainModel || !set->exhaust)
        return nullptr;
    const bool interceptor = pool.type == ResourceAbilityType::MissileDefense;
    const bool triple = pool.type == ResourceAbilityType::TripleMissile;
    tamsic::scene::ModelEntity& main = *set->mainModel;
    set->shieldModel = builder.model(SHIELD_MODEL);
    set->zapperModel = builder.model(ZAPPER_MODEL);
    set->perfectHitParticles = builder.particleSystem(pool.perfectHit);
    // The flashes hang from a bone of the shield model, so they are made only when that model
    // loaded. Interceptors get neither these nor the zapper hit.
    if (set->shieldModel && !interceptor)
        set->shieldFlashes = builder.particleSystem(SHIELD_FLASHES.c_str());
    set->damageParticles = builder.particleSystem(pool.damage);
    // The explosion is passed as a real definition, so this is never null, and its root entity can
    // be used below without a check.
    set->explosion = builder.effect(explosion);
    if (!interceptor)
        set->zapperHit = builder.effect(shared.zapperHit);
    set->upgraded = builder.effect(shared.upgraded);

    // The triple missile's pieces go on different bones from those of the other types: its exhaust
    // sits on bone7, theirs on bone0. The perfect hit particles share the exhaust's bone.
    const char* const exhaustBone = triple ? "bone7" : "bone0";
    hangOn(main, set->shieldModel, triple ? "bone7" : nullptr);
    hangOn(main, set->zapperModel, triple ? "bone6" : nullptr);
    hangOn(main, set->exhaust, exhaustBone);
    hangOn(main, set->perfectHitParticles, exhaustBone);
    if (set->shieldModel)
        hangOn(*set->shieldModel, set->shieldFlashes, "bone5");
    hangOn(main, set->damageParticles, "bone4");
    if (set->zapperHit) {
        // The bone follows the type: bone6 for a triple missile, bone4 for a monster missile and
        // bone1 for the plain one. Interceptors never get here because their zapper hit is null.
        const char* const bone = triple ? "bone6" : (pool.type == ResourceAbilityType::MonsterMissile ? "bone4" : "bone1");
        hangOn(main, set->zapperHit->getRootEntity(), bone);
    }
    if (set->upgraded)
        hangOn(main, set->upgraded->getRootEntity(), nullptr);
    hangOn(main, set->explosion->getRootEntity(), triple ? "bone5" : nullptr);
    return set;
}

} // namespace

// Every key in the table gets its pool here, even if nothing is loaded later. fill() relies on
// that when it looks pools up with at().
MissilePools::MissilePools()
{
    for (const PoolDefinition& pool : POOLS)
        m_pools.try_emplace({pool.type, pool.part});
}

// The settings and the set count are stored before filling, so they hold even when missing systems
// leave all the pools empty.
MissilePools::MissilePools(const AbilityClientContext& context, std::size_t setsPerPool) : MissilePools()
{
    const tamsic::util::ConfigFile& rules = context.getRules();
    m_settings.slySubDelay = readRuleSetting(rules, "CitySkillSlySubTargetingSystemDelayTime",
                                                   MissileVisualSettings::DEFAULT_SLY_SUB_DELAY, SettingRange::Positive);
    m_settings.slySubDarken = readRuleSetting(rules, "CitySkillSlySubDarkenAmount",
                                                    MissileVisualSettings::DEFAULT_SLY_SUB_DARKEN, SettingRange::Finite);
    m_setsPerPool = setsPerPool;
    fill(context, setsPerPool);
}

// Failures are logged and not thrown. A missing system stops the whole fill, whereas a file that
// does not load costs only the pool whose row names it.
void MissilePools::fill(const AbilityClientContext& context, std::size_t setsPerPool)
{
    tamsic::graphics::RenderSystem* const render = context.getRenderSystem();
    tamsic::particles::ParticleSystemEngine* const particles = context.getParticleEngine();
    tamsic::resources::ResourceManager* const resources = context.getResourceManager();
    tamsic::media::SoundSystem* const sound = context.getSoundSystem();
    if (render == nullptr || particles == nullptr || resources == nullptr || sound == nullptr) {
        log(LogLevel::Error, "Missile visuals need the render, particle, resource and sound systems; no missile is shown");
        return;
    }
    const Builder builder{*render, *particles, *resources, *sound};
    // These two are parsed once for all pools. If one does not parse, its optional stays empty and
    // the sets are built without that effect.
    const SharedEffects shared{parseEffect(ZAPPER_HIT), parseEffect(UPGRADED)};
    for (const PoolDefinition& pool : POOLS) {
        // The explosion is parsed before any set is built, so a bad file is found once per pool
        // and not once per set.
        const std::optional<tamsic::particles::EffectDef> explosion = parseEffect(pool.explosion);
        if (!explosion) {
            log(LogLevel::Error, "Missile pool ", pool.model, " left empty: its explosion ", pool.explosion, " does not load");
            continue;
        }
        // A pool is all or nothing: the sets are gathered first and join the pool only when each loaded.
        std::vector<std::shared_ptr<MissileModelSet>> sets;
        for (std::size_t i = 0; i < setsPerPool; ++i) {
            std::shared_ptr<MissileModelSet> set = buildSet(builder, pool, *explosion, shared);
            if (!set) {
                log(LogLevel::Error, "Missile pool ", pool.model, " left empty: its model or exhaust ", pool.exhaust,
                    " does not load");
                // Sets already built for this row are dropped: with four wanted and the third
                // failing, the first two go as well and the pool receives none.
                sets.clear();
                break;
            }
            sets.push_back(std::move(set));
        }
        AbilityPool<MissileModelSet>& target = m_pools.at({pool.type, pool.part});
        for (std::shared_ptr<MissileModelSet>& set : sets)
            target.add(std::move(set));
    }
}

// An unknown type and part gives an empty lease, so callers must test the lease before using it.
MissilePools::Lease MissilePools::acquire(ResourceAbilityType type, std::int32_t part)
{
    const auto found = m_pools.find({type, part});
    if (found == m_pools.end())
        return Lease();
    return found->second.take();
}

// Counts the sets still waiting in that pool; an unknown key counts as zero, the same as an
// exhausted pool.
std::size_t MissilePools::available(ResourceAbilityType type, std::int32_t part) const
{
    const auto found = m_pools.find({type, part});
    return found == m_pools.end() ? 0 : found->second.size();
}

// Adds up the sets on loan across all the pools, whatever their type or part.
std::size_t MissilePools::lent() const
{
    std::size_t count = 0;
    for (const auto& entry : m_pools)
        count += entry.second.lent();
    return count;
}

} // namespace qv
