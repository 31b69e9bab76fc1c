/*
 * Places, animates and kills the tank's hull and leaves its track marks. Binding to the desc fills
 * TrackSystems and TrackPositions, which the animation update then uses to drop marks as the
 * pivots travel. A change of moving state may start a rock, which the animation update and the
 * interpolation both read to keep the hull redrawn and tilted. Ground placement, rocking and
 * flooding rules come from free helpers that take the tank as argument, leaving mostly the order
 * of calls here.
 */
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"

#include <cstddef>

#include <boost/format.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/Orders/CommandDescs.h"
#include "Common/GameComponents/GameObjects/UnitKinds/GroundHull.h"
#include "Common/GameComponents/GameObjects/Units/VisualDetail.h"
#include "Common/GameComponents/Map/MapObjectFlags.h"
#include "Common/GameComponents/PartSys/Emitter.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

namespace objects {

// Before C++17 a static constexpr array that is looped over or indexed at run time needs this
// definition outside the class, or linking fails.
constexpr std::int32_t Tank::kTrackPivots[2];

namespace {

// A track leaves its next mark once its pivot is this far (squared) from the last one.
constexpr float kTrackMarkSpacing = 0.15f;

} // namespace

Tank::Tank() : LeafBase(kCategory, 0, 0) {}

Tank::Tank(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, 0, 0) {}

Tank::~Tank() = default;

void Tank::ReinitializeFromDesc() {
    // The base binding comes first because the track setup reads the desc and the model.
    LeafBase::ReinitializeFromDesc();
    CreateTrackSystems();
}

void Tank::CreateTrackSystems() {
    const std::wstring& name = static_cast<const TankDesc&>(GetDesc()).TrackParticles;
    // Without marks to draw the systems made before stay.
    if (!IsVisualDetailOn() || name.empty()) return;
    // Both lists are emptied together, so binding again replaces the old tracks instead of adding
    // to them.
    TrackSystems.clear();
    TrackPositions.clear();
    TrackSystems.reserve(2);
    TrackPositions.reserve(2);
    const GameObjectDesc& desc = GetDesc();
    const math::mat4x4& world = CurrentState().Transformation.GetMatrix();
    for (const std::int32_t pivot : kTrackPivots) {
        try {
            const math::vec3 local = GetModel().GetLocatorPosition(desc.PivotLocators[pivot]);
            // The starting point is the pivot's place in the world at binding, so the first mark
            // waits until the hull has moved away from it.
            TrackPositions.push_back(math::TransformCoord(local, world));
            partsys::ParticleSystemPtr system =
                PartSysManager::Instance().CreateParticleSystem(name);
            system->Stop();
            // A mark is one particle of the single emitter, emitted as the hull moves.
            if (system->GetEmitterCount() != 1) continue;
            system->GetEmitters().front()->StopEmitting();
            TrackSystems.push_back(std::move(system));
        } catch (const std::exception&) {
            // The try block sits inside the loop, so a failure at one pivot is logged and the next
            // is still attempted. The tank stays usable without its marks.
            debug::Log(boost::wformat(L"Unit::ReinitializeFromDesc(%s): Unable to load Track(%s)") %
                       Name % name);
        }
    }
}

void Tank::FixPlacement() {
    PlaceHullOnGround(*this);
    FixPlacementRender();
}

void Tank::FixPlacementRender() {
    if (!(GameObjectFlags & object_flags::kPlacementRenderPending)) return;
    // When the hull can't be laid across the ground, the drawn transform is taken from the unit's
    // state instead.
    if (!PlaceHullRender(*this, {})) SyncRenderState();
}

void Tank::PlaceRenderTransform(const math::plane& deck, const math::mat4x4& offset) {
    PlaceHullOnDeck(*this, deck, offset, false);
}

void Tank::DoUpdateAnimation(float factor) {
    if (IsHullRocking(*this)) RenderFlags |= render_flags::kApplied;
    LeafBase::DoUpdateAnimation(factor);
    // Tested after the base update, so that flags it raises count too. A tank that neither moved
    // nor rocks skips the pivot work.
    const bool drawnAnew = (GameObjectFlags & object_flags::kTransformChanged) ||
                           (RenderFlags & render_flags::kApplied);
    if (drawnAnew && IsVisualDetailOn()) EmitTrackParticles();
}

void Tank::InterpolateRenderTransform(float factor) {
    RenderPose pose = InterpolateHullPose(*this, factor);
    // The rock changes the up vector in place, so it has to run before the pose is set.
    if (RockHullUp(*this, pose.Up)) RenderFlags |= render_flags::kApplied;
    SetRenderPose(pose.Position, pose.Up, pose.Heading);
}

void Tank::EmitTrackParticles() {
    const bool visible = ParticleSystemsVisible();
    const math::mat4x4& placement = GetRenderTransform();
    for (std::size_t k = 0; k < TrackSystems.size() && k < TrackPositions.size(); ++k) {
        const std::int32_t locator = GetDesc().PivotLocators[kTrackPivots[k]];
        const math::mat4x4 mark =
            math::Multiply(GetModel().GetLocatorTransform(locator), placement);
        const math::vec3 at = mark.GetTranslation();
        // The distance is squared: a step of 0.3 gives 0.09 and leaves nothing, while 0.4 gives
        // 0.16 and leaves a mark. Since the stored point moves only with a mark, slow travel adds
        // up: two steps of 0.2 in a line also reach 0.16.
        if ((at - TrackPositions[k]).LengthSquared() < kTrackMarkSpacing) continue;
        TrackPositions[k] = at;
        const partsys::ParticleSystemPtr& system = TrackSystems[k];
        system->SetTransform(mark);
        // A hidden tank still goes through the emission and updates its last point, so no long gap
        // is measured when it comes back into view.
        system->SetVisible(visible);
        system->GetEmitter(0)->EmitParticle();
    }
}

std::int32_t Tank::GetEffectLocator() const {
    // The draw advances the shared game generator, so an added or dropped call shifts the numbers
    // that later users get.
    const bool turret = math::GetGameRandom().Next(2) == 1;
    return GetModel().FindLocatorIndex(turret ? L"locator_turret" : L"locator_body");
}

void Tank::Die(Remains remains) {
    if (!FloodsOnDeath(*this)) {
        LeafBase::Die(remains);
    } else if (!(GameObjectFlags & object_flags::kDead)) {
        // Flooding takes the place of the unit's death here, and the remains argument goes unused.
        // Once the dead bit is set, another call does nothing.
        StartFlooding();
    }
}

boost::intrusive_ptr<GameObjectCommandDesc>
Tank::GetContextCommandDesc(GameObjectPtr target, const math::vec3& pickStart,
                            const math::vec3& pickPoint) {
    return OfferFollow(*this, target,
                       LeafBase::GetContextCommandDesc(target, pickStart, pickPoint));
}

void Tank::SetMovingState(UnitState& state, std::int32_t value) {
    // Called ahead of the base, while the state still holds the old moving value, so the helper
    // can compare it with the new one.
    StartHullRock(*this, state, value, {2.0f / 3.0f, 1.0f});
    LeafBase::SetMovingState(state, value);
}

template <class Archive>
void TankState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitState",
                                       boost::serialization::base_object<UnitState>(*this));
}

template <class Archive>
void TankSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitSave",
                                       boost::serialization::base_object<UnitSaveState>(*this));
}

template <class Archive>
void Tank::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::TankState)
HV3_INSTANTIATE_SERIALIZE(objects::TankSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Tank::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Tank)
