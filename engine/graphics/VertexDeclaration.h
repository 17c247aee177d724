#pragma once

#include <memory>

namespace platform::gfx {
class GpuVertexDeclaration;
}

namespace tamsic::graphics {

// A device vertex declaration; the engine element list it came from is not kept.
class VertexDeclaration {
public:
    explicit VertexDeclaration(std::shared_ptr<platform::gfx::GpuVertexDeclaration> declaration)
        : m_declaration(std::move(declaration))
    {
    }
    VertexDeclaration(const VertexDeclaration&) = delete;
    VertexDeclaration& operator=(const VertexDeclaration&) = delete;

    const std::shared_ptr<platform::gfx::GpuVertexDeclaration>& getDeclaration() const { return m_declaration; }

private:
    std::shared_ptr<platform::gfx::GpuVertexDeclaration> m_declaration;
};

} // namespace tamsic::graphics
