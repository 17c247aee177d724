#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Matrix4.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::graphics {
class RenderSystem;
class VertexDeclaration;
} // namespace tamsic::graphics

namespace tamsic::particles {

class ParticleMaterial;
class ParticleRenderer;
class ParticleSystem;

// The run's particle engine: the particle materials with one renderer each, and the active particle
// systems, advanced every fixed step and drawn, grouped by material in name order, every frame.
class ParticleSystemEngine {
public:
    // Throws util::Exception when the device cannot make the particle vertex declaration.
    explicit ParticleSystemEngine(graphics::RenderSystem& renderSystem);
    ~ParticleSystemEngine();
    ParticleSystemEngine(const ParticleSystemEngine&) = delete;
    ParticleSystemEngine& operator=(const ParticleSystemEngine&) = delete;

    // A second material of a name is dropped with a Warning; the first stays.
    void addMaterial(std::shared_ptr<ParticleMaterial> material);
    // Lists the system and hands its emitters to their materials' renderers; it neither starts nor
    // stops them. Callers check hasParticleSystem first: a system is never added twice.
    void addParticleSystem(const std::shared_ptr<ParticleSystem>& system);
    // Resets the system's emitters (their live particles go) and unlists it.
    void removeParticleSystem(const std::shared_ptr<ParticleSystem>& system);
    bool hasParticleSystem(const std::shared_ptr<ParticleSystem>& system) const;
    void update(float dt);
    // Once per fixed step before update, so that frames can interpolate.
    void storePreviousPositions();
    void render(float alpha, const util::Matrix4& view, const util::Matrix4& projection);
    // Applies to the listed systems and to every system added later.
    void setEmissionRateScale(float scale);

    float getEmissionRateScale() const { return m_emissionRateScale; }
    const std::vector<std::shared_ptr<ParticleSystem>>& getActiveSystems() const { return m_activeSystems; }
    std::shared_ptr<ParticleMaterial> getMaterial(const std::string& name) const;
    std::shared_ptr<ParticleRenderer> getRenderer(const std::string& name) const;
    const std::shared_ptr<graphics::VertexDeclaration>& getVertexDeclaration() const { return m_vertexDeclaration; }

private:
    void createVertexDeclaration();
    void releaseVertexDeclaration();

    util::ConnectionList m_connections;
    std::map<std::string, std::shared_ptr<ParticleRenderer>> m_renderers;
    std::vector<std::shared_ptr<ParticleSystem>> m_activeSystems;
    std::map<std::string, std::shared_ptr<ParticleMaterial>> m_materials;
    graphics::RenderSystem* m_renderSystem;
    std::shared_ptr<graphics::VertexDeclaration> m_vertexDeclaration;
    float m_emissionRateScale = 1.0f;
};

} // namespace tamsic::particles
