#pragma once
#include <cstdint>
#include <memory>

#include "Common/BaseComponents/Math/Vector.h"

namespace partsys {

// One particle: where and when it was born and the terms of its motion under gravity and drag.
// Its path is position + Drift x t - Offset x (1 - e^(-t / DragTime)), t its age: Drift is the
// terminal velocity and Offset = DragTime x (Drift - initial velocity).
struct Particle {
    math::vec3 Position;
    float Size = 0.0f;
    // Game time in seconds.
    float BirthTime = 0.0f;
    // Seconds.
    float Life = 0.0f;
    float Angle = 0.0f;
    float RotationSpeed = 0.0f;
    // Mass / deceleration: the drag time constant k.
    float DragTime = 1.0f;
    math::vec3 Drift;
    math::vec3 Offset;
    // 0 for a single-image texture, else the image number plus one.
    std::int32_t ImageIndex = 0;

    // The world position at that age (seconds after birth).
    math::vec3 PositionAt(float age) const;
};

// An emitter's fixed storage: live particles in order of birth, from the first slot up to the
// cursor. Emitting never allocates; only Reset to another capacity does.
class ParticleArray {
public:
    ParticleArray() = default;
    ParticleArray(const ParticleArray&) = delete;
    ParticleArray& operator=(const ParticleArray&) = delete;

    // A capacity other than the current one makes a new storage of fresh particles (none for a
    // capacity of 0 or less); the same capacity keeps the particles stored. Either way the
    // update time goes back to 0.
    void Reset(std::int32_t capacity);

    std::int32_t GetCapacity() const { return capacity_; }
    std::int32_t GetCount() const { return count_; }
    bool IsFull() const { return count_ >= capacity_; }

    // The slot at the cursor, which moves on by one. Only when not full.
    Particle& Append() { return particles_[count_++]; }

    const Particle* begin() const { return particles_.get(); }
    const Particle* end() const { return particles_.get() + count_; }
    const Particle& operator[](std::int32_t index) const { return particles_[index]; }

    // Drops the particles whose life is over at the time, keeping the others in order.
    void RemoveExpired(float now);

    // The game time the storage was last brought to (0 after Reset).
    float GetUpdateTime() const { return updateTime_; }
    void SetUpdateTime(float time) { updateTime_ = time; }

private:
    std::unique_ptr<Particle[]> particles_;
    std::int32_t count_ = 0;
    std::int32_t capacity_ = 0;
    float updateTime_ = 0.0f;
};

} // namespace partsys
