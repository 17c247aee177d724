#pragma once

#include <string>

namespace tamsic {
class ResourceManager;
}

namespace tamsic::graphics {

class ParticleSystemEngine;

// Reads the particle material file and gives the engine one material per entry, with its effect and
// texture from the manager's folders. The entries read before a bad one are still used.
void loadParticleMaterials(const std::string& file, ResourceManager& resources, ParticleSystemEngine& engine);

} // namespace tamsic::graphics
