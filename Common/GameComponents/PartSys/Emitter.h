#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Math/BasicFunc.h"
#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/Texture.h"
#include "Common/GameComponents/PartSys/Particle.h"

namespace partsys {

class ParticleSystem;
class Emitter;
using EmitterPtr = boost::intrusive_ptr<Emitter>;

// One entry of an emitter's emission-rate schedule: from its start (seconds into the cycle)
// until the next entry's start the rate is Rate + Slope x t particles per second.
struct EmitSegment {
    enum Kind : std::int32_t {
        NoEmission = 0,
        LinearRate = 1,
        ConstantRate = 2,
    };

    float Start = 0.0f;
    float Rate = 0.0f;
    float Slope = 0.0f;
    std::int32_t Kind = NoEmission;

    bool operator==(const EmitSegment& o) const {
        return Start == o.Start && Rate == o.Rate && Slope == o.Slope && Kind == o.Kind;
    }
};

// One stream of particles of a particle system: the emitter record of the particle-system file
// (the public members, in file order below), what is derived from it (emission axes, inverse
// drag, the emission-rate schedule), a fixed particle storage and the flags its system and the
// manager drive.
//
// Angles: EmitSpread and EmitDeviation are radians here and degrees on file; StartAngle,
// RotateSpeed and their spreads are kept as stored. Changed record items take effect at the
// next Start (drag), UpdateAxes (shape and direction axes) and BuildEmitSchedule (EmitFunc,
// Life, EmitSpeed).
class Emitter : public common::basic_counted {
public:
    // Gravity, in world units per second squared.
    static const math::vec3 Gravity;

    // Record defaults with the name; the texture over the empty texture data.
    explicit Emitter(const std::wstring& name);
    // A clone: the record, texture (shared), axes and schedule; empty storage of capacity 0,
    // not started, the schedule's cursor at its start with nothing due.
    Emitter(const Emitter& other);
    Emitter& operator=(const Emitter&) = delete;
    ~Emitter() override;

    virtual EmitterPtr Clone() const;

    // Storage of MaxParticles (kept when the capacity is unchanged), emission from now +
    // EmitStart, the schedule from its start.
    void Start();
    // Start, unless emitting.
    void EnsureStarted();
    void StopEmitting();
    bool IsAlive() const { return alive_; }
    void SetVisible(bool visible) { visible_ = visible; }
    // Its system is gone: it emits no more, and the manager drops it once its particles died.
    // The owner is forgotten with it.
    void Detach();
    void SetOwner(ParticleSystem* owner) { owner_ = owner; }

    // Appends one particle born now, placed by the owner's transform; nothing when the
    // storage is full.
    void EmitParticle();

    // Brings the emitter to the game time: drops the particles whose life is over, emits the
    // particles the schedule has due (a new cycle each Life seconds when looping) and clears
    // the alive flag once nothing is left to emit or show.
    void Update(float now);

    void UpdateAxes();
    void BuildEmitSchedule();
    // Finds the segment holding the time (seconds into the cycle), the particles it has due
    // by then and when the next of them is due.
    void ScheduleNextEmission(float time);
    void InitParticle(Particle& particle, float birth, const math::mat4x4& transform,
                      float heading);
    math::vec3 ComputeEmitPosition() const;
    void ComputeEmitVelocity(Particle& particle, const math::mat4x4& transform) const;

    // ---- Derived state ----
    const render::TexturePtr& GetTexture() const { return texture_; }
    float GetInverseDeceleration() const { return inverseDeceleration_; }
    const math::vec3& GetShapeAxisU() const { return shapeU_; }
    const math::vec3& GetShapeAxisW() const { return shapeW_; }
    const math::vec3& GetDirectionAxisU() const { return directionU_; }
    const math::vec3& GetDirectionAxisW() const { return directionW_; }
    const std::vector<EmitSegment>& GetSchedule() const { return schedule_; }
    // Index of the current segment in the schedule.
    std::size_t GetCurrentSegment() const { return current_; }
    float GetNextEmissionTime() const { return nextEmissionTime_; }
    float GetCountDue() const { return countDue_; }
    float GetStartTime() const { return startTime_; }
    float GetCycleStart() const { return cycleStart_; }
    const ParticleArray& GetParticles() const { return particles_; }
    ParticleSystem* GetOwner() const { return owner_; }
    bool IsEmitting() const { return emitting_; }
    bool IsVisible() const { return visible_; }
    bool IsDetached() const { return detached_; }
    bool IsFinished() const { return finished_; }

    // ---- The record, in file order ----
    std::wstring Name;
    std::int32_t Type = 0;
    std::int32_t Form = 0;
    std::wstring TextureName;
    std::int32_t Technique = 0;
    float Size = 1.0f;
    math::vec3 Center;
    math::vec3 Orientation{0.0f, 1.0f, 0.0f};
    math::vec3 Direction{0.0f, 1.0f, 0.0f};
    std::int32_t MaxParticles = 1024;
    float Life = 1.0f;
    float EmitStart = 0.0f;
    bool Loop = true;
    float EmitSpeed = 5.0f;
    float EmitSpread = 0.0f;
    float EmitDeviation = 0.0f;
    float ParticleLife = 1.0f;
    float ParticleSpeed = 1.0f;
    float ParticleMass = 1.0f;
    float ParticleSize = 1.0f;
    math::LinearFunc<float> SizeFunc;
    math::LinearFunc<math::color4> ColorFunc;
    math::LinearFunc<float> EmitFunc;
    float GravityInfluence = 0.0f;
    float Deceleration = 1.0f;
    float StartAngle = 0.0f;
    float StartAngleSpread = 0.0f;
    float RotateSpeed = 0.0f;
    float RotateSpeedSpread = 0.0f;
    bool RandomDirection = true;
    float ParticleSpeedSpread = 0.0f;
    float ParticleSizeSpread = 0.0f;
    float ParticleLifeSpread = 0.0f;
    float ParticleMassSpread = 0.0f;
    std::int32_t TextureType = 0;
    std::int32_t ImageId = 0;
    std::int32_t PlaneType = 0;
    bool FixedImage = true;
    math::LinearFunc<float> ImageFunc;
    float WindInfluence = 0.0f;

private:
    friend class boost::serialization::access;
    // Archives make emitters through pointers, named "Emitter" before the record is read.
    Emitter();

    // Deceleration at or above math::EPSILON, and its inverse.
    void ClampDeceleration();
    // The schedule's cursor back at its start, nothing due.
    void RewindSchedule();
    // After the particle due at the next emission time: when the one after it is due.
    void ScheduleFollowingEmission();
    // Takes the due time when it lies in the current segment and not before the earliest;
    // otherwise the segment owes nothing more and the next one that emits is searched.
    void SettleDueTime(float due, float earliest);
    // Emits what is due up to the time (seconds into the cycle), born now.
    void EmitDue(float time, float now);
    void EmitParticleBornAt(float birth);

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    ParticleArray particles_;
    render::TexturePtr texture_;
    float inverseDeceleration_ = 1.0f;
    float cycleStart_ = 0.0f;
    float startTime_ = 0.0f;
    ParticleSystem* owner_ = nullptr;
    bool emitting_ = true;
    bool visible_ = true;
    bool alive_ = true;
    bool detached_ = false;
    bool finished_ = false;
    math::vec3 shapeU_{1.0f, 0.0f, 0.0f};
    math::vec3 shapeW_{0.0f, 0.0f, 1.0f};
    math::vec3 directionU_{1.0f, 0.0f, 0.0f};
    math::vec3 directionW_{0.0f, 0.0f, 1.0f};
    std::vector<EmitSegment> schedule_;
    std::size_t current_ = 0;
    std::size_t next_ = 1;
    float nextEmissionTime_;
    float countDue_ = 0.0f;
};

} // namespace partsys
