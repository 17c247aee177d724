/*
 * Turns an effects table into attachment records, with the log texts supplied by the caller. Each
 * entry is built in a local record and appended once all its fields are read, so the caller's list
 * gets no half-read effect.
 */
#include "game/cities/EffectAttachmentParser.h"

#include "engine/core/Log.h"
#include "engine/core/LuaParser.h"

#include <utility>

namespace qv {

using platform::lua::LuaObject;
using tamsic::util::LuaParser;
using Presence = tamsic::util::LuaParser::Presence;
using tamsic::util::log;
using tamsic::util::LogLevel;

bool EffectAttachmentParser::readEffects(const LuaObject& table, std::vector<EffectAttachmentDef>& out,
                                         const LogTexts& texts)
{
    log(LogLevel::Trace, texts.reading);
    for (const auto& [key, value] : table.entries()) {
        // Non-table entries are passed over without an error, whatever their key.
        if (!value.isTable())
            continue;
        if (!key.isString() && !key.isNumber()) {
            log(LogLevel::Error, texts.invalidKey);
            return false;
        }
        EffectAttachmentDef effect;
        effect.m_name = key.toString();
        if (!LuaParser::readAttribute("effectFile", value, effect.m_effectFile, Presence::Required))
            return false;
        // An attribute can be present yet empty, so the text is checked after the read.
        if (effect.m_effectFile.empty()) {
            log(LogLevel::Error, texts.noEffectFile);
            return false;
        }
        if (!LuaParser::readAttribute("skeleton", value, effect.m_skeleton, Presence::Required))
            return false;
        if (effect.m_skeleton.empty()) {
            log(LogLevel::Error, texts.noSkeleton);
            return false;
        }
        if (!LuaParser::readAttribute("bone", value, effect.m_bone, Presence::Optional))
            return false;
        const LuaObject clips = value["animationClips"];
        // Having no clip table leaves the clip list empty; one that cannot be read is an error.
        if (clips.isTable() && !LuaParser::readStringTable(clips, effect.m_animationClips))
            return false;
        out.push_back(std::move(effect));
    }
    return true;
}

} // namespace qv
