#pragma once

#include "platform/gfx/BackendObject.h"
#include "platform/gfx/EffectSource.h"
#include "platform/gl/GlProgram.h"

#include <memory>
#include <utility>
#include <vector>

namespace platform::gl {

// The GL side of an effect: one program per pass of its first technique and the render states
// each pass sets.
class GlEffect : public gfx::BackendObject {
public:
    using PassStates = std::vector<std::pair<gfx::RenderState, std::uint32_t>>;

    // Builds every pass; null with "<pass>: <compiler message>" in errors when one fails.
    static std::unique_ptr<GlEffect> build(const gfx::EffectSource& source, const GlContextWatch& context,
                                           std::string& errors);

    std::size_t passCount() const { return m_programs.size(); }
    const GlProgram* program(std::uint32_t pass) const
    {
        return pass < m_programs.size() ? m_programs[pass].get() : nullptr;
    }
    const PassStates& states(std::uint32_t pass) const;

private:
    std::vector<std::unique_ptr<GlProgram>> m_programs;
    std::vector<PassStates> m_states;
};

} // namespace platform::gl
