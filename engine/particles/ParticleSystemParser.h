#pragma once

#include "engine/particles/ParticleMaterialDef.h"
#include "engine/particles/ParticleSystemDef.h"
#include "platform/lua/LuaObject.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::lua {
class LuaState;
}

namespace tamsic::particles {

// Reads particle material files (.psm) and particle-system files (.ps), both Lua chunks. Failures are
// log lines and false; nothing throws. Values the engine cannot run with are caught here: pool sizes
// and capacities are clamped into 1..MAX_PARTICLES with a Warning, masses not above 0 and numbers
// that are not finite refuse the emitter, and lists longer than their limit refuse the list.
class ParticleSystemParser {
public:
    using LuaObject = platform::lua::LuaObject;

    // The quads of a material are drawn with 16-bit indices: 4 vertices per particle.
    static constexpr std::int32_t MAX_PARTICLES = 16384;
    static constexpr std::size_t MAX_EMITTERS = 64;
    static constexpr std::size_t MAX_AFFECTORS = 64;
    static constexpr std::size_t MAX_INTERVALS = 256;

    // The materials read before a bad entry stay in the list, and the file still counts as read.
    [[nodiscard]] static bool parseParticleMaterial(const std::string& file, std::vector<ParticleMaterialDef>& materials);
    [[nodiscard]] static bool parseParticleSystem(const std::string& file, ParticleSystemDef& system);

    static bool readMaterials(const LuaObject& table, std::vector<ParticleMaterialDef>& materials);
    static bool readEmitters(const LuaObject& table, ParticleSystemDef& system);
    static bool readEmitter(const LuaObject& table, EmitterSettings& settings);
    static bool readAffectors(const LuaObject& table, std::vector<ParticleAffectorDef>& affectors);
    static bool readAffector(const LuaObject& table, ParticleAffectorDef& affector);
    static bool readAffectorIntervals(const LuaObject& table, std::vector<AffectorInterval>& intervals);
    // The engine blend factors as Lua globals ("BLEND_ZERO" ...), for material files.
    static void registerBlendModes(platform::lua::LuaState& state);
};

} // namespace tamsic::particles
