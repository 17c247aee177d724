#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace tamsic::particles {

class ParticleEmitter;

// One particle effect: its emitters in file order. A loaded system is a template; users get clones.
class ParticleSystem {
public:
    ParticleSystem() = default;
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // A clone of every emitter (each sharing its source's affectors).
    std::shared_ptr<ParticleSystem> clone() const;
    void startEmitters();
    void stopEmitters();
    // Stops and drops the live particles.
    void resetEmitters();
    void update(float dt);
    void setEmissionRateScale(float scale);
    void storePreviousPositions();

    std::size_t getEmitterCount() const { return m_emitters.size(); }
    const std::shared_ptr<ParticleEmitter>& getEmitter(std::size_t index) const { return m_emitters.at(index); }
    const std::vector<std::shared_ptr<ParticleEmitter>>& getEmitters() const { return m_emitters; }
    void addEmitter(std::shared_ptr<ParticleEmitter> emitter);

private:
    std::vector<std::shared_ptr<ParticleEmitter>> m_emitters;
};

} // namespace tamsic::particles
