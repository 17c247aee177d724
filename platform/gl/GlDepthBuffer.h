#pragma once

#include "platform/gfx/BackendObject.h"
#include "platform/gl/GlContextLife.h"

#include <epoxy/gl.h>

#include <cstdint>

namespace platform::gl {

// The renderbuffer of a depth-stencil surface. The serial tells frame buffers which one they hold,
// since GL reuses the names of deleted renderbuffers.
class GlDepthBuffer : public gfx::BackendObject {
public:
    // Whether the buffer holds a stencil next to the depth.
    enum class Stencil : std::uint8_t { None, Included };

    GlDepthBuffer(GlContextWatch context, std::uint64_t serial, Stencil stencil)
        : m_context(std::move(context)), m_serial(serial), m_hasStencil(stencil == Stencil::Included)
    {
        glGenRenderbuffers(1, &m_name);
    }
    ~GlDepthBuffer() override
    {
        if (!m_context.expired())
            glDeleteRenderbuffers(1, &m_name);
    }

    GLuint name() const { return m_name; }
    std::uint64_t serial() const { return m_serial; }
    bool hasStencil() const { return m_hasStencil; }

private:
    GlContextWatch m_context;
    GLuint m_name = 0;
    std::uint64_t m_serial;
    bool m_hasStencil;
};

} // namespace platform::gl
