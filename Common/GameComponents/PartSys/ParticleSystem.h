#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/PointLight.h"
#include "Common/GameComponents/PartSys/Emitter.h"

namespace partsys {

// Bit of a light's flag word set once its particle system is gone; the manager then drops the
// light when it has stopped running.
inline constexpr std::uint32_t kLightReleased = 0x10;

// A bundle of emitters with an optional point light, placed in the world by one transform.
// A prototype is read from a particle-system file and kept by the particle-system manager; a
// live system is a copy of a prototype: its emitters and light are clones, registered with the
// manager and started at once.
//
// Archive form (root "ParticleSystem"): "Emitters" (counted emitters), "TimeScale",
// "PointLight" (a light pointer under its export key, or null), "PointLightPosition".
class ParticleSystem : public common::basic_counted {
public:
    using Emitters = std::vector<EmitterPtr>;

    // An empty prototype: no emitters, no light.
    ParticleSystem();
    // A prototype read from "Particles/" + the file name (a binary archive). File-system and
    // archive errors pass to the caller.
    explicit ParticleSystem(const std::wstring& fileName);
    // A live copy: clones of the emitters and the light, registered with the manager (the
    // emitters at the end of its live list) and started at the current game time.
    ParticleSystem(const ParticleSystem& prototype);
    ParticleSystem& operator=(const ParticleSystem&) = delete;
    // Detaches the emitters and marks the light released: the manager's lists may hold them
    // a while longer.
    ~ParticleSystem() override;

    // The light follows: it stands at PointLightPosition carried by the transform.
    void SetTransform(const math::mat4x4& transform);
    const math::mat4x4& GetTransform() const { return transform_; }

    // Each emitter started unless it emits; the light started at the current game time.
    void Start();
    // Each emitter started over; the light too.
    void Restart();
    // The emitters stop emitting and the light finishes its period instead of looping.
    void Stop();
    // Some emitter alive, or else the light still running.
    bool IsAlive() const;
    void SetVisible(bool visible);

    int GetEmitterCount() const { return static_cast<int>(emitters_.size()); }
    // The index must be in 0..count - 1.
    EmitterPtr GetEmitter(int index) const { return emitters_[index]; }
    const Emitters& GetEmitters() const { return emitters_; }

    const render::DynamicPointLightPtr& GetLight() const { return light_; }
    const math::vec3& GetPointLightPosition() const { return pointLightPosition_; }
    float GetTimeScale() const { return timeScale_; }
    bool IsPrototype() const { return prototype_; }
    bool IsStopping() const { return stopping_; }
    bool IsRegistered() const { return registered_; }

    // Building a prototype in memory (tools and tests): the emitter becomes this system's.
    void AddEmitter(EmitterPtr emitter);
    // The light (or none) and its position in the system's space.
    void SetLight(render::DynamicPointLightPtr light, const math::vec3& position);
    void SetTimeScale(float timeScale) { timeScale_ = timeScale; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    void PlaceLight();

    Emitters emitters_;
    render::DynamicPointLightPtr light_;
    math::vec3 pointLightPosition_;
    float timeScale_ = 1.0f;
    math::mat4x4 transform_;
    bool prototype_ = true;
    bool stopping_ = false;
    bool registered_ = false;
};

using ParticleSystemPtr = boost::intrusive_ptr<ParticleSystem>;

// True once the system is no longer alive: its holders drop it.
bool IsParticleSystemFinished(const ParticleSystemPtr& system);

} // namespace partsys
