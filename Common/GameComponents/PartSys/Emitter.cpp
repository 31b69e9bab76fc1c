/*
 * Holds an emitter's settings, starts and stops its emission, and reads or writes it through an
 * archive. Besides the stored settings it keeps values derived from them: the axes, the emission
 * schedule, the inverse deceleration and the texture. Loading rebuilds the axes, schedule and
 * texture, while the inverse deceleration is refreshed on construction and at each Start. Start
 * also resets the particles and the clock values, so it has to come after the settings are in
 * place.
 */
#include "Common/GameComponents/PartSys/Emitter.h"

#include <algorithm>

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/PartSys/ParticleSystemFile.h"

namespace partsys {

namespace {

// EmitSpread and EmitDeviation are degrees on file.
constexpr float kDegreesPerRadian = 57.295776f;
constexpr float kRadiansPerDegree = 0.017453292f;

const math::color4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);

float Now() {
    return GameTimer::Instance().GetClock().GetGameTime();
}

} // namespace

const math::vec3 Emitter::Gravity(0.0f, -9.81f, 0.0f);

Emitter::Emitter() : Emitter(L"Emitter") {}

// No emission is scheduled yet: the next emission time stays at MAX_FLOAT until Start sets the
// schedule going.
Emitter::Emitter(const std::wstring& name)
    : Name(name), SizeFunc(1.0f, 1.0f), ColorFunc(kWhite, kWhite), EmitFunc(1.0f, 1.0f),
      texture_(new render::Texture()), nextEmissionTime_(math::MAX_FLOAT) {
    BuildEmitSchedule();
    ClampDeceleration();
}

// The members are listed by hand, so a new setting must be added here or copies will silently lack
// it. The axes and the schedule are copied ready-made, and the texture and owner pointers are
// taken over as they are. Particles, start times and the running flags are left out: a copy does
// not continue the original's run.
Emitter::Emitter(const Emitter& other)
    : common::basic_counted(other), Name(other.Name), Type(other.Type), Form(other.Form),
      TextureName(other.TextureName), Technique(other.Technique), Size(other.Size),
      Center(other.Center), Orientation(other.Orientation), Direction(other.Direction),
      MaxParticles(other.MaxParticles), Life(other.Life), EmitStart(other.EmitStart),
      Loop(other.Loop), EmitSpeed(other.EmitSpeed), EmitSpread(other.EmitSpread),
      EmitDeviation(other.EmitDeviation), ParticleLife(other.ParticleLife),
      ParticleSpeed(other.ParticleSpeed), ParticleMass(other.ParticleMass),
      ParticleSize(other.ParticleSize), SizeFunc(other.SizeFunc), ColorFunc(other.ColorFunc),
      EmitFunc(other.EmitFunc), GravityInfluence(other.GravityInfluence),
      Deceleration(other.Deceleration), StartAngle(other.StartAngle),
      StartAngleSpread(other.StartAngleSpread), RotateSpeed(other.RotateSpeed),
      RotateSpeedSpread(other.RotateSpeedSpread), RandomDirection(other.RandomDirection),
      ParticleSpeedSpread(other.ParticleSpeedSpread), ParticleSizeSpread(other.ParticleSizeSpread),
      ParticleLifeSpread(other.ParticleLifeSpread), ParticleMassSpread(other.ParticleMassSpread),
      TextureType(other.TextureType), ImageId(other.ImageId), PlaneType(other.PlaneType),
      FixedImage(other.FixedImage), ImageFunc(other.ImageFunc), WindInfluence(other.WindInfluence),
      texture_(other.texture_), owner_(other.owner_), shapeU_(other.shapeU_),
      shapeW_(other.shapeW_), directionU_(other.directionU_), directionW_(other.directionW_),
      schedule_(other.schedule_), nextEmissionTime_(math::MAX_FLOAT) {
    // The inverse is not in the list above, so it is derived again here.
    ClampDeceleration();
}

Emitter::~Emitter() = default;

EmitterPtr Emitter::Clone() const {
    return EmitterPtr(new Emitter(*this));
}

void Emitter::Start() {
    finished_ = false;
    alive_ = true;
    // Both times include the delay: started at game time 100 with EmitStart 2, the emitter counts
    // from 102.
    startTime_ = cycleStart_ = Now() + EmitStart;
    emitting_ = true;
    particles_.Reset(MaxParticles);
    // Loading assigns Deceleration without clamping it, so the limit and the inverse are brought
    // up to date before particles are emitted.
    ClampDeceleration();
    // The schedule is rewound before the first emission is taken from it; otherwise a restart
    // would go on from where the last run had got to.
    RewindSchedule();
    ScheduleNextEmission(0.0f);
}

// Does nothing while emitting. After StopEmitting the flag is clear, so this is a full restart
// that also resets the particles.
void Emitter::EnsureStarted() {
    if (!emitting_) Start();
}

// Clears only the flag; the particles already emitted and the alive state are left alone.
void Emitter::StopEmitting() {
    emitting_ = false;
}

void Emitter::Detach() {
    detached_ = true;
    // The system that owned it is being destroyed: nothing may reach it through here.
    owner_ = nullptr;
}

// Keeps the two fields in step and the division away from zero: 4 gives an inverse of 0.25, while
// zero or a negative value is first raised to EPSILON. Code that assigns Deceleration has to call
// this before the inverse is used.
void Emitter::ClampDeceleration() {
    Deceleration = std::max(Deceleration, math::EPSILON);
    inverseDeceleration_ = 1.0f / Deceleration;
}

// Takes rows 0 and 2 of the rotation from +Y to each vector, which are perpendicular unit vectors;
// an identity rotation gives (1, 0, 0) and (0, 0, 1). They do not follow later changes of
// Orientation or Direction, so this must be called again after one.
void Emitter::UpdateAxes() {
    math::mat4x4 rotation;
    rotation.RotationBetween(math::vec3::UNIT_Y, Orientation);
    shapeU_ = math::vec3(rotation(0, 0), rotation(0, 1), rotation(0, 2));
    shapeW_ = math::vec3(rotation(2, 0), rotation(2, 1), rotation(2, 2));
    rotation.RotationBetween(math::vec3::UNIT_Y, Direction);
    directionU_ = math::vec3(rotation(0, 0), rotation(0, 1), rotation(0, 2));
    directionW_ = math::vec3(rotation(2, 0), rotation(2, 1), rotation(2, 2));
}

template <class Archive>
void Emitter::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    constexpr bool loading = Archive::is_loading::value;
    // The archive sees these locals instead of the members. Saving writes the converted degrees;
    // loading overwrites them and converts back below, so 90 on file becomes about 1.5708 in
    // memory.
    float spread = EmitSpread * kDegreesPerRadian;
    float deviation = EmitDeviation * kDegreesPerRadian;

    ar& make_nvp("Name", Name);
    ar& make_nvp("Type", Type);
    ar& make_nvp("Form", Form);
    // Only the texture's name is stored; the texture object is made from it after loading.
    ar& make_nvp("Texture", TextureName);
    ar& make_nvp("Technique", Technique);
    ar& make_nvp("Size", Size);
    ar& make_nvp("Center", Center);
    ar& make_nvp("Orientation", Orientation);
    ar& make_nvp("Direction", Direction);
    ar& make_nvp("MaxParticles", MaxParticles);
    ar& make_nvp("Life", Life);
    ar& make_nvp("EmitStart", EmitStart);
    ar& make_nvp("Loop", Loop);
    ar& make_nvp("EmitSpeed", EmitSpeed);
    ar& make_nvp("EmitSpread", spread);
    ar& make_nvp("EmitDeviation", deviation);
    ar& make_nvp("ParticleLife", ParticleLife);
    ar& make_nvp("ParticleSpeed", ParticleSpeed);
    ar& make_nvp("ParticleMass", ParticleMass);
    ar& make_nvp("ParticleSize", ParticleSize);
    ar& make_nvp("SizeFunc", SizeFunc);
    ar& make_nvp("ColorFunc", ColorFunc);
    ar& make_nvp("EmitFunc", EmitFunc);
    ar& make_nvp("GravityInfluence", GravityInfluence);
    ar& make_nvp("Deceleration", Deceleration);
    ar& make_nvp("StartAngle", StartAngle);
    ar& make_nvp("StartAngleSpread", StartAngleSpread);
    ar& make_nvp("RotateSpeed", RotateSpeed);
    ar& make_nvp("RotateSpeedSpread", RotateSpeedSpread);
    ar& make_nvp("RandomDirection", RandomDirection);
    ar& make_nvp("ParticleSpeedSpread", ParticleSpeedSpread);
    ar& make_nvp("ParticleSizeSpread", ParticleSizeSpread);
    ar& make_nvp("ParticleLifeSpread", ParticleLifeSpread);
    ar& make_nvp("ParticleMassSpread", ParticleMassSpread);
    ar& make_nvp("TextureType", TextureType);
    ar& make_nvp("ImageId", ImageId);
    ar& make_nvp("PlaneType", PlaneType);
    ar& make_nvp("FixedImage", FixedImage);
    ar& make_nvp("ImageFunc", ImageFunc);
    ar& make_nvp("WindInfluence", WindInfluence);

    // These steps need the values just read, so they come after the last field. A particle count
    // equal to the limit is still accepted.
    if constexpr (loading) {
        // Every live copy allocates the storage in full.
        if (MaxParticles > kMaxEmitterParticles) {
            throw ParticleSystemFileError(
                (boost::wformat(L"emitter \"%s\" asks for %d particles, more than %d") % Name %
                 MaxParticles % kMaxEmitterParticles)
                    .str());
        }
        EmitSpread = spread * kRadiansPerDegree;
        EmitDeviation = deviation * kRadiansPerDegree;
        texture_ = new render::Texture(TextureName);
        UpdateAxes();
        BuildEmitSchedule();
    }
}

} // namespace partsys

// The template's body is in this source file, so it has to be instantiated here for use from other
// files.
HV3_INSTANTIATE_SERIALIZE(partsys::Emitter)
