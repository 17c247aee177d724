/*
 * Builds one program per pass and keeps its render states at the same index; one failing pass
 * discards the whole effect, along with the programs built before it.
 */
#include "platform/gl/GlEffect.h"

namespace platform::gl {

std::unique_ptr<GlEffect> GlEffect::build(const gfx::EffectSource& source, const GlContextWatch& context,
                                          std::string& errors)
{
    if (source.passes.empty()) {
        errors = "no pass with GLSL";
        return nullptr;
    }
    auto effect = std::make_unique<GlEffect>();
    for (const gfx::EffectPassSource& pass : source.passes) {
        std::unique_ptr<GlProgram> program = GlProgram::build(pass, context, errors);
        if (!program)
            return nullptr;
        effect->m_programs.push_back(std::move(program));
        effect->m_states.push_back(pass.states);
    }
    return effect;
}

const GlEffect::PassStates& GlEffect::states(std::uint32_t pass) const
{
    // Being static, the empty list outlives the call, so a pass out of range still gets a valid
    // reference.
    static const PassStates none;
    return pass < m_states.size() ? m_states[pass] : none;
}

} // namespace platform::gl
