/*
 * Flies a projectile along a parabola that is worked out once and then evaluated from its launch
 * tick. ReinitializeFromDesc sets the gravity term and the trails, and has to run before Launch,
 * which fixes the start, tick and velocity. Live then computes the position for each tick, traces
 * the way there through the map and ends the shell on a hit or outside the map. Detonate is the
 * hook by which derived projectiles add their effect. The reference to the attacker is let go on
 * each of these endings.
 */
#include "Common/GameComponents/GameObjects/World/ShellObject.h"

#include <boost/format.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/Descs/ShellObjectDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

namespace objects {

ShellObject::ShellObject(std::int32_t category, std::uint32_t objectFlags, std::uint32_t classFlags)
    : GameObject(category, objectFlags | object_flags::kFogged, classFlags) {}

ShellObject::ShellObject(const std::wstring& descName, std::int32_t id, std::int32_t category,
                         std::uint32_t objectFlags, std::uint32_t classFlags)
    : GameObject(descName, id, category, objectFlags | object_flags::kFogged, classFlags) {}

ShellObject::~ShellObject() {
    trails_.clear();
    Attacker.reset();
}

void ShellObject::Launch(const GameObjectPtr& attacker, const std::wstring& explosionDesc,
                         const math::vec3& direction, const math::vec3& target,
                         const math::vec3& launcherVelocity) {
    // Set before the early return below, since Live removes a shell that lacks it. The attacker is
    // dereferenced on the next line and must not be null.
    launched_ = true;
    launchTick_ = attacker->CurrentState().Epoch;
    start_ = GetPosition() + math::vec3(0.0f, 1.0f, 0.0f);
    // Read before the halving: the velocity below needs the full value, -0.5, and the flight
    // formula in Live needs half of it, -0.25. A second Launch without ReinitializeFromDesc
    // between would halve it again.
    const float gravity = halfGravity_.y;
    halfGravity_ *= 0.5f;
    explosionDesc_ = explosionDesc;
    Attacker = attacker;
    SetPlayer(attacker->GetPlayer());
    // The shell is shown if its shooter is; a hidden shooter does not clear the flag.
    if (attacker->RenderFlags & render_flags::kShown) RenderFlags |= render_flags::kShown;
    GameObjectFlags |= object_flags::kStateChanged;

    const float speed = static_cast<const ShellObjectDesc&>(GetDesc()).Speed;
    const float across = math::vec2(direction.x, direction.z).Length();
    // Both values are divisors in the flight time below, so neither may be zero.
    if (speed <= 0.0f || across <= math::EPSILON) {
        // No horizontal flight to reach the target by: the shell goes off where it aims.
        NextStateRef().Transformation.MoveTo(target);
        // Detonate takes the pointer by reference and LeavePlay clears Attacker, so a local copy
        // keeps the shooter alive and valid through the call.
        const GameObjectPtr shooter = Attacker;
        Detonate(shooter, nullptr);
        Attacker.reset();
        return;
    }
    // The flight time in ticks, from which the climb is chosen so that gravity brings the shell
    // back to the target's height. With the target 30 away at the start's height, speed 3 and a
    // level unit direction, flight is 10 and the upward velocity 0.5 * 10 * 0.5 = 2.5. Halfway the
    // shell is 2.5 * 5 - 0.25 * 25 = 6.25 above the start, and at tick 10 it is 25 - 25 = 0 above
    // it.
    const float flight = (target - start_).Length() / (speed * across);
    NextShellState().Velocity =
        math::vec3(launcherVelocity.x + direction.x * speed,
                   launcherVelocity.y + (target.y - start_.y) / flight - gravity * flight * 0.5f,
                   launcherVelocity.z + direction.z * speed);
}

void ShellObject::Live(std::int32_t tick) {
    if (!launched_) {
        debug::Log(boost::wformat(L"Shell %d has no flight and is removed") % Id);
        Die(Remains::Without);
        return;
    }
    GameObject::Live(tick);
    // Such a shell already went off in Launch, so there is no path to follow.
    if (static_cast<const ShellObjectDesc&>(GetDesc()).Speed <= 0.0f) return;
    const auto& current = static_cast<const ShellObjectState&>(CurrentState());
    ShellObjectState& next = NextShellState();
    const float t = static_cast<float>(current.Epoch - launchTick_);
    const math::vec3 velocity = current.Velocity;
    // The place is computed from the launch and not from the last position, so rounding does not
    // build up. With velocity (3, 2.5, 0) and t = 2 the shell is 6 along and (2.5 - 0.25 * 2) * 2
    // = 4 above the start.
    math::vec3 end = start_ + (velocity + halfGravity_ * t) * t;
    // The shooter's own gun and its allies do not stop the shell; trees near it do.
    map::MapObjectPtr hit = Attacker ? map::MapObjectPtr(Attacker) : map::MapObjectPtr(this);
    int part = -1;
    const bool struck = map::GameMap::Instance().Raycast(current.Transformation.GetPosition(), end,
                                                         hit, part, map::NearTrees::Hit);
    next.Transformation.MoveTo(end);
    if (!struck &&
        (!map::GameMap::Instance().IsInside(end) || end.y < map::MapInfo::Instance().MinHeight())) {
        // Nothing is left to hit out there: the shell ends without a blast.
        Attacker.reset();
        Die(Remains::Without);
    } else if (!struck) {
        // The launch velocity is handed on unchanged. Gravity enters through the t term above, and
        // adding it here too would count it twice.
        next.Velocity = velocity;
        // The up vector turned square to the flight (a shell without velocity keeps its own).
        if (velocity.Length() > math::EPSILON) {
            // The double cross product removes the part of the up vector that lies along the
            // velocity. Up (0, 1, 0) with along (0.6, 0.8, 0) becomes (-0.48, 0.36, 0), which is
            // square to along.
            const math::vec3 along = math::Normalized(velocity);
            next.Transformation.SetUpVector(
                math::Cross(along, math::Cross(current.Transformation.GetUp(), along)));
        }
    } else {
        if (!Attacker || Attacker->GetPlayer()->AllianceId == 0) Attacker = this;
        // An object with id 0 stands for the ground, so Detonate gets null for it.
        const GameObjectPtr target = hit && hit->GetId() != 0 ? AsGameObject(hit) : nullptr;
        const GameObjectPtr shooter = Attacker;
        Detonate(shooter, target);
        // Attacker may be the shell itself by now; a counted reference to itself would keep it
        // from ever being freed.
        Attacker.reset();
    }
    MarkTransformChanged();
}

void ShellObject::Detonate(const GameObjectPtr&, const GameObjectPtr&) {
    Die(Remains::With);
}

void ShellObject::LeavePlay() {
    GameObject::LeavePlay();
    Attacker.reset();
}

void ShellObject::ReinitializeFromDesc() {
    GameObject::ReinitializeFromDesc();
    // Puts back the value that Launch halves, so a repeated binding starts from the same gravity.
    halfGravity_ = math::vec3(0.0f, kHalfGravity, 0.0f);
    const auto& desc = static_cast<const ShellObjectDesc&>(GetDesc());
    if (!GetModel().HasModel() && !desc.Traces.empty())
        throw COMMON_FAILURE(L"%s should be model object") % DescName;
    // Emptied first so that a second binding does not double the trails. One trail is pushed per
    // trace in the desc's order, and UpdateAttachedParticles relies on that shared index.
    trails_.clear();
    for (const ShellObjectDesc::TraceDescriptor& trace : desc.Traces) {
        if (!GetModel().IsValidLocator(trace.Locator))
            throw COMMON_FAILURE(L"Incorrect TraceLocator(%i) in %s") % trace.Locator % DescName;
        trails_.push_back(PartSysManager::Instance().CreateParticleSystem(trace.ParticleSystem));
    }
}

void ShellObject::UpdateParticleSystems() {
    GameObject::UpdateParticleSystems();
    const bool visible = ParticleSystemsVisible();
    for (const auto& trail : trails_)
        trail->SetVisible(visible);
}

void ShellObject::UpdateAttachedParticles(const math::mat4x4& transform) {
    const auto& desc = static_cast<const ShellObjectDesc&>(GetDesc());
    const ObjectModel& model = GetModel();
    // Bounded by both lists, because the trails are a copy made at the last binding and the desc
    // is read afresh here.
    for (std::size_t i = 0; i < trails_.size() && i < desc.Traces.size(); ++i) {
        const int locator = desc.Traces[i].Locator;
        if (trails_[i] && model.IsValidLocator(locator))
            trails_[i]->SetTransform(math::Multiply(model.GetLocatorTransform(locator), transform));
    }
}

template <class Archive>
void ShellObjectState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("GameObjectState",
                                       boost::serialization::base_object<GameObjectState>(*this));
}

template <class Archive>
void ShellObjectSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "GameObjectSave", boost::serialization::base_object<GameObjectSaveState>(*this));
}

template <class Archive>
void ShellObject::serialize(Archive& ar, const unsigned int) {
    // The flight data is left out, so launched_ is false after reading and Live takes its removal
    // branch.
    ar& boost::serialization::make_nvp("GameObject",
                                       boost::serialization::base_object<GameObject>(*this));
    ar& boost::serialization::make_nvp("Attacker", Attacker);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::ShellObjectState)
HV3_INSTANTIATE_SERIALIZE(objects::ShellObjectSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::ShellObject)
