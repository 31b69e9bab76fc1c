/*
 * Runs a bundle of emitters and an optional light as one unit, and reads and writes it as an
 * archive. A prototype is filled by load, or by AddEmitter and SetLight; copying it clones the
 * parts, lists them with the manager and starts them. The manager then updates those parts through
 * its own pointers, while this object steers them by starting, stopping, showing and placing.
 * Destruction cuts the parts loose instead of ending them, so particles can outlive their system.
 */
#include "Common/GameComponents/PartSys/ParticleSystem.h"

#include <cstdint>
#include <utility>

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"
#include "Common/GameComponents/PartSys/ParticleSystemFile.h"

namespace partsys {

namespace {

// The bits of the light's flag word a particle system drives.
constexpr std::uint32_t kLightActive = render::PointLight::Running;
constexpr std::uint32_t kLightVisible = 0x4;
// While set, a looping light starts its period over (render::PointLight::Started).
constexpr std::uint32_t kLightKeepLooping = render::PointLight::Started;

float SystemNow() {
    return GameTimer::Instance().GetClock().GetGameTime();
}

} // namespace

ParticleSystem::ParticleSystem() = default;

ParticleSystem::ParticleSystem(const std::wstring& fileName) {
    LoadParticleSystemFile(*this, fileName);
}

// Only the light's position, the time scale and the transform are copied as values. The stopping
// and registered flags take their defaults, so the copy of a stopping system is not itself
// stopping.
ParticleSystem::ParticleSystem(const ParticleSystem& prototype)
    : common::basic_counted(prototype), pointLightPosition_(prototype.pointLightPosition_),
      timeScale_(prototype.timeScale_), transform_(prototype.transform_), prototype_(false) {
    emitters_.reserve(prototype.emitters_.size());
    for (const EmitterPtr& emitter : prototype.emitters_) {
        emitters_.push_back(emitter->Clone());
        // The clone must answer to this copy, not to the prototype it came from.
        emitters_.back()->SetOwner(this);
    }
    if (prototype.light_ != nullptr) {
        light_ = prototype.light_->Clone();
        PlaceLight();
    }
    if (!registered_) {
        PartSysManager& manager = PartSysManager::Instance();
        // The manager's list and this system now share the same emitters, which is why the
        // destructor has to detach them.
        for (const EmitterPtr& emitter : emitters_)
            manager.AddLiveEmitter(emitter);
        if (light_ != nullptr) manager.AddLight(light_);
        registered_ = true;
    }
    for (const EmitterPtr& emitter : emitters_)
        emitter->Start();
    if (light_ != nullptr) light_->Start(SystemNow());
}

ParticleSystem::~ParticleSystem() {
    for (const EmitterPtr& emitter : emitters_)
        emitter->Detach();
    // This bit alone does not put the light out; the manager's Update drops it once it has also
    // stopped running.
    if (light_ != nullptr) light_->Flags |= kLightReleased;
}

void ParticleSystem::SetTransform(const math::mat4x4& transform) {
    transform_ = transform;
    PlaceLight();
}

void ParticleSystem::PlaceLight() {
    // Computed afresh from the stored local position, so repeated calls do not add up. With a
    // transform that only moves by 10 along X, a light at (0, 2, 0) stands at (10, 2, 0).
    if (light_ != nullptr) light_->Position = math::TransformCoord(pointLightPosition_, transform_);
}

void ParticleSystem::Start() {
    for (const EmitterPtr& emitter : emitters_)
        emitter->EnsureStarted();
    if (light_ != nullptr) light_->Start(SystemNow());
}

void ParticleSystem::Restart() {
    for (const EmitterPtr& emitter : emitters_)
        emitter->Start();
    if (light_ != nullptr) light_->Start(SystemNow());
}

void ParticleSystem::Stop() {
    for (const EmitterPtr& emitter : emitters_)
        emitter->StopEmitting();
    // The running bit is left alone, so IsAlive stays true until the light has finished its
    // period.
    if (light_ != nullptr) light_->Flags &= ~kLightKeepLooping;
    stopping_ = true;
}

bool ParticleSystem::IsAlive() const {
    for (const EmitterPtr& emitter : emitters_) {
        if (emitter->IsAlive()) return true;
    }
    // A system with neither emitters nor a light is therefore not alive, and counts as finished at
    // once.
    return light_ != nullptr && (light_->Flags & kLightActive) != 0;
}

void ParticleSystem::SetVisible(bool visible) {
    for (const EmitterPtr& emitter : emitters_)
        emitter->SetVisible(visible);
    if (light_ == nullptr) return;
    if (visible) {
        light_->Flags |= kLightVisible;
    } else {
        light_->Flags &= ~kLightVisible;
    }
}

void ParticleSystem::AddEmitter(EmitterPtr emitter) {
    // The owner is set first because the pointer is empty after the move.
    emitter->SetOwner(this);
    emitters_.push_back(std::move(emitter));
}

void ParticleSystem::SetLight(render::DynamicPointLightPtr light, const math::vec3& position) {
    light_ = std::move(light);
    pointLightPosition_ = position;
    PlaceLight();
}

template <class Archive>
void ParticleSystem::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    // The order of these four values is part of the format: load reads them back in the same
    // sequence.
    ar << make_nvp("Emitters", emitters_);
    ar << make_nvp("TimeScale", timeScale_);
    // Written through the base class pointer, the type load reads it back as; a system without a
    // light writes null.
    render::PointLight* const light = light_.get();
    ar << make_nvp("PointLight", light);
    ar << make_nvp("PointLightPosition", pointLightPosition_);
}

template <class Archive>
void ParticleSystem::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // Read aside: a collection that fails part way holds empty places.
    Emitters emitters;
    ar >> make_nvp("Emitters", emitters);
    for (const EmitterPtr& emitter : emitters) {
        if (emitter == nullptr) throw ParticleSystemFileError(L"an emitter is missing");
    }
    // The member is replaced only when every emitter has been read and found present, so a failure
    // above leaves the old ones untouched.
    emitters_ = std::move(emitters);
    for (const EmitterPtr& emitter : emitters_)
        emitter->SetOwner(this);
    ar >> make_nvp("TimeScale", timeScale_);
    // Starts as null so that the handler below can adopt it even when the library failed before
    // making an object.
    render::PointLight* loaded = nullptr;
    try {
        ar >> make_nvp("PointLight", loaded);
    } catch (...) {
        // An object the library made before it failed goes with the error.
        const render::PointLightPtr adopted(loaded);
        throw;
    }
    // Owned from here on, so an error in the next read or a failed cast still releases the light.
    const render::PointLightPtr light(loaded);
    ar >> make_nvp("PointLightPosition", pointLightPosition_);
    if (light == nullptr) return;
    // Copying, starting and the alive test need an animated light's operations.
    light_ = dynamic_cast<render::DynamicPointLight*>(light.get());
    if (light_ == nullptr)
        throw ParticleSystemFileError(
            L"its light is a plain point light, where a dynamic point light is needed");
    // Has to come after the position is read, since the light's place is derived from it.
    PlaceLight();
}

template <class Archive>
void ParticleSystem::serialize(Archive& ar, const unsigned int version) {
    // Sends a saving archive to save and a loading one to load.
    boost::serialization::split_member(ar, *this, version);
}

bool IsParticleSystemFinished(const ParticleSystemPtr& system) {
    return !system->IsAlive();
}

} // namespace partsys

// The template bodies above are visible only in this source file, so they have to be instantiated
// here.
HV3_INSTANTIATE_SERIALIZE(partsys::ParticleSystem)
