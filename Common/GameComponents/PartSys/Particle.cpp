/*
 * Evaluates a particle's path directly from its birth terms and keeps an emitter's live particles
 * packed at the front of their storage.
 */
#include "Common/GameComponents/PartSys/Particle.h"

#include <cmath>

namespace partsys {

math::vec3 Particle::PositionAt(float age) const {
    return Position + Drift * age - Offset * (1.0f - std::exp(-age / DragTime));
}

void ParticleArray::Reset(std::int32_t capacity) {
    if (capacity != capacity_) {
        particles_.reset();
        count_ = 0;
        capacity_ = capacity > 0 ? capacity : 0;
        if (capacity_ > 0) particles_.reset(new Particle[capacity_]);
    }
    updateTime_ = 0.0f;
}

void ParticleArray::RemoveExpired(float now) {
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < count_; ++i) {
        const Particle& particle = particles_[i];
        // The end is inclusive: born at 2 with a life of 3, a particle goes at exactly 5.
        if (now - particle.BirthTime >= particle.Life) continue;
        // Survivors slide down over the gaps, which keeps them in birth order without allocating.
        if (kept != i) particles_[kept] = particle;
        ++kept;
    }
    count_ = kept;
}

} // namespace partsys
