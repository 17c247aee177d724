/*
 * Keeps materials and renderers in two maps under the same names and hands each emitter of an
 * added system to the renderer that its material name selects. Systems are advanced through the
 * active list but drawn through the renderers, so an emitter whose material is unknown is still
 * updated though no renderer here receives it. A material therefore has to be added before the
 * systems that use it. The vertex declaration follows the device through two signals, and render
 * draws nothing while there is none.
 */
#include "engine/particles/ParticleSystemEngine.h"

#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/graphics/RenderStates.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/particles/ParticleEmitter.h"
#include "engine/particles/ParticleMaterial.h"
#include "engine/particles/ParticleRenderer.h"
#include "engine/particles/ParticleSystem.h"

#include <algorithm>

namespace tamsic::particles {

using util::LogLevel;

ParticleSystemEngine::ParticleSystemEngine(graphics::RenderSystem& renderSystem) : m_renderSystem(&renderSystem)
{
    // Called directly because the device may exist already, in which case its deviceCreated signal
    // has passed. With no device the declaration may stay null until that signal comes.
    createVertexDeclaration();
    // Without its declaration no particle could ever be drawn on this device.
    if (!m_vertexDeclaration && renderSystem.getDevice() != nullptr)
        throw util::Exception("Could not create the particle vertex declaration");
    m_connections.push_back(renderSystem.deviceCreated.connect(this, &ParticleSystemEngine::createVertexDeclaration));
    m_connections.push_back(
        renderSystem.deviceDestroyed.connect(this, &ParticleSystemEngine::releaseVertexDeclaration));
}

ParticleSystemEngine::~ParticleSystemEngine()
{
    releaseVertexDeclaration();
    m_materials.clear();
    m_activeSystems.clear();
    m_renderers.clear();
    m_connections.clear();
}

// Replaces the declaration held before, so it can run again for each new device. The elements have
// to keep the order and sizes of ParticleVertex: 3 + 4 + 2 + 2 floats are 11 * 4 = 44 bytes.
void ParticleSystemEngine::createVertexDeclaration()
{
    // Position, colour, quad corner, then angle and half size: 44 bytes.
    m_vertexDeclaration = m_renderSystem->createVertexDeclaration({{0, 0}, {4, 0}, {3, 0}, {3, 1}});
}

void ParticleSystemEngine::releaseVertexDeclaration() { m_vertexDeclaration.reset(); }

void ParticleSystemEngine::addMaterial(std::shared_ptr<ParticleMaterial> material)
{
    const std::string name = material->getName();
    if (m_materials.count(name) != 0) {
        util::log(LogLevel::Warning, "Unable to add particle material, particle material: ", name, " already exists!");
        return;
    }
    // Both maps gain the name in the same call, so a material that addParticleSystem finds has its
    // renderer too.
    m_materials.emplace(name, material);
    if (m_renderers.count(name) == 0)
        m_renderers.emplace(name, std::make_shared<ParticleRenderer>(*m_renderSystem, material, material->getCapacity()));
}

void ParticleSystemEngine::addParticleSystem(const std::shared_ptr<ParticleSystem>& system)
{
    // setEmissionRateScale reaches just the listed systems, so a newcomer needs the stored scale
    // here. Without this, a system added after a change to 0.5 would not be scaled like the
    // others.
    system->setEmissionRateScale(m_emissionRateScale);
    m_activeSystems.push_back(system);
    for (const std::shared_ptr<ParticleEmitter>& emitter : system->getEmitters()) {
        const std::string& name = emitter->getMaterialName();
        if (m_materials.count(name) == 0) {
            util::log(LogLevel::Warning, "Unable to add particle system emitter, no particle material with name: ", name,
                      " exists!");
            // Skips this emitter alone: the system stays listed and its other emitters still go to
            // their renderers.
            continue;
        }
        const auto renderer = m_renderers.find(name);
        if (renderer != m_renderers.end())
            renderer->second->addEmitter(emitter);
    }
}

void ParticleSystemEngine::removeParticleSystem(const std::shared_ptr<ParticleSystem>& system)
{
    for (const std::shared_ptr<ParticleEmitter>& emitter : system->getEmitters()) {
        // The renderer is looked up again by material name, so an emitter must keep that name
        // while its system is listed. Otherwise it would stay behind in the renderer that took it.
        const auto renderer = m_renderers.find(emitter->getMaterialName());
        if (renderer == m_renderers.end())
            continue;
        emitter->reset();
        renderer->second->removeEmitter(emitter);
    }
    std::erase(m_activeSystems, system);
}

bool ParticleSystemEngine::hasParticleSystem(const std::shared_ptr<ParticleSystem>& system) const
{
    return std::find(m_activeSystems.begin(), m_activeSystems.end(), system) != m_activeSystems.end();
}

void ParticleSystemEngine::update(float dt)
{
    // The list must not change during this loop: adding or removing a system from inside an update
    // would invalidate the loop's iterators.
    for (const auto& system : m_activeSystems)
        system->update(dt);
}

void ParticleSystemEngine::storePreviousPositions()
{
    for (const auto& system : m_activeSystems)
        system->storePreviousPositions();
}

void ParticleSystemEngine::render(float alpha, const util::Matrix4& view, const util::Matrix4& projection)
{
    graphics::RenderStates* const states = m_renderSystem->getRenderStates();
    if (states == nullptr || !m_vertexDeclaration)
        return;
    // Set once ahead of the loop, as all the renderers draw with the same vertex layout.
    states->setVertexDeclaration(*m_vertexDeclaration);
    for (const auto& [name, renderer] : m_renderers)
        renderer->render(alpha, view, projection);
    states->setDefaults();
}

void ParticleSystemEngine::setEmissionRateScale(float scale)
{
    m_emissionRateScale = scale;
    for (const auto& system : m_activeSystems)
        system->setEmissionRateScale(scale);
}

std::shared_ptr<ParticleMaterial> ParticleSystemEngine::getMaterial(const std::string& name) const
{
    const auto found = m_materials.find(name);
    return found == m_materials.end() ? nullptr : found->second;
}

std::shared_ptr<ParticleRenderer> ParticleSystemEngine::getRenderer(const std::string& name) const
{
    const auto found = m_renderers.find(name);
    return found == m_renderers.end() ? nullptr : found->second;
}

} // namespace tamsic::particles
