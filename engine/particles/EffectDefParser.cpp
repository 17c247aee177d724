/*
 * Runs a Lua definition file in a fresh state and copies its global "effect" table into an
 * EffectDef. The duration is read and checked first, because the particle system and sound readers
 * clamp their times to it. The first bad value ends the parse with false, and def may then be
 * partly filled, so callers should use it only after true. Problems found here are logged where
 * they are detected.
 */
#include "engine/particles/EffectDefParser.h"

#include "engine/core/Log.h"
#include "engine/core/LuaParser.h"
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

// Numbers count too, so entries listed without names, which Lua keys 1, 2, 3, are accepted.
bool isText(const platform::lua::LuaObject& key) { return key.isString() || key.isNumber(); }

// A time of NaN would keep an effect or an entry waiting for ever.
bool finiteOrRefused(const char* function, const char* name, float value)
{
    if (std::isfinite(value))
        return true;
    log(LogLevel::Error, function, " - Invalid number in attribute: ", quoted(name), ", value is not finite");
    return false;
}

// Returns false in every case, so a reader can log and refuse in one return statement.
bool tooMany(const char* function)
{
    log(LogLevel::Error, function, " - Too many entries, at most ", EffectDefParser::MAX_ENTRIES);
    return false;
}

} // namespace

bool EffectDefParser::parseEffectDef(const std::string& file, EffectDef& def)
{
    static const char* const FUNCTION = "EffectDefParser::parseEffectDef()";
    log(LogLevel::Trace, FUNCTION, " - Parsing EffectDef file: ", quoted(file));
    // The state ends with this call, so whatever is needed later has to be copied into def.
    platform::lua::LuaState state(platform::lua::LuaLibraries::Definitions);
    if (!LuaParser::loadFile(file, state))
        return false;
    if (!state.globals().isTable()) {
        log(LogLevel::Error, FUNCTION, " - Error loading effect def from file: ", quoted(file));
        return false;
    }
    const LuaObject table = state.getGlobal("effect");
    if (!table.isTable()) {
        log(LogLevel::Error, FUNCTION, " - No table called effect found in file: ", quoted(file));
        return false;
    }
    // The finite checks come before the range test below, which a NaN would pass, as comparing it
    // with 0 is false.
    if (!LuaParser::readAttribute("duration", table, def.duration, Presence::Required) ||
        !LuaParser::readAttribute("startDelay", table, def.startDelay, Presence::Optional) ||
        !finiteOrRefused(FUNCTION, "duration", def.duration) || !finiteOrRefused(FUNCTION, "startDelay", def.startDelay))
        return false;
    // Zero is refused as well. The readers below use the duration as the upper bound of
    // std::clamp, which must not be less than the lower bound of 0.
    if (def.duration <= 0.0f) {
        log(LogLevel::Error, FUNCTION, " - Duration can not be negative, file: ", quoted(file));
        return false;
    }
    const LuaObject particleSystems = table["particleSystems"];
    // A missing list, or a value that is not a table, counts as no entries; a table with a bad
    // entry refuses the whole file.
    if (particleSystems.isTable() && !readParticleSystems(particleSystems, def.duration, def.particleSystems))
        return false;
    const LuaObject sounds = table["sounds"];
    if (sounds.isTable() && !readSounds(sounds, def.duration, def.sounds))
        return false;
    return LuaParser::readAttribute("skeleton", table, def.skeleton, Presence::Optional) &&
           LuaParser::readAttribute("animation", table, def.animation, Presence::Optional);
}

bool EffectDefParser::readParticleSystems(const LuaObject& table, float duration,
                                          std::vector<EffectDefParticleSystem>& out)
{
    static const char* const FUNCTION = "EffectDefParser::readParticleSystems()";
    log(LogLevel::Trace, FUNCTION);
    for (const auto& [key, value] : table.entries()) {
        // Values that are not tables are skipped silently, whereas a table under an unusable key
        // is an error.
        if (!value.isTable())
            continue;
        if (!isText(key)) {
            log(LogLevel::Error, FUNCTION, " - Invalid value key in table object, key not convertable to string!");
            return false;
        }
        // Tested before the entry is read, so a full list refuses the file instead of dropping the
        // surplus. Particle systems and sounds are counted separately.
        if (out.size() == MAX_ENTRIES)
            return tooMany(FUNCTION);
        EffectDefParticleSystem entry;
        entry.name = key.toString();
        if (!LuaParser::readAttribute("particleSystem", value, entry.particleSystem, Presence::Required) ||
            !LuaParser::readAttribute("startTime", value, entry.startTime, Presence::Required) ||
            !LuaParser::readAttribute("endTime", value, entry.endTime, Presence::Required) ||
            !finiteOrRefused(FUNCTION, "startTime", entry.startTime) ||
            !finiteOrRefused(FUNCTION, "endTime", entry.endTime))
            return false;
        // Clamping comes before the order test, so a window wholly outside the effect is refused.
        // With a duration of 5, 4 to 8 becomes 4 to 5 and passes, while 6 to 8 becomes 5 to 5 and
        // fails.
        entry.startTime = std::clamp(entry.startTime, 0.0f, duration);
        entry.endTime = std::clamp(entry.endTime, 0.0f, duration);
        if (entry.endTime <= entry.startTime) {
            log(LogLevel::Error, FUNCTION, " - Start time value greater than end time value!");
            return false;
        }
        if (!LuaParser::readAttribute("bone", value, entry.bone, Presence::Optional))
            return false;
        out.push_back(std::move(entry));
    }
    return true;
}

bool EffectDefParser::readSounds(const LuaObject& table, float duration, std::vector<EffectDefSound>& out)
{
    static const char* const FUNCTION = "EffectDefParser::readSounds()";
    for (const auto& [key, value] : table.entries()) {
        if (!value.isTable())
            continue;
        // The key is checked as for particle systems, but a sound does not store it.
        if (!isText(key)) {
            log(LogLevel::Error, FUNCTION, " - Invalid value key in table object, key not convertable to string!");
            return false;
        }
        if (out.size() == MAX_ENTRIES)
            return tooMany(FUNCTION);
        EffectDefSound entry;
        // Only the event is required; both times may be left out.
        if (!LuaParser::readAttribute("event", value, entry.event, Presence::Required) ||
            !LuaParser::readAttribute("startTime", value, entry.startTime, Presence::Optional) ||
            !LuaParser::readAttribute("endTime", value, entry.endTime, Presence::Optional) ||
            !finiteOrRefused(FUNCTION, "startTime", entry.startTime) ||
            !finiteOrRefused(FUNCTION, "endTime", entry.endTime))
            return false;
        entry.startTime = std::clamp(entry.startTime, 0.0f, duration);
        // A negative end must skip the clamp: -1 would become 0, losing its meaning of playing
        // until the effect ends and failing the order test.
        if (entry.endTime >= 0.0f) {
            entry.endTime = std::clamp(entry.endTime, 0.0f, duration);
            if (entry.startTime >= entry.endTime) {
                log(LogLevel::Error, FUNCTION, " - Start time value greater than end time value!");
                return false;
            }
        }
        out.push_back(std::move(entry));
    }
    return true;
}

} // namespace tamsic::particles
