/*
 * Loads a city definition by running its Lua file and copying the "city" table into a plain
 * record. Models are read first, then effects, then the single attributes, and the first failure
 * ends the parse. Values go straight into the caller's record, so a failed parse can leave it
 * partly filled.
 */
#include "game/cities/CityDefParser.h"

#include "engine/core/Log.h"
#include "engine/core/LuaParser.h"
#include "game/cities/EffectAttachmentParser.h"
#include "platform/lua/LuaState.h"

#include <algorithm>
#include <cmath>

namespace qv {

using platform::lua::LuaObject;
using tamsic::util::LuaParser;
using Presence = tamsic::util::LuaParser::Presence;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// Numbers are accepted too, so a list-style table without names can be read: its indexes become
// the names.
bool isConvertibleKey(const LuaObject& key)
{
    return key.isString() || key.isNumber();
}

} // namespace

std::string cityDefFileName(std::int32_t cityId)
{
    // City ids count from 0 and files from 1: id 4 gives "data/locations/location_5.loc".
    return "data/locations/location_" + std::to_string(cityId + 1) + ".loc";
}

bool CityDefParser::parseCityDef(const std::string& fileName, CityDef& out)
{
    log(LogLevel::Trace, "CityDefParser::parseCityDef() - Parsing CityDef file: ", fileName);
    // Declared before the objects taken from it, so it is destroyed after them.
    platform::lua::LuaState state;
    if (!LuaParser::loadFile(fileName, state))
        return false;
    const LuaObject globals = state.globals();
    if (!globals.isTable()) {
        log(LogLevel::Error, "CityDefParser::parseCityDef() - Error loading city def from file: ", fileName);
        return false;
    }
    const LuaObject city = globals["city"];
    if (!city.isTable()) {
        log(LogLevel::Error, "CityDefParser::parseCityDef() - No table called city found in file!");
        return false;
    }
    const LuaObject models = city["models"];
    if (!models.isTable()) {
        log(LogLevel::Error, "CityDefParser::parseCityDef() - No models found in file: ", fileName);
        return false;
    }
    if (!readModels(models, out.m_models))
        return false;
    // readModels passes over entries that are not tables, so it can succeed with nothing read.
    if (out.m_models.empty()) {
        log(LogLevel::Error, "CityDefParser::parseCityDef() - No models defined for city: ", fileName);
        return false;
    }
    const LuaObject effects = city["effects"];
    // Effects are optional: a missing or non-table value is skipped, while a bad entry inside the
    // table fails the parse.
    if (effects.isTable() && !readEffects(effects, out.m_effects))
        return false;
    if (!LuaParser::readAttribute("curveLaunchDistance", city, out.m_curveLaunchDistance, Presence::Required)
        || !LuaParser::readAttribute("curveCityHitDistance", city, out.m_curveCityHitDistance, Presence::Required)
        || !LuaParser::readAttribute(
            "curveCityHitDistanceShield", city, out.m_curveCityHitDistanceShield, Presence::Required)
        || !LuaParser::readAttribute("tombstoneEmblemModel", city, out.m_tombstoneEmblemModel, Presence::Optional)
        || !LuaParser::readAttribute("randomAnimationChance", city, out.m_randomAnimationChance, Presence::Optional))
        return false;
    // A chance that is not a number at all would pass a plain clamp unchanged.
    if (!std::isfinite(out.m_randomAnimationChance))
        out.m_randomAnimationChance = 0.1f;
    // Finite chances out of range are pulled in rather than refused: 1.5 becomes 1. An infinity
    // does not get this far, as it was replaced by 0.1 above.
    out.m_randomAnimationChance = std::clamp(out.m_randomAnimationChance, 0.0f, 1.0f);
    out.m_name = fileName;
    return true;
}

bool CityDefParser::readModels(const LuaObject& table, std::map<std::string, CityModelDef>& out)
{
    log(LogLevel::Trace, "CityDefParser::readModels()");
    for (const auto& [key, value] : table.entries()) {
        if (!value.isTable())
            continue;
        // Non-table entries were skipped above, so the key of such an entry is not checked.
        if (!isConvertibleKey(key)) {
            log(LogLevel::Error, "CityDefParser::readModels() - Invalid value key in table object, key not convertable to "
                           "string!");
            return false;
        }
        CityModelDef model;
        model.m_name = key.toString();
        if (!LuaParser::readAttribute("modelFile", value, model.m_modelFile, Presence::Required))
            return false;
        const LuaObject clips = value["animationClips"];
        // Unlike childModels below, a missing clip table fails the whole parse.
        if (!clips.isTable()) {
            log(LogLevel::Error, "CityDefParser::readModels() - No animationClips for model: ", model.m_name);
            return false;
        }
        if (!LuaParser::readTableParameters(clips, model.m_animationClips))
            return false;
        const LuaObject children = value["childModels"];
        if (children.isTable() && !LuaParser::readStringTable(children, model.m_childModels))
            return false;
        // The map copies the name as its key before the model is moved from. A repeated name
        // replaces the earlier model.
        out[model.m_name] = std::move(model);
    }
    return true;
}

bool CityDefParser::readEffects(const LuaObject& table, std::vector<EffectAttachmentDef>& out)
{
    // The texts fill LogTexts by position and all are C strings, so a swapped pair would still
    // compile and log the wrong message.
    return EffectAttachmentParser::readEffects(table, out, {
        "CityDefParser::readEffects()",
        "CityDefParser::readEffects() - Invalid value key in table object, key not convertable to string!",
        "CityDefParser::readEffects() - No effectFile specified!",
        "CityDefParser::readEffects() - No skeleton specified!",
    });
}

} // namespace qv
