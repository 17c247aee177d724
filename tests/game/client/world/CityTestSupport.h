/*
 * Helpers for the city tests: one turns the written location and effect files into the precache a
 * City is built from, the others read back what the city told its panel. Files are parsed at the
 * moment of the call, so they must be written first. A file that fails to parse marks the test as
 * failed but does not stop it.
 */
#pragma once

#include "WorldTestSupport.h"

#include "engine/particles/EffectDefParser.h"
#include "game/cities/CityDefParser.h"
#include "game/client/world/CityPrecache.h"

namespace worldtest {

// A precache as the globe builds it, read straight from the files.
inline qv::CityPrecache readPrecache(int cityId)
{
    qv::CityPrecache precache;
    EXPECT_TRUE(qv::CityDefParser::parseCityDef(qv::cityDefFileName(cityId), precache.m_cityDef));
    for (const qv::EffectAttachmentDef& attachment : precache.m_cityDef.m_effects) {
        // Declared inside the loop, so that no value of one effect file carries over into the
        // next.
        tamsic::particles::EffectDef definition;
        EXPECT_TRUE(tamsic::particles::EffectDefParser::parseEffectDef("data/effects/" + attachment.m_effectFile, definition));
        precache.m_effects.emplace_back(attachment, definition);
    }
    // Paired by index with fixedEffectFiles(), so both must keep the same order, and that list may
    // not hold more names than the seven targets here.
    tamsic::particles::EffectDef* const fixed[] = {&precache.m_tombstoneTransitionEffect, &precache.m_deathExplosionEffect,
                                               &precache.m_killEffect,  &precache.m_contenderEffect,
                                               &precache.m_foeEffect,   &precache.m_spawnEffect,
                                               &precache.m_resEffect};
    for (std::size_t i = 0; i < fixedEffectFiles().size(); ++i)
        EXPECT_TRUE(tamsic::particles::EffectDefParser::parseEffectDef("data/effects/" + fixedEffectFiles()[i], *fixed[i]));
    return precache;
}

// The methods the panel was called with, in order.
inline std::vector<std::string> panelMethods(const tamsic::gui::GUI& hud)
{
    // Covers the calls recorded since the last clearRecords(), including those made while the city
    // was built.
    std::vector<std::string> methods;
    for (const auto& call : hud.getMovieView().methodCalls())
        methods.push_back(call.method);
    return methods;
}

// The arguments of every call of one method, in order.
inline std::vector<std::vector<platform::gui::Value>> panelCalls(const tamsic::gui::GUI& hud, const std::string& method)
{
    std::vector<std::vector<platform::gui::Value>> calls;
    for (const auto& call : hud.getMovieView().methodCalls())
        if (call.method == method) {
            // A call the movie rejected fails the test, but its arguments are still collected, so
            // the caller's comparison stays complete.
            EXPECT_TRUE(call.succeeded) << method;
            calls.push_back(call.arguments);
        }
    return calls;
}

} // namespace worldtest
