/*
 * Simulates a pool of particles in fixed steps. Each update moves the cycle of emitting and
 * pausing on, spawns the particles that are due, lets the affectors add forces, integrates and
 * finally compacts the pool. The first m_liveCount slots are the live ones, and spawning,
 * integration, removal and reading all rely on that. Positions and velocities are in world space,
 * so moving the emitter does not drag along particles already in flight. storePreviousPositions
 * has to run before update for drawing to blend between two steps.
 */
#include "engine/particles/ParticleEmitter.h"

#include "engine/core/MathUtil.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleAffector.h"

#include <utility>
#include <boost/lexical_cast.hpp>
#include <cmath>
#include <numbers>

namespace tamsic::particles {

using util::Vector3;

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453292f;
constexpr float HALF_PI = std::numbers::pi_v<float> / 2.0f;

float randomLerp(float a, float b) { return util::lerp(a, b, std::fabs(util::randomSigned())); }

// A rate of 20 at scale 2 gives 0.025 seconds; a product of zero gives infinity, which the loop in
// emit never reaches.
float intervalOf(float scale, float rate) { return 1.0f / (scale * rate); }

} // namespace

float getFloatParameter(float defaultValue, const std::string& name, const ParticleParameters& parameters)
{
    const auto found = parameters.find(name);
    float value = 0.0f;
    // The whole text must convert, so 1.5x yields the default; nan and inf do convert, hence the
    // finite check.
    if (found == parameters.end() || !boost::conversion::try_lexical_convert(found->second, value) ||
        !std::isfinite(value))
        return defaultValue;
    return value;
}

ParticleEmitter::ParticleEmitter(const EmitterSettings& settings)
    : m_settings(settings),
      m_emissionInterval(intervalOf(1.0f, settings.emissionRate)),
      m_particles(static_cast<std::size_t>(std::max(settings.maxNumParticles, 0)))
{
    util::normalizeVec3(m_settings.direction);
    m_tiltAxis = util::perpendicular(m_settings.direction);
    m_coneAngle = m_settings.angle * DEGREES_TO_RADIANS;
    m_currentDuration = randomLerp(m_settings.minDuration, m_settings.maxDuration);
}

// Rewinds to the beginning of an emitting phase but keeps the duration already drawn, the live
// particles and the owed emission time.
void ParticleEmitter::start()
{
    m_active = true;
    m_durationTimer = 0.0f;
    m_delayTimer = 0.0f;
    m_currentRepeatDelay = 0.0f;
    m_inDelay = false;
}

void ParticleEmitter::stop()
{
    // start clears the timers but also activates, so m_active has to be cleared after it.
    start();
    m_active = false;
}

void ParticleEmitter::reset()
{
    stop();
    m_liveCount = 0;
}

void ParticleEmitter::setEmissionRateScale(float scale)
{
    m_emissionRateScale = scale;
    // Computed from the settings' rate, so repeated calls replace the scale instead of compounding
    // it.
    m_emissionInterval = intervalOf(scale, m_settings.emissionRate);
}

void ParticleEmitter::setOrientation(const util::Quaternion& orientation)
{
    m_worldOrientation = orientation;
    const Vector3 up = util::rotateVector(orientation, {0.0f, 1.0f, 0.0f});
    // Angle of the up axis in the x-y plane: up (0, 1, 0) gives 0, up (1, 0, 0) gives pi - pi/2 =
    // pi/2. The renderer subtracts it from the particle rotation.
    m_yaw = std::atan2(up.y, -up.x) - HALF_PI;
}

void ParticleEmitter::storePreviousPositions()
{
    for (Particle& particle : std::span(m_particles).first(static_cast<std::size_t>(m_liveCount)))
        particle.previousPosition = particle.position;
}

void ParticleEmitter::addAffector(std::shared_ptr<ParticleAffector> affector)
{
    m_affectors.push_back(std::move(affector));
}

std::int32_t ParticleEmitter::allocateParticle()
{
    if (static_cast<std::size_t>(m_liveCount) == m_particles.size())
        return -1;
    return m_liveCount++;
}

std::span<const Particle> ParticleEmitter::getLiveParticles() const
{
    return std::span(m_particles).first(static_cast<std::size_t>(m_liveCount));
}

void ParticleEmitter::update(float dt)
{
    advancePhase(dt);
    emit(dt);
    if (m_liveCount > 0)
        integrate(dt);
    removeDead();
}

void ParticleEmitter::advancePhase(float dt)
{
    if (!m_inDelay) {
        m_durationTimer += dt;
        // Overshoot is dropped: with a duration of 1 and steps of 0.4 the phase ends at 1.2, and
        // the pause counts from 0 in the next step. Even a zero delay costs one step without
        // emission.
        if (m_currentDuration <= m_durationTimer) {
            m_inDelay = true;
            m_currentRepeatDelay = randomLerp(m_settings.minRepeatDelay, m_settings.maxRepeatDelay);
            m_delayTimer = 0.0f;
        }
        return;
    }
    m_delayTimer += dt;
    if (m_currentRepeatDelay <= m_delayTimer) {
        m_inDelay = false;
        m_currentDuration = randomLerp(m_settings.minDuration, m_settings.maxDuration);
        m_durationTimer = 0.0f;
    }
}

void ParticleEmitter::emit(float dt)
{
    if (!canEmit())
        return;
    m_accumulator += dt;
    // With an interval of 0.25, 0.1 left over and a step of 0.5, two particles appear and 0.1 is
    // carried on.
    while (m_emissionInterval <= m_accumulator) {
        const std::int32_t slot = allocateParticle();
        if (slot < 0)
            return; // the time stays owed: freed slots are filled in a burst
        const Vector3 offset = shapeOffset();
        // Scale is applied after rotation, so it stretches along the world axes.
        const Vector3 worldPosition =
            m_worldPosition + util::multiplyComponents(util::rotateVector(m_worldOrientation, offset), m_worldScale);
        Vector3 direction = util::rotateVector(m_worldOrientation, randomDirection());
        util::normalizeVec3(direction);
        initParticle(m_particles[static_cast<std::size_t>(slot)], worldPosition, direction);
        m_accumulator -= m_emissionInterval;
    }
}

Vector3 ParticleEmitter::randomDirection() const
{
    const float theta = util::randomSigned() * m_coneAngle;
    return util::rotateVector(util::quaternionFromAxisAngle(m_tiltAxis, theta), m_settings.direction);
}

void ParticleEmitter::initParticle(Particle& particle, const Vector3& worldPosition, const Vector3& direction)
{
    particle.position = worldPosition;
    particle.previousPosition = worldPosition;
    particle.velocity = direction * randomLerp(m_settings.particleMinVelocity, m_settings.particleMaxVelocity);
    particle.acceleration = {};
    particle.age = 0.0f;
    particle.timeToLive = randomLerp(m_settings.particleMinTimeToLive, m_settings.particleMaxTimeToLive);
    particle.size = randomLerp(m_settings.particleMinSize, m_settings.particleMaxSize);
    particle.mass = randomLerp(m_settings.particleMinMass, m_settings.particleMaxMass);
    particle.rotation = randomLerp(m_settings.particleMinRotation, m_settings.particleMaxRotation);
    util::Color& low = m_settings.particleMinStartColor;
    util::Color& high = m_settings.particleMaxStartColor;
    // The bounds are swapped by reference in the emitter's own settings, so a reversed pair is put
    // in order once, channel by channel: red 0.8 and 0.2 become 0.2 and 0.8.
    const auto channel = [](float& min, float& max) {
        if (max < min)
            std::swap(min, max);
        return std::fabs(util::randomFloat(min, max));
    };
    particle.color.r = channel(low.r, high.r);
    particle.color.g = channel(low.g, high.g);
    particle.color.b = channel(low.b, high.b);
    particle.color.a = channel(low.a, high.a);
}

void ParticleEmitter::integrate(float dt)
{
    const std::span<Particle> live = std::span(m_particles).first(static_cast<std::size_t>(m_liveCount));
    for (const std::shared_ptr<ParticleAffector>& affector : m_affectors)
        affector->apply(*this, live, dt);
    for (Particle& particle : live) {
        // Forces are in emitter space and turned to world space here; clearing them afterwards
        // lets the next step start from zero.
        particle.acceleration = util::rotateVector(m_worldOrientation, particle.force) / particle.mass;
        particle.force = {};
        // Velocity comes first and position uses the new value: from rest, acceleration 2 and dt
        // 0.5 give velocity 1 and a move of 0.5.
        particle.velocity += particle.acceleration * dt;
        particle.position += particle.velocity * dt;
        particle.age += dt;
        if (m_settings.particlesOriented) {
            Vector3 heading = particle.velocity;
            util::normalizeVec3(heading);
            particle.rotation = HALF_PI - std::atan2(heading.y, heading.x);
        }
    }
}

void ParticleEmitter::removeDead()
{
    // Survivors move to the front in their order; the pool itself never changes size.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(m_liveCount); ++i) {
        if (m_particles[i].timeToLive <= m_particles[i].age)
            continue;
        if (kept != i)
            m_particles[kept] = m_particles[i];
        ++kept;
    }
    m_liveCount = static_cast<std::int32_t>(kept);
}

} // namespace tamsic::particles
