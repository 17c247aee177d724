#pragma once

#include <string>

namespace tamsic::resources {
class ResourceManager;
}

namespace tamsic::particles {

class ParticleSystemEngine;

// Reads the particle material file and gives the engine one material per entry, with its effect and
// texture from the manager's folders. The entries read before a bad one are still used.
void loadParticleMaterials(const std::string& file, resources::ResourceManager& resources, ParticleSystemEngine& engine);

} // namespace tamsic::particles
