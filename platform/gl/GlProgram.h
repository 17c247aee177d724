#pragma once

#include "platform/gfx/ShaderEffect.h"
#include "platform/gfx/EffectSource.h"
#include "platform/gl/GlContextLife.h"

#include <epoxy/gl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform::gl {

// One linked GL program built from a pass's GLSL in the current 3.3 core context. Each stage gets
// the version line and the shared prelude (qvClipFromD3D) in front. Values are set by the name of
// the uniform, which is the effect's parameter name; a texture goes to the sampler of its name.
class GlProgram {
public:
    // Binds a texture to a unit for a sampler of the given type; false for no usable texture.
    using TextureBinder = std::function<bool(const std::shared_ptr<gfx::GpuTexture>& texture, GLenum samplerType,
                                             GLint unit)>;

    // Null with the compiler's or linker's message in errors (the stage named) when it fails.
    static std::unique_ptr<GlProgram> build(const gfx::EffectPassSource& pass, GlContextWatch context,
                                            std::string& errors);

    GlProgram(GlContextWatch context, GLuint name);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    GLuint name() const { return m_name; }
    bool hasUniform(const std::string& name) const { return m_uniforms.count(name) != 0; }
    // Sets every uniform that has a value; values without a uniform are left alone.
    void setValues(const std::map<std::string, gfx::ShaderEffect::Value>& values, const TextureBinder& bindTexture) const;
    // Sets one value; false when the program has no such uniform or the value does not fit its type.
    bool setValue(const std::string& name, const gfx::ShaderEffect::Value& value) const;

    // The text in front of every stage (after the version line).
    static const char* prelude();

private:
    struct Uniform {
        GLint location = -1;
        GLenum type = 0;
        GLint size = 1;
        GLint unit = -1; // samplers
    };

    void findUniforms();
    bool setUniform(const Uniform& uniform, const gfx::ShaderEffect::Value& value) const;

    GlContextWatch m_context;
    GLuint m_name;
    std::map<std::string, Uniform> m_uniforms;
};

} // namespace platform::gl
