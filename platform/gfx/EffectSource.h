#pragma once

#include "platform/gfx/Types.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::gfx {

// One pass of an effect's first technique as the GL side draws it: its GLSL stages (without the
// "#version" line, which the program builder prepends with the shared prelude) and the render states
// its pass block sets.
struct EffectPassSource {
    std::string name;
    std::string vertexGlsl;
    std::string fragmentGlsl;
    std::vector<std::pair<RenderState, std::uint32_t>> states;
};

// What an effect file holds: the GLSL of every pass, kept in comment sections below the file's
// effect-syntax head (its parameter declarations and techniques, read past any HLSL functions), the
// render states each pass of the first technique sets, and the names of every parameter the effect
// declares. GLSL uniforms and samplers carry the effect's parameter names.
struct EffectSource {
    std::vector<EffectPassSource> passes;
    std::vector<std::string> parameters;
    // Those of the parameters declared "shared": one value for every effect of the pool that declares
    // the name shared, whichever effect it is set on.
    std::vector<std::string> sharedParameters;

    // Fails with a message naming the line when a section is malformed or a pass of the first
    // technique has no GLSL.
    static bool parse(const std::string& text, EffectSource& out, std::string& errors);

    // The keywords that open a technique.
    static bool isTechniqueKeyword(const std::string& word);
};

} // namespace platform::gfx
