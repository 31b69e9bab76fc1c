#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/assume_abstract.hpp>

#include "Common/GameComponents/GameObjects/GameObject.h"

namespace partsys {
class ParticleSystem;
}

namespace objects {

// The state of projectiles: the placement and the velocity (per tick, not stored).
struct ShellObjectState : GameObjectState {
    math::vec3 Velocity;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class ShellObjectSaveState : public GameObjectSaveState {
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The projectile base (shells, torpedoes): launched on a parabola towards an aim point,
// dragging particle trails, detonating where its path meets something.
class ShellObject : public GameObject {
public:
    // Half the world's gravity per tick squared before a launch halves it again.
    static constexpr float kHalfGravity = -0.5f;

    // Right after the object was created at the fire transform and activated: the flight from
    // the raised start towards the target at the desc's horizontal speed along the
    // direction's x and z, on top of the launcher's velocity.
    void Launch(const GameObjectPtr& attacker, const std::wstring& explosionDesc,
                const math::vec3& direction, const math::vec3& target,
                const math::vec3& launcherVelocity);
    // The flight of one tick along the parabola from the launch, traced through the map: on a
    // hit the shell detonates there, credited to its attacker (itself when that has no
    // alliance); a flight that leaves the map or sinks below its lowest height ends without a
    // detonation. A desc speed of 0 or less keeps it still. A shell read from a file has no
    // flight (its record does not hold one): it is removed without effect at its first tick.
    void Live(std::int32_t tick) override;
    // On impact, with what was hit (none for the ground); the base dies with its remains.
    virtual void Detonate(const GameObjectPtr& attacker, const GameObjectPtr& hit);

    // The base's binding, then one trail per trace of the desc; traces need a model and
    // locators it has.
    void ReinitializeFromDesc() override;
    void UpdateParticleSystems() override;
    // Every trail at its trace's locator on the drawn placement.
    void UpdateAttachedParticles(const math::mat4x4& transform) override;

    std::int32_t GetLaunchTick() const { return launchTick_; }
    bool IsLaunched() const { return launched_; }
    const math::vec3& GetStart() const { return start_; }
    const math::vec3& GetHalfGravity() const { return halfGravity_; }
    const std::wstring& GetExplosionDesc() const { return explosionDesc_; }
    const std::vector<boost::intrusive_ptr<partsys::ParticleSystem>>& GetTrails() const {
        return trails_;
    }

    GameObjectPtr Attacker;

protected:
    // The object's, then the attacker let go.
    void LeavePlay() override;
    // Projectiles are fogged.
    ShellObject(std::int32_t category, std::uint32_t objectFlags, std::uint32_t classFlags);
    ShellObject(const std::wstring& descName, std::int32_t id, std::int32_t category,
                std::uint32_t objectFlags, std::uint32_t classFlags);
    ~ShellObject() override;

    ShellObjectState& NextShellState() { return static_cast<ShellObjectState&>(NextStateRef()); }

private:
    std::vector<boost::intrusive_ptr<partsys::ParticleSystem>> trails_;
    std::int32_t launchTick_ = 0;
    bool launched_ = false;
    math::vec3 start_;
    math::vec3 halfGravity_;
    std::wstring explosionDesc_;

    friend class boost::serialization::access;
    // "GameObject", "Attacker".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_SERIALIZATION_ASSUME_ABSTRACT(objects::ShellObject)
