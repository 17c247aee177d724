#pragma once

#include "platform/gfx/BackendObject.h"
#include "platform/gl/GlContextLife.h"

#include <epoxy/gl.h>

#include <cstdint>

namespace platform::gl {

// The GL texture of a device texture; a render target also has the frame buffer that draws into it
// and remembers which depth buffer that frame buffer holds.
class GlTexture : public gfx::BackendObject {
public:
    GlTexture(GlContextWatch context, GLenum target, std::uint32_t width, std::uint32_t height)
        : m_context(std::move(context)), m_target(target), m_width(width), m_height(height)
    {
        glGenTextures(1, &m_name);
    }
    ~GlTexture() override
    {
        if (m_context.expired())
            return;
        if (m_frameBuffer != 0)
            glDeleteFramebuffers(1, &m_frameBuffer);
        if (m_resolveFrameBuffer != 0)
            glDeleteFramebuffers(1, &m_resolveFrameBuffer);
        if (m_multisampleColour != 0)
            glDeleteRenderbuffers(1, &m_multisampleColour);
        glDeleteTextures(1, &m_name);
    }

    GLuint name() const { return m_name; }
    GLenum target() const { return m_target; }
    std::uint32_t width() const { return m_width; }
    std::uint32_t height() const { return m_height; }

    GLuint frameBuffer() const { return m_frameBuffer; }
    void setFrameBuffer(GLuint frameBuffer) { m_frameBuffer = frameBuffer; }
    // A multisampled target draws into a renderbuffer of that many samples (frameBuffer()) and is
    // resolved into the texture, whose own frame buffer this is; 0 for a single-sample target.
    GLuint resolveFrameBuffer() const { return m_resolveFrameBuffer; }
    void setMultisampled(GLuint colour, GLuint resolveFrameBuffer)
    {
        m_multisampleColour = colour;
        m_resolveFrameBuffer = resolveFrameBuffer;
    }
    // The frame buffer that holds the finished picture, resolved when multisampled.
    GLuint pictureFrameBuffer() const { return m_resolveFrameBuffer != 0 ? m_resolveFrameBuffer : m_frameBuffer; }
    // 0: no depth buffer attached.
    std::uint64_t attachedDepth() const { return m_attachedDepth; }
    void setAttachedDepth(std::uint64_t serial) { m_attachedDepth = serial; }

private:
    GlContextWatch m_context;
    GLenum m_target;
    std::uint32_t m_width;
    std::uint32_t m_height;
    GLuint m_name = 0;
    GLuint m_frameBuffer = 0;
    GLuint m_resolveFrameBuffer = 0;
    GLuint m_multisampleColour = 0;
    std::uint64_t m_attachedDepth = 0;
};

} // namespace platform::gl
