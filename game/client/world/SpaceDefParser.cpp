/*
 * Turns a Lua file into a SpaceDef. parseSpaceDef runs the chunk, takes the global table "space"
 * and hands its "models" to readModels, which calls readClip for each clip table, and then its
 * "effects", if that is a table, to readEffects. Everything is collected in a local record that
 * reaches the caller only at the very end, so a failed parse leaves the caller's record as it was.
 * Model and clip entries that are not tables are passed over in silence, while a table with a bad
 * key or value ends the parse.
 */
#include "game/client/world/SpaceDefParser.h"

#include "engine/core/Log.h"
#include "engine/core/LuaParser.h"
#include "game/cities/EffectAttachmentParser.h"
#include "platform/lua/LuaState.h"

#include <cmath>

namespace qv {

using platform::lua::LuaObject;
using tamsic::util::LuaParser;
using Presence = tamsic::util::LuaParser::Presence;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// Model keys may be numbers too, so a plain Lua list of models works; clip keys are held to
// strings, since they must match a state name.
bool isConvertibleKey(const LuaObject& key)
{
    return key.isString() || key.isNumber();
}

std::string quoted(const std::string& fileName)
{
    return "\"" + fileName + "\"";
}

// Name and speed must both be present, though the clip has a default speed; only "looped" may be
// left out, and a value of another type there leaves it false.
bool readClip(const LuaObject& value, SpaceClipDef& clip)
{
    const LuaObject name = value["animationClip"];
    if (!name.isString()) {
        log(LogLevel::Error, "SpaceDefParser::readModels() - Invalid anim clip name!");
        return false;
    }
    clip.m_animationClip = name.toString();
    // The finite test is needed beside the sign test because NaN is not below zero and would pass
    // it.
    const LuaObject speed = value["playBackSpeed"];
    // A speed that is not finite or runs backwards would never end its clip.
    if (!speed.isNumber() || !std::isfinite(speed.toNumber()) || speed.toNumber() < 0.0) {
        log(LogLevel::Error, "SpaceDefParser::readModels() - Invalid anim clip playback speed!");
        return false;
    }
    clip.m_playBackSpeed = static_cast<float>(speed.toNumber());
    const LuaObject looped = value["looped"];
    if (looped.isBoolean())
        clip.m_looped = looped.toBoolean();
    return true;
}

} // namespace

bool SpaceDefParser::parseSpaceDef(const std::string& fileName, SpaceDef& out)
{
    log(LogLevel::Trace, "SpaceDefParser::parseSpaceDef() - Parsing SpaceDef file: ", quoted(fileName));
    // Declared before the Lua objects read from it, so it is destroyed after them.
    platform::lua::LuaState state;
    const bool loaded = LuaParser::loadFile(fileName, state);
    const LuaObject globals = state.globals();
    if (!loaded || !globals.isTable()) {
        log(LogLevel::Error, "SpaceDefParser::parseSpaceDef() - Error loading space def from file: ", quoted(fileName));
        return false;
    }
    const LuaObject space = globals["space"];
    if (!space.isTable()) {
        log(LogLevel::Error, "SpaceDefParser::parseSpaceDef() - No table called space found in file: ", quoted(fileName));
        return false;
    }
    const LuaObject models = space["models"];
    if (!models.isTable()) {
        log(LogLevel::Error, "SpaceDefParser::parseSpaceDef() - No models found in file: ", quoted(fileName));
        return false;
    }
    SpaceDef parsed;
    if (!readModels(models, parsed.m_models))
        return false;
    if (parsed.m_models.empty()) {
        log(LogLevel::Error, "SpaceDefParser::parseSpaceDef() - No models defined for space: ", quoted(fileName));
        return false;
    }
    const LuaObject effects = space["effects"];
    if (effects.isTable() && !readEffects(effects, parsed.m_effects))
        return false;
    // The file name doubles as the space's name, which the animation controller prints in its
    // error lines.
    parsed.m_name = fileName;
    out = std::move(parsed);
    return true;
}

bool SpaceDefParser::readModels(const LuaObject& table, std::map<std::string, SpaceModelDef>& out)
{
    log(LogLevel::Trace, "SpaceDefParser::readModels() - Reading models!");
    for (const auto& [key, value] : table.entries()) {
        if (!value.isTable())
            continue;
        if (!isConvertibleKey(key)) {
            log(LogLevel::Error, "SpaceDefParser::readModels() - Invalid value key in table object, key not convertable to "
                           "string!");
            return false;
        }
        SpaceModelDef model;
        model.m_name = key.toString();
        if (!LuaParser::readAttribute("modelFile", value, model.m_modelFile, Presence::Required))
            return false;
        const LuaObject clips = value["animationClips"];
        if (clips.isTable()) {
            for (const auto& [clipKey, clipValue] : clips.entries()) {
                if (!clipValue.isTable())
                    continue;
                if (!clipKey.isString()) {
                    log(LogLevel::Error,
                        "SpaceDefParser::readModels() - Invalid anim clip name, key not convertable to string!");
                    return false;
                }
                SpaceClipDef clip;
                if (!readClip(clipValue, clip))
                    return false;
                model.m_animationClips[clipKey.toString()] = clip;
            }
        }
        const LuaObject children = value["childModels"];
        if (children.isTable() && !LuaParser::readStringTable(children, model.m_childModels))
            return false;
        // Without the key the default of 0.1 stays. The number is not limited to 0..1 here;
        // clipFinished compares it with a draw from 0 to 1, so a draw of 0.2 passes a chance of
        // 0.25, and a negative chance never passes.
        const LuaObject chance = value["randomAnimationChance"];
        if (!chance.isNil()) {
            if (!chance.isNumber() || !std::isfinite(chance.toNumber())) {
                log(LogLevel::Error, "SpaceDefParser::readModels() - Invalid random animation chance!");
                return false;
            }
            model.m_randomAnimationChance = static_cast<float>(chance.toNumber());
        }
        // The move only happens inside the assignment, after m_name has served as the key. A
        // second entry with the same key text replaces the first.
        out[model.m_name] = std::move(model);
    }
    return true;
}

bool SpaceDefParser::readEffects(const LuaObject& table, std::vector<EffectAttachmentDef>& out)
{
    return EffectAttachmentParser::readEffects(table, out, {
        "SpaceDefParser::readEffects() - Reading effects!",
        "SpaceDefParser::readEffects() - Invalid value key in table object, key not convertable to string!",
        "SpaceDefParser - No effectFile specified!",
        "SpaceDefParser::readEffects() - No skeleton specified!",
    });
}

} // namespace qv
