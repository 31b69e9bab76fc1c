// The emitter's emission: the rate schedule built from EmitFunc, the particles it makes and
// the per-frame update that runs them.
#include <algorithm>
#include <cmath>

#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/PartSys/Emitter.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

namespace partsys {

namespace {

// How many emission cycles one update runs through before it skips to the current one.
constexpr int kMaxCyclesPerUpdate = 16;

float GameNow() {
    return GameTimer::Instance().GetClock().GetGameTime();
}

// When particle number `count` of the segment is due: where the integral of its rate reaches
// the count. A constant rate that is not positive never gets there (no time, NaN).
float DueTime(const EmitSegment& segment, float count) {
    if (segment.Kind == EmitSegment::LinearRate) {
        const float root = std::sqrt(segment.Rate * segment.Rate + 2.0f * count * segment.Slope);
        return segment.Start + (root - segment.Rate) / segment.Slope;
    }
    if (!(segment.Rate > 0.0f)) return std::nanf("");
    return segment.Start + count / segment.Rate;
}

// Draws of the presentation generator.
float SignedRandom(float x) {
    return math::GetPresentationRandom().NextSignedFloat(x);
}

math::vec3 RandomVector() {
    const float x = SignedRandom(1.0f);
    const float y = SignedRandom(1.0f);
    const float z = SignedRandom(1.0f);
    return {x, y, z};
}

} // namespace

// ---- Schedule ----

void Emitter::BuildEmitSchedule() {
    const auto& keys = EmitFunc.GetNodes();
    schedule_.assign(keys.size(), EmitSegment());
    for (std::size_t i = 1; i < keys.size(); ++i) {
        EmitSegment& segment = schedule_[i - 1];
        segment.Start = keys[i - 1].x * Life;
        segment.Rate = keys[i - 1].y * EmitSpeed;
        // Two keys at one time make a segment of no length, which the cursor passes at once:
        // it gets no slope rather than a division by zero.
        const float length = keys[i].x * Life - segment.Start;
        segment.Slope = length != 0.0f ? (keys[i].y * EmitSpeed - segment.Rate) / length : 0.0f;
        if (std::fabs(segment.Slope) > math::EPSILON) {
            segment.Kind = EmitSegment::LinearRate;
        } else if (std::fabs(segment.Rate) > math::EPSILON) {
            segment.Kind = EmitSegment::ConstantRate;
        } else {
            segment.Kind = EmitSegment::NoEmission;
        }
    }
    if (!keys.empty()) schedule_.back().Start = keys.back().x * Life;
    RewindSchedule();
}

void Emitter::RewindSchedule() {
    current_ = 0;
    next_ = 1;
    nextEmissionTime_ = math::MAX_FLOAT;
}

void Emitter::ScheduleNextEmission(float time) {
    // An EmitFunc without keys has no schedule: it never emits.
    for (;;) {
        if (current_ + 1 >= schedule_.size()) {
            nextEmissionTime_ = math::MAX_FLOAT;
            return;
        }
        if (time < schedule_[next_].Start && schedule_[current_].Kind != EmitSegment::NoEmission)
            break;
        ++current_;
        ++next_;
    }
    const EmitSegment& segment = schedule_[current_];
    const float t = time - segment.Start;
    // A rate below zero owes no particles.
    countDue_ = std::max(0.0f, std::ceil((segment.Slope * t * 0.5f + segment.Rate) * t));
    SettleDueTime(DueTime(segment, countDue_), time);
}

void Emitter::ScheduleFollowingEmission() {
    const float previous = nextEmissionTime_;
    countDue_ += 1.0f;
    SettleDueTime(DueTime(schedule_[current_], countDue_),
                  std::nextafter(previous, math::MAX_FLOAT));
}

void Emitter::SettleDueTime(float due, float earliest) {
    for (;;) {
        // NaN fails both tests.
        if (due >= earliest && due < schedule_[next_].Start) {
            nextEmissionTime_ = due;
            return;
        }
        // The segment owes nothing more (its rate ran out or below zero): the next one that
        // emits owes its first particle at its start.
        ++current_;
        ++next_;
        if (current_ + 1 >= schedule_.size()) {
            nextEmissionTime_ = math::MAX_FLOAT;
            return;
        }
        const EmitSegment& segment = schedule_[current_];
        countDue_ = 0.0f;
        due = segment.Kind == EmitSegment::NoEmission ? std::nanf("") : DueTime(segment, 0.0f);
        earliest = segment.Start;
    }
}

// ---- One particle ----

void Emitter::EmitParticle() {
    EmitParticleBornAt(GameNow());
}

void Emitter::EmitParticleBornAt(float birth) {
    if (particles_.IsFull()) return;
    math::mat4x4 origin;
    float heading = 0.0f;
    if (owner_ != nullptr) {
        origin = owner_->GetTransform();
        if (PlaneType == 1) {
            const int row = origin(0, 0) == 0.0f && origin(0, 2) == 0.0f ? 2 : 0;
            heading = math::GetAngle(origin(row, 0), origin(row, 2));
        }
    }
    InitParticle(particles_.Append(), birth, origin, heading);
}

void Emitter::InitParticle(Particle& particle, float birth, const math::mat4x4& transform,
                           float heading) {
    if (TextureType == 0) {
        particle.ImageIndex = 0;
    } else if (ImageId >= 0) {
        particle.ImageIndex = ImageId + 1;
    } else {
        particle.ImageIndex = 1 + math::GetPresentationRandom().Next(4);
    }
    particle.RotationSpeed = RotateSpeed + math::RandomRange(RotateSpeedSpread);
    particle.Angle = StartAngle + math::RandomRange(StartAngleSpread) + heading;
    particle.Life = ParticleLife + math::RandomRange(ParticleLifeSpread);
    const float mass = ParticleMass + math::RandomRange(ParticleMassSpread);
    particle.Size = ParticleSize + math::RandomRange(ParticleSizeSpread);
    particle.BirthTime = birth;
    particle.DragTime = mass * inverseDeceleration_;
    particle.Drift = Gravity * (particle.DragTime * GravityInfluence);
    particle.Position = ComputeEmitPosition();
    ComputeEmitVelocity(particle, transform);
    particle.Position.TransformCoord(transform);
    if (RandomDirection && math::RandomFloat() - 0.5f < 0.0f)
        particle.RotationSpeed = -particle.RotationSpeed;
}

math::vec3 Emitter::ComputeEmitPosition() const {
    switch (Form) {
        case 0:
            return Center;
        case 1:
            return Center + Orientation * SignedRandom(Size);
        case 2:
        case 3: {
            const float a = SignedRandom(1.0f);
            const float b = SignedRandom(1.0f);
            const math::vec3 radial = math::Normalized(shapeW_ * a + shapeU_ * b);
            const float radius = Form == 2 ? Size : SignedRandom(Size);
            return Center + radial * radius;
        }
        case 4:
            return Center + math::Normalized(RandomVector()) * Size;
        case 5: {
            const math::vec3 direction = math::Normalized(RandomVector());
            return Center + direction * SignedRandom(Size);
        }
        default:
            // No shape: the particle stays where a fresh one is.
            return math::vec3();
    }
}

void Emitter::ComputeEmitVelocity(Particle& particle, const math::mat4x4& transform) const {
    const math::vec3& d = Direction;
    math::vec3 direction;
    if (Type == 0) {
        if (d.IsWithin(math::EPSILON)) {
            direction = math::vec3();
        } else if (std::fabs(EmitSpread) < 0.001f && std::fabs(EmitDeviation) < 0.001f) {
            direction = d;
        } else {
            math::RandomGenerator& random = math::GetPresentationRandom();
            const math::vec3 offset = particle.Position - Center;
            const float angle = EmitDeviation + EmitSpread *
                                                    static_cast<float>(random.Next(32767)) *
                                                    0.00003051851f;
            const float h = -math::Dot(d, offset);
            if (std::fabs(h) > 0.99f || offset.IsWithin(math::EPSILON)) {
                const float phi =
                    static_cast<float>(random.Next(32767)) * 6.2831855f * 0.00003051851f;
                direction =
                    (directionU_ * std::cos(phi) + directionW_ * std::sin(phi)) * std::sin(angle) +
                    d * std::cos(angle);
            } else {
                direction =
                    math::Normalized(offset + d * h) * std::sin(angle) + d * std::cos(angle);
            }
        }
    } else if (Type == 1) {
        math::RandomGenerator& random = math::GetPresentationRandom();
        math::vec3 v;
        v.x = static_cast<float>(random.Next(32767)) * 0.00006103702f - 1.0f;
        v.y = static_cast<float>(random.Next(32767)) * 0.00006103702f - 1.0f;
        v.z = static_cast<float>(random.Next(32767)) * 0.00006103702f - 1.0f;
        direction = math::Normalized(v);
    }
    // Any other type gives no motion of its own.
    const float speed = ParticleSpeed + math::RandomRange(ParticleSpeedSpread);
    const math::vec3 velocity = math::TransformNormal(direction * speed, transform);
    const float k = particle.DragTime;
    particle.Offset = Gravity * (GravityInfluence * k * k) - velocity * k;
}

// ---- Per frame ----

void Emitter::Update(float now) {
    particles_.RemoveExpired(now);
    particles_.SetUpdateTime(now);
    bool emissionOver = !emitting_ || detached_;
    if (!emissionOver) {
        float time = now - cycleStart_;
        if (Loop && Life > 0.0f) {
            int cyclesRun = 0;
            while (time >= Life) {
                EmitDue(Life, now);
                // After a long pause (or with a very short cycle) the cycles in between are
                // skipped rather than run one by one.
                float cycles = 1.0f;
                if (++cyclesRun >= kMaxCyclesPerUpdate)
                    cycles = std::max(1.0f, std::floor(time / Life));
                const float previousStart = cycleStart_;
                cycleStart_ += cycles * Life;
                // A cycle too short to move a late start on: emission starts over now.
                if (!(cycleStart_ > previousStart)) cycleStart_ = now;
                time = now - cycleStart_;
                RewindSchedule();
                ScheduleNextEmission(0.0f);
            }
        }
        EmitDue(time, now);
        emissionOver = !Loop && nextEmissionTime_ == math::MAX_FLOAT;
    }
    if (emissionOver && particles_.GetCount() == 0) {
        alive_ = false;
        finished_ = true;
    }
}

void Emitter::EmitDue(float time, float now) {
    while (nextEmissionTime_ <= time) {
        if (particles_.IsFull()) {
            // No room: what falls due until then is not emitted.
            ScheduleNextEmission(time);
            if (nextEmissionTime_ <= time) ScheduleFollowingEmission();
            return;
        }
        EmitParticleBornAt(now);
        ScheduleFollowingEmission();
    }
}

} // namespace partsys
