#pragma once

#include "engine/particles/LoadParticleMaterials.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/ModelEntity.h"
#include "game/client/abilityvisuals/AttackCurves.h"
#include "game/client/abilityvisuals/MissilePools.h"
#include "game/shared/ResourceAbilityType.h"
#include "tests/game/client/abilityvisuals/AbilityTestContext.h"

#include "support/TestPaths.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace abilitytest {

// The shipped missile data in the test's own folder: models, shaders, textures, particle systems and
// materials, effects, curves and city definitions; the pools built with a few sets each (the shipped
// count where a test asks for it) and released before the engine systems go.
class MissileFixture : public AbilityFixture {
protected:
    static constexpr std::pair<qv::ResourceAbilityType, std::int32_t> POOL_KEYS[] = {
        {qv::ResourceAbilityType::Missile, 0}, {qv::ResourceAbilityType::TripleMissile, 0}, {qv::ResourceAbilityType::TripleMissile, 1},
        {qv::ResourceAbilityType::TripleMissile, 2}, {qv::ResourceAbilityType::MonsterMissile, 0}, {qv::ResourceAbilityType::MissileDefense, 0}};

    explicit MissileFixture(std::size_t setsPerPool = 3) : m_setsPerPool(setsPerPool) {}

    void SetUp() override
    {
        AbilityFixture::SetUp();
        for (const char* folder : {"models", "shaders", "textures", "particles", "effects", "curves", "locations"})
            copyShippedFolder(folder);
        tamsic::particles::loadParticleMaterials("data/particles/particle_materials.psm", *m_resources, *m_particles);
        qv::AttackCurves& curves = qv::AttackCurves::shared();
        curves.loadCurves("data/curves/");
        curves.loadCityCurveDistances("data/locations/");
        m_missilePools = std::make_unique<qv::MissilePools>(*this, m_setsPerPool);
    }

    void TearDown() override
    {
        m_missilePools.reset();
        qv::AttackCurves::shared().clearCityCurveDistances();
        AbilityFixture::TearDown();
    }

    static void copyShippedFolder(const std::string& folder)
    {
        const std::filesystem::path source = std::filesystem::path(QV_SOURCE_DIR) / "data" / folder;
        for (const auto& entry : std::filesystem::directory_iterator(source))
            if (entry.is_regular_file())
                testsupport::copyGameDataFile("data/" + folder + "/" + entry.path().filename().string());
    }

    bool poolsFull(std::size_t sets) const
    {
        for (const auto& [type, part] : POOL_KEYS)
            if (m_missilePools->available(type, part) != sets)
                return false;
        return true;
    }

    static std::string clipOf(const std::shared_ptr<tamsic::scene::AnimationState>& clip)
    {
        return clip ? clip->getName() : std::string();
    }

    float parameter(const std::string& path, const std::string& name) const
    {
        float value = 0.0f;
        const auto instances = m_sound->getEventSystem()->getInstances(path);
        if (!instances.empty())
            instances.back()->getParameterValue(name, value);
        return value;
    }

    std::size_t m_setsPerPool;
    // Built on the engine systems and let go before them; the visuals it lends to go first.
    std::unique_ptr<qv::MissilePools> m_missilePools;
};

} // namespace abilitytest
