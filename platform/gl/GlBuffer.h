#pragma once

#include "platform/gfx/BackendObject.h"
#include "platform/gl/GlContextLife.h"

#include <epoxy/gl.h>

#include <cstdint>

namespace platform::gl {

// The GL buffer of a vertex or index buffer and the revision of its bytes last uploaded.
class GlBuffer : public gfx::BackendObject {
public:
    explicit GlBuffer(GlContextWatch context) : m_context(std::move(context)) { glGenBuffers(1, &m_name); }
    ~GlBuffer() override
    {
        if (!m_context.expired())
            glDeleteBuffers(1, &m_name);
    }

    GLuint name() const { return m_name; }
    bool uploaded(std::uint32_t revision) const { return m_hasRevision && m_revision == revision; }
    void markUploaded(std::uint32_t revision)
    {
        m_revision = revision;
        m_hasRevision = true;
    }

private:
    GlContextWatch m_context;
    GLuint m_name = 0;
    std::uint32_t m_revision = 0;
    bool m_hasRevision = false;
};

} // namespace platform::gl
