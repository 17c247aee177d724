/*
 * Builds the repair pool from the game's own data files, copied into a test folder, and then
 * checks the names those files rely on. The pool part comes first, because the log check after it
 * covers everything that building, using and destroying the pool wrote. The later parts parse the
 * particle system again, match its emitters against the particle material file and look up the
 * repair event in the sound project.
 */
#include "engine/particles/ParticleMaterialDef.h"
#include "engine/particles/ParticleSystemDef.h"
#include "engine/particles/ParticleSystemParser.h"
#include "engine/scene/ModelEntity.h"
#include "game/client/systems/FoeRepairVisualizer.h"
#include "game/client/systems/RepairEffect.h"
#include "support/LogCapture.h"
#include "support/OwnTestFolder.h"
#include "support/ShippedSoundProject.h"
#include "support/TestPaths.h"
#include "support/WorldSystems.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using qv::FoeRepairVisualizer;

TEST(ShippedRepairData, TheRepairFilesBuildTheWholePoolAndTheSoundProjectHoldsTheRepair)
{
    testsupport::OwnTestFolder folder;
    testsupport::LogCapture log;
    for (const char* file : {"data/models/repair.bpm", "data/particles/repair_particle_system.ps",
                             "data/shaders/world_halo.fx", "data/textures/repair.dds"})
        ASSERT_TRUE(testsupport::copyGameDataFile(file)) << file;
    {
        // The systems, the pool and the lease end with this block in reverse order, so the lease
        // is given up before its pool goes. The error check below therefore covers their teardown
        // too.
        testsupport::world::WorldSystems systems;
        FoeRepairVisualizer repairs(*systems.context);
        EXPECT_EQ(repairs.getPoolSize(), FoeRepairVisualizer::POOL_SIZE);
        const FoeRepairVisualizer::Lease effect = repairs.take();
        ASSERT_TRUE(effect);
        EXPECT_TRUE(effect->getModel()->getAnimationState("healing"));
    }
    EXPECT_TRUE(log.at(tamsic::util::LogLevel::Error).empty());

    // The particles draw with a material the game ships.
    std::vector<tamsic::particles::ParticleMaterialDef> materials;
    // The material file is not among the four copied files, so it is read from the source tree by
    // full path, while the particle system is read by a relative one.
    ASSERT_TRUE(tamsic::particles::ParticleSystemParser::parseParticleMaterial(
        std::string(QV_SOURCE_DIR) + "/data/particles/particle_materials.psm", materials));
    std::set<std::string> names;
    for (const auto& material : materials)
        names.insert(material.name);
    tamsic::particles::ParticleSystemDef system;
    ASSERT_TRUE(tamsic::particles::ParticleSystemParser::parseParticleSystem("data/particles/repair_particle_system.ps",
                                                                             system));
    // Names sit in a set, so the count is 1 for a known material and 0 for an unknown one.
    for (const auto& emitter : system.emitters)
        EXPECT_EQ(names.count(emitter.settings.materialName), 1u) << emitter.settings.materialName;

    platform::audio::ProjectDefinition project;
    ASSERT_TRUE(testsupport::readShippedSoundProject(project));
    const platform::audio::EventDefinition* repair = testsupport::findSoundEvent(project, "global/sfx/rsa/Repair");
    ASSERT_NE(repair, nullptr);
    // Six repairs may play at once.
    EXPECT_GE(repair->maxInstances, 6);
}

} // namespace
