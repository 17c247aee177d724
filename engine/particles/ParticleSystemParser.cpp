/*
 * Runs a Lua file in a fresh state, takes one global table from it and walks that table into plain
 * definition structs. The readers stop at the first bad value and return false, and what this
 * costs depends on the caller. A bad emitter fails the whole particle system, while a bad material
 * or affector ends just its own list and leaves the entries read before it. Results are appended,
 * so callers should pass in empty lists.
 */
#include "engine/particles/ParticleSystemParser.h"

#include "engine/core/Log.h"
#include "engine/core/LuaParser.h"
#include "engine/graphics/BlendMode.h"
#include "platform/lua/LuaState.h"

#include <algorithm>
#include <cmath>

namespace tamsic::particles {

using util::log;
using util::LogLevel;
using util::LuaParser;
using Presence = LuaParser::Presence;

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

bool isFinite(const util::Color& c)
{
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

bool isFinite(const util::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Returns false on every call, so that a failed check can log and return in one expression.
bool notFinite(const char* function, const std::string& name)
{
    log(LogLevel::Error, function, " - Invalid number in attribute: ", quoted(name), ", value is not finite");
    return false;
}

// A required float that must be finite: NaN would make a phase or a life last for ever.
bool readFinite(const char* function, const std::string& name, const LuaParser::LuaObject& table, float& out)
{
    if (!LuaParser::readAttribute(name, table, out, Presence::Required))
        return false;
    // Lua raises no error for such values: 1/0 gives infinity and 0/0 gives NaN, so a file can
    // contain them by accident.
    return std::isfinite(out) || notFinite(function, name);
}

// Pool sizes and capacities outside 1..MAX_PARTICLES would break the buffers or wrap the 16-bit
// indices, so they are brought into range.
std::int32_t clampParticleCount(const char* function, const std::string& name, std::int32_t value)
{
    // 0 becomes 1 and 20000 becomes 16384, each with a Warning, while 500 passes silently. At the
    // upper limit 16384 * 4 = 65536 vertices take the indices 0 to 65535, which is all that 16
    // bits can hold.
    const std::int32_t clamped = std::clamp(value, 1, ParticleSystemParser::MAX_PARTICLES);
    if (clamped != value)
        log(LogLevel::Warning, function, " - ", name, " ", value, " out of range, clamped to ", clamped);
    return clamped;
}

// Returns false like notFinite, so that the list readers can return its result directly.
bool tooMany(const char* function, const char* what, std::size_t limit)
{
    log(LogLevel::Error, function, " - Too many ", what, ", at most ", limit);
    return false;
}

} // namespace

// Has to run before the file is loaded, because the chunk looks the names up while it runs. A name
// not set by then would be nil in Lua, and the material's required srcBlend or destBlend would be
// absent.
void ParticleSystemParser::registerBlendModes(platform::lua::LuaState& state)
{
    log(LogLevel::Trace, "ParticleSystemParser::registerBlendModes()");
    for (const auto& [name, value] : graphics::blendModeNames())
        state.setGlobal(name, static_cast<double>(value));
}

bool ParticleSystemParser::parseParticleMaterial(const std::string& file, std::vector<ParticleMaterialDef>& materials)
{
    log(LogLevel::Trace, "ParticleSystemParser::parseParticleMaterial() - parsing file: ", quoted(file));
    // Each file gets its own state, so globals set by one file cannot show up in the next. The
    // tables read below belong to this state and are used just while it lives.
    platform::lua::LuaState state(platform::lua::LuaLibraries::Definitions);
    registerBlendModes(state);
    if (!LuaParser::loadFile(file, state))
        return false;
    if (!state.globals().isTable()) {
        log(LogLevel::Error, "ParticleSystemParser - Error loading particle material from file: ", quoted(file));
        return false;
    }
    const LuaObject table = state.getGlobal("materials");
    if (!table.isTable()) {
        log(LogLevel::Warning, "ParticleSystemParser - No particle materials found in file: ", quoted(file));
        // A file without materials counts as read and adds nothing, whereas parseParticleSystem
        // fails when its table is absent.
        return true;
    }
    readMaterials(table, materials);
    return true;
}

bool ParticleSystemParser::readMaterials(const LuaObject& table, std::vector<ParticleMaterialDef>& materials)
{
    static const char* const FUNCTION = "ParticleSystemParser::readMaterials()";
    log(LogLevel::Trace, FUNCTION);
    for (const auto& [key, value] : table.entries()) {
        // The key becomes the material's name. An entry written without a key has its list index
        // as key, so numbers are accepted and the name is made from the index.
        if (!key.isString() && !key.isNumber()) {
            log(LogLevel::Error, FUNCTION, " - Invalid value key in material, key not convertable to string");
            return false;
        }
        ParticleMaterialDef material;
        material.name = key.toString();
        if (!value.isTable()) {
            log(LogLevel::Error, FUNCTION, " - Invalid material, material: ", material.name);
            return false;
        }
        log(LogLevel::Trace, FUNCTION, " - parsing material: ", quoted(material.name));
        // Set before the reads because effectFile is optional: this value stands when the file
        // names no effect.
        material.effectFile = "default_particle.fx";
        // The chain stops at the first attribute that fails. The material is still a local at that
        // point, so a half-read one never gets into the list.
        if (!LuaParser::readAttribute("textureFile", value, material.textureFile, Presence::Required) ||
            !LuaParser::readAttribute("effectFile", value, material.effectFile, Presence::Optional) ||
            !LuaParser::readBoolAttribute("alphaBlendEnable", value, material.alphaBlendEnable, Presence::Required) ||
            !LuaParser::readAttribute("srcBlend", value, material.srcBlend, Presence::Required) ||
            !LuaParser::readAttribute("destBlend", value, material.destBlend, Presence::Required) ||
            !LuaParser::readBoolAttribute("zEnable", value, material.zEnable, Presence::Required) ||
            !LuaParser::readBoolAttribute("zWriteEnable", value, material.zWriteEnable, Presence::Required) ||
            !LuaParser::readAttribute("capacity", value, material.capacity, Presence::Required))
            return false;
        material.capacity = clampParticleCount(FUNCTION, "capacity", material.capacity);
        materials.push_back(material);
        log(LogLevel::Trace, FUNCTION, " - ", " name: ", material.name, " texture: ", material.textureFile,
            " shaderEffect: ", material.effectFile, " alphaBlendEnable: ", int{material.alphaBlendEnable},
            " srcBlend: ", material.srcBlend, " destBlend: ", material.destBlend, " zEnable: ",
            int{material.zEnable}, " zWriteEnable: ", int{material.zWriteEnable}, " capacity: ", material.capacity);
    }
    log(LogLevel::Trace, FUNCTION, " - finished");
    return true;
}

bool ParticleSystemParser::parseParticleSystem(const std::string& file, ParticleSystemDef& system)
{
    static const char* const FUNCTION = "ParticleSystemParser::parseParticleSystem()";
    log(LogLevel::Trace, FUNCTION, " - parsing file: ", quoted(file));
    platform::lua::LuaState state(platform::lua::LuaLibraries::Definitions);
    if (!LuaParser::loadFile(file, state))
        return false;
    if (!state.globals().isTable()) {
        log(LogLevel::Error, FUNCTION, " - Error loading particle system from file: ", quoted(file));
        return false;
    }
    const LuaObject table = state.getGlobal("particleSystem");
    if (!table.isTable()) {
        log(LogLevel::Error, FUNCTION, " - No table called particleSystem found in file: ", quoted(file));
        return false;
    }
    const LuaObject emitters = table["emitters"];
    if (!emitters.isTable()) {
        log(LogLevel::Error, FUNCTION, " - No emitters found in file: ", quoted(file));
        return false;
    }
    // Emitters are mandatory, and one bad emitter refuses the file. The caller must then drop the
    // definition, which may already hold the emitters read before it.
    if (!readEmitters(emitters, system))
        return false;
    const LuaObject affectors = table["affectors"];
    // Shared affectors are optional, and the result of readAffectors does not decide the return
    // value. After a bad entry the system keeps the affectors that came before it.
    if (affectors.isTable())
        readAffectors(affectors, system.affectors);
    return true;
}

bool ParticleSystemParser::readEmitters(const LuaObject& table, ParticleSystemDef& system)
{
    static const char* const FUNCTION = "ParticleSystemParser::readEmitters()";
    log(LogLevel::Trace, FUNCTION);
    for (const auto& entry : table.entries()) {
        const LuaObject& value = entry.second;
        // An entry that is not a table is passed over before the limit is tested, so it does not
        // count towards MAX_EMITTERS.
        if (!value.isTable())
            continue;
        // 64 emitters pass and the 65th table fails the read. Testing for equality is enough
        // because the list grows by one at a time from below the limit.
        if (system.emitters.size() == MAX_EMITTERS)
            return tooMany(FUNCTION, "emitters", MAX_EMITTERS);
        ParticleEmitterDef emitter;
        if (!LuaParser::readAttribute("emitterType", value, emitter.emitterType, Presence::Required) ||
            !readEmitter(value, emitter.settings) ||
            !LuaParser::readTableParameters(value["customInitParameters"], emitter.customInitParameters))
            return false;
        // As with the shared list, a failure here does not refuse the emitter, which keeps the
        // affectors read up to that point.
        const LuaObject affectors = value["affectors"];
        if (affectors.isTable())
            readAffectors(affectors, emitter.affectors);
        system.emitters.push_back(std::move(emitter));
    }
    return true;
}

// Writes straight into the settings, so after a false they are partly filled and must be
// discarded. readEmitters does so by returning before it stores the emitter.
bool ParticleSystemParser::readEmitter(const LuaObject& table, EmitterSettings& settings)
{
    static const char* const FUNCTION = "ParticleSystemParser::readEmitter()";
    log(LogLevel::Trace, FUNCTION);
    if (!LuaParser::readAttribute("materialName", table, settings.materialName, Presence::Required) ||
        !LuaParser::readAttribute("maxNumParticles", table, settings.maxNumParticles, Presence::Required))
        return false;
    // Pairs each attribute name with the address of its field, so that one loop gives them all the
    // same required and finite checks. A new required float setting needs just one more line here.
    const std::pair<const char*, float*> floats[] = {
        {"emissionRate", &settings.emissionRate},
        {"minDuration", &settings.minDuration},
        {"maxDuration", &settings.maxDuration},
        {"minRepeatDelay", &settings.minRepeatDelay},
        {"maxRepeatDelay", &settings.maxRepeatDelay},
        {"particleMinTimeToLive", &settings.particleMinTimeToLive},
        {"particleMaxTimeToLive", &settings.particleMaxTimeToLive},
        {"particleMinVelocity", &settings.particleMinVelocity},
        {"particleMaxVelocity", &settings.particleMaxVelocity},
        {"particleMinRotation", &settings.particleMinRotation},
        {"particleMaxRotation", &settings.particleMaxRotation},
        {"particleMinSize", &settings.particleMinSize},
        {"particleMaxSize", &settings.particleMaxSize},
        {"particleMinMass", &settings.particleMinMass},
        {"particleMaxMass", &settings.particleMaxMass},
        {"angle", &settings.angle},
    };
    for (const auto& [name, out] : floats)
        if (!readFinite(FUNCTION, name, table, *out))
            return false;
    // readFinite handles single floats, so each vector and colour below is read first and then
    // tested as a whole. One component that is not finite refuses the emitter.
    if (!LuaParser::readVector3Attribute("position", table, settings.position, Presence::Required))
        return false;
    if (!isFinite(settings.position))
        return notFinite(FUNCTION, "position");
    if (!LuaParser::readVector3Attribute("direction", table, settings.direction, Presence::Required))
        return false;
    if (!isFinite(settings.direction))
        return notFinite(FUNCTION, "direction");
    if (!LuaParser::readColorAttribute("particleMinStartColor", table, settings.particleMinStartColor,
                                       Presence::Required))
        return false;
    if (!isFinite(settings.particleMinStartColor))
        return notFinite(FUNCTION, "particleMinStartColor");
    if (!LuaParser::readColorAttribute("particleMaxStartColor", table, settings.particleMaxStartColor,
                                       Presence::Required))
        return false;
    if (!isFinite(settings.particleMaxStartColor))
        return notFinite(FUNCTION, "particleMaxStartColor");
    if (!LuaParser::readBoolAttribute("isParticlesOriented", table, settings.particlesOriented, Presence::Required))
        return false;
    // A particle is accelerated by force / mass.
    if (settings.particleMinMass <= 0.0f || settings.particleMaxMass <= 0.0f) {
        // A mass of 0 would divide by zero, and a negative one would push the particle against the
        // force. NaN would slip through this comparison, since NaN <= 0 is false, but readFinite
        // has already refused it.
        log(LogLevel::Warning, FUNCTION, " - Particle mass must be above 0, emitter refused");
        return false;
    }
    // Comes after the last check, so a refused emitter logs no clamping Warning. A size of 0 is
    // raised to 1 and does not refuse the emitter.
    settings.maxNumParticles = clampParticleCount(FUNCTION, "maxNumParticles", settings.maxNumParticles);
    return true;
}

// Serves both the file's shared list and each emitter's own list, so MAX_AFFECTORS holds for each
// list by itself: 64 shared affectors and 64 more per emitter are accepted.
bool ParticleSystemParser::readAffectors(const LuaObject& table, std::vector<ParticleAffectorDef>& affectors)
{
    static const char* const FUNCTION = "ParticleSystemParser::readAffectors()";
    log(LogLevel::Trace, FUNCTION);
    for (const auto& entry : table.entries()) {
        if (!entry.second.isTable())
            continue;
        if (affectors.size() == MAX_AFFECTORS)
            return tooMany(FUNCTION, "affectors", MAX_AFFECTORS);
        ParticleAffectorDef affector;
        // The first bad affector ends the list. Those before it have been appended already and
        // stay there.
        if (!readAffector(entry.second, affector))
            return false;
        affectors.push_back(std::move(affector));
    }
    return true;
}

bool ParticleSystemParser::readAffector(const LuaObject& table, ParticleAffectorDef& affector)
{
    log(LogLevel::Trace, "ParticleSystemParser::readAffector()");
    // Intervals may be absent, but when the table is there a single bad interval refuses the whole
    // affector.
    const LuaObject intervals = table["intervals"];
    if (intervals.isTable() && !readAffectorIntervals(intervals, affector.intervals))
        return false;
    // The parameters come from the same table that holds affectorType and intervals, unlike an
    // emitter's customInitParameters, which have a table of their own.
    return LuaParser::readAttribute("affectorType", table, affector.affectorType, Presence::Required) &&
           LuaParser::readTableParameters(table, affector.parameters);
}

// Stricter than the emitter and affector lists: an entry that is not a table is an error here and
// is not passed over. The intervals keep the order in which entries() gives them, with no sorting
// by time.
bool ParticleSystemParser::readAffectorIntervals(const LuaObject& table, std::vector<AffectorInterval>& intervals)
{
    static const char* const FUNCTION = "ParticleSystemParser::readAffectorIntervals()";
    log(LogLevel::Trace, FUNCTION);
    for (const auto& entry : table.entries()) {
        if (!entry.second.isTable()) {
            log(LogLevel::Error, FUNCTION, " - Affector contians invalid interval, interval is not a table");
            return false;
        }
        if (intervals.size() == MAX_INTERVALS)
            return tooMany(FUNCTION, "intervals", MAX_INTERVALS);
        AffectorInterval interval;
        // The time is required and must be finite. The other values of the interval are read from
        // the same table, beside its time.
        if (!readFinite(FUNCTION, "time", entry.second, interval.time) ||
            !LuaParser::readTableParameters(entry.second, interval.parameters))
            return false;
        intervals.push_back(std::move(interval));
    }
    return true;
}

} // namespace tamsic::particles
