/*
 * Compiles and links a pass's two shaders into a GL program, then sets its uniforms from named
 * values. Build creates the object only after a successful link, and the constructor lists the
 * active uniforms, giving each 2D or cube sampler a texture unit of its own. From then on setValue
 * and setValues look names up and leave the conversion to setUniform. Both write to whichever
 * program is in use, so the caller must make this one current with glUseProgram first.
 */
#include "platform/gl/GlProgram.h"

#include "platform/gfx/GpuTexture.h"

#include <cstdint>
#include <variant>
#include <vector>

namespace platform::gl {

namespace {

const char* const VERSION_LINE = "#version 330 core\n";

// Shared by every stage: clip space as the device's programs write it into GL's (platform/gfx/RenderBackend.h).
const char* const PRELUDE = R"(vec4 qvClipFromD3D(vec4 p) { return vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w); }
#line 1
)";

// Whether an info log belongs to one shader stage or to the linked program.
enum class InfoLogSource : std::uint8_t { Shader, Program };

std::string infoLog(GLuint object, InfoLogSource source)
{
    const bool isProgram = source == InfoLogSource::Program;
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL counts the closing null in the length, so 1 also means an empty log.
    if (length <= 1)
        return "no message";
    std::string text(static_cast<std::size_t>(length), '\0');
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

GLuint compileStage(GLenum stage, const std::string& body, std::string& errors)
{
    const GLuint shader = glCreateShader(stage);
    const char* parts[] = {VERSION_LINE, PRELUDE, body.c_str()};
    // With no lengths given, each part is read up to its null. The prelude ends in a #line
    // directive, so line numbers in compiler messages count from the start of the body.
    glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        errors = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + infoLog(shader, InfoLogSource::Shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool isSampler(GLenum type) { return type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE; }

} // namespace

const char* GlProgram::prelude() { return PRELUDE; }

std::unique_ptr<GlProgram> GlProgram::build(const gfx::EffectPassSource& pass, GlContextWatch context,
                                            std::string& errors)
{
    const std::string label = pass.name.empty() ? std::string("pass") : "pass " + pass.name;
    if (pass.vertexGlsl.empty() || pass.fragmentGlsl.empty()) {
        errors = label + ": no GLSL";
        return nullptr;
    }
    const GLuint vertex = compileStage(GL_VERTEX_SHADER, pass.vertexGlsl, errors);
    if (vertex == 0) {
        errors = label + ", " + errors;
        return nullptr;
    }
    const GLuint fragment = compileStage(GL_FRAGMENT_SHADER, pass.fragmentGlsl, errors);
    if (fragment == 0) {
        errors = label + ", " + errors;
        glDeleteShader(vertex);
        return nullptr;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // The program keeps attached shaders alive, so these calls only mark them; they go when the
    // program is deleted.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        errors = label + ", link: " + infoLog(program, InfoLogSource::Program);
        glDeleteProgram(program);
        return nullptr;
    }
    return std::make_unique<GlProgram>(std::move(context), program);
}

GlProgram::GlProgram(GlContextWatch context, GLuint name) : m_context(std::move(context)), m_name(name)
{
    findUniforms();
}

GlProgram::~GlProgram()
{
    if (!m_context.expired())
        glDeleteProgram(m_name);
}

void GlProgram::findUniforms()
{
    GLint count = 0;
    glGetProgramiv(m_name, GL_ACTIVE_UNIFORMS, &count);
    GLint nextUnit = 0;
    // glUniform1i below writes to the program in use, so this one must be current while the
    // sampler units are set.
    glUseProgram(m_name);
    for (GLint i = 0; i < count; ++i) {
        char buffer[256];
        GLsizei length = 0;
        Uniform uniform;
        glGetActiveUniform(m_name, static_cast<GLuint>(i), sizeof buffer, &length, &uniform.size, &uniform.type, buffer);
        std::string name(buffer, static_cast<std::size_t>(length));
        // Arrays are listed as their first element.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0)
            name.resize(name.size() - 3);
        uniform.location = glGetUniformLocation(m_name, name.c_str());
        // Uniforms in a block have no location of their own and cannot be set by glUniform calls,
        // so they stay out of the map.
        if (uniform.location < 0)
            continue;
        if (isSampler(uniform.type)) {
            // Units are handed out from 0 in the order GL lists the samplers; a unit of 0 or more
            // is what marks a sampler in setValues.
            uniform.unit = nextUnit++;
            glUniform1i(uniform.location, uniform.unit);
        }
        m_uniforms.emplace(std::move(name), uniform);
    }
    // Leaves no program in use, not the one that was current before the build.
    glUseProgram(0);
}

bool GlProgram::setValue(const std::string& name, const gfx::ShaderEffect::Value& value) const
{
    const auto found = m_uniforms.find(name);
    return found != m_uniforms.end() && setUniform(found->second, value);
}

bool GlProgram::setUniform(const Uniform& uniform, const gfx::ShaderEffect::Value& value) const
{
    const GLint at = uniform.location;
    if (const bool* flag = std::get_if<bool>(&value)) {
        if (uniform.type == GL_FLOAT)
            glUniform1f(at, *flag ? 1.0f : 0.0f);
        else
            glUniform1i(at, *flag ? 1 : 0);
        return true;
    }
    if (const float* number = std::get_if<float>(&value)) {
        // Any number but zero becomes 1 here, also for an int: 3.0 sets 1, not 3.
        if (uniform.type == GL_BOOL || uniform.type == GL_INT)
            glUniform1i(at, *number != 0.0f ? 1 : 0);
        else if (uniform.type == GL_FLOAT)
            glUniform1f(at, *number);
        else
            return false;
        return true;
    }
    if (const gfx::Vector4* vector = std::get_if<gfx::Vector4>(&value)) {
        // Takes as many leading components as the uniform has: a vec2 gets x and y, and z and w
        // are dropped.
        switch (uniform.type) {
        case GL_FLOAT: glUniform1f(at, vector->x); return true;
        case GL_FLOAT_VEC2: glUniform2f(at, vector->x, vector->y); return true;
        case GL_FLOAT_VEC3: glUniform3f(at, vector->x, vector->y, vector->z); return true;
        case GL_FLOAT_VEC4: glUniform4f(at, vector->x, vector->y, vector->z, vector->w); return true;
        default: return false;
        }
    }
    if (const gfx::Matrix* matrix = std::get_if<gfx::Matrix>(&value)) {
        if (uniform.type != GL_FLOAT_MAT4)
            return false;
        // Not transposed: GL reads the 16 floats in memory order as four columns.
        glUniformMatrix4fv(at, 1, GL_FALSE, matrix->m.data());
        return true;
    }
    if (const auto* matrices = std::get_if<std::vector<gfx::Matrix>>(&value)) {
        if (uniform.type != GL_FLOAT_MAT4 || matrices->empty())
            return false;
        // Capped at the array's size: 60 matrices for an array of 50 set the first 50, while 20
        // set the first 20 and the rest keep their values.
        const GLsizei count = std::min<GLsizei>(uniform.size, static_cast<GLsizei>(matrices->size()));
        glUniformMatrix4fv(at, count, GL_FALSE, matrices->front().m.data());
        return true;
    }
    return false;
}

void GlProgram::setValues(const std::map<std::string, gfx::ShaderEffect::Value>& values,
                          const TextureBinder& bindTexture) const
{
    // Walks the program's uniforms, not the values, so that a sampler without a texture still
    // reaches the binder, with null, at its unit.
    for (const auto& [name, uniform] : m_uniforms) {
        const auto found = values.find(name);
        if (uniform.unit >= 0) {
            const std::shared_ptr<gfx::GpuTexture>* texture =
                found == values.end() ? nullptr : std::get_if<std::shared_ptr<gfx::GpuTexture>>(&found->second);
            bindTexture(texture == nullptr ? nullptr : *texture, uniform.type, uniform.unit);
            continue;
        }
        // Without a value the uniform keeps what it was last set to.
        if (found != values.end())
            setUniform(uniform, found->second);
    }
}

} // namespace platform::gl
