/*
 * Carries a destroyed object's look on into a ruin, tips it over tick by tick and then counts down
 * its lifetime. SetupFromObject or SetupFalling fills a fresh ruin from the source; afterwards
 * Live drives it. The one piece of state that selects the phase is rotation_: while it is set the
 * ruin falls, and once it is empty TimeToLive runs. Both phases survive storing, since save and
 * load write the rotation behind a flag and the save record keeps the model's animation.
 */
#include "Common/GameComponents/GameObjects/World/Ruin.h"

#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"

namespace objects {

Ruin::Ruin() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Ruin::Ruin(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Ruin::~Ruin() = default;

// A source without a model leaves both ModelName and the ruin's own model as they were. The file
// name is kept beside the model state because GetModelName answers with it, and save stores it so
// that a loaded ruin still knows whose model it shows.
void Ruin::SetupFromObject(const GameObject& source) {
    if (!source.GetModel().HasModel()) return;
    ModelName = source.GetDesc().ModelFile;
    GetModel().CopyState(source.GetModel());
}

void Ruin::SetupFalling(const GameObject& source, const math::vec3& direction) {
    SetupFromObject(source);
    // For other collision types no rotation is set, so the ruin stands and its lifetime starts
    // counting at once.
    if (source.GetDesc().CollisionType == 1) {
        // A push straight up or down has no side to fall to: the ruin stands.
        const math::vec3 axis = math::Cross(math::vec3::UNIT_Y, direction);
        // The cross product with the vertical gives a level axis square to the push. It shrinks to
        // zero length for a vertical push, and normalising that would divide by zero.
        if (axis.Length() > math::EPSILON) {
            math::mat4x4 rotation;
            rotation.RotationAxis(math::Normalized(axis), kFallStep);
            SetFallRotation(rotation);
        }
    }
    // Set for standing and falling ruins alike, so that damage code testing this flag passes them
    // over.
    GameObjectFlags |= object_flags::kNoHealth;
}

// Starts the fall as well as storing the step: a non-null rotation_ is what IsFalling and Live
// test. An earlier rotation is replaced.
void Ruin::SetFallRotation(const math::mat4x4& rotation) {
    rotation_ = std::make_unique<math::mat4x4>(rotation);
}

void Ruin::Initialize() {
    LeafBase::Initialize();
    // Overwrites whatever lifetime was there before, so a different value has to be assigned after
    // this call.
    TimeToLive = static_cast<const RuinDesc&>(GetDesc()).TimeToLive;
}

void Ruin::Live(std::int32_t tick) {
    LeafBase::Live(tick);
    if (!rotation_) {
        // Reached when the ruin no longer falls, so the time spent tipping over does not count. A
        // lifetime of 3 goes to 2, 1 and 0 and the ruin dies on the third tick; 0 or less fails
        // the first test and is never decremented.
        if (TimeToLive > 0 && --TimeToLive == 0) Die(Remains::With);
        return;
    }
    // While it tips over its model leaves the instancing batches and is drawn on its own.
    MarkTransformChanged();
    GetModel().UpdateSkin();
    Transformation& next = NextStateRef().Transformation;
    // One step is pi/60, or 3 degrees. From upright, 24 steps leave the up vector's height at cos
    // 72 = 0.309, still above kLyingUp; the 25th brings cos 75 = 0.259 and ends the fall.
    next.SetUpVector(math::TransformNormal(next.GetUp(), *rotation_));
    if (next.GetUp().y <= kLyingUp) {
        GetModel().ClearSkinUpdated();
        // Dropping the rotation ends the fall for good; the next tick takes the lifetime branch
        // above.
        rotation_.reset();
    }
}

void Ruin::FixPlacement() {
    // A ruin lies as it fell; only the pending render placement is settled.
    GameObjectFlags &= ~object_flags::kPlacementRenderPending;
}

std::wstring Ruin::GetModelName() const {
    return ModelName;
}

void Ruin::FillSaveState() {
    LeafBase::FillSaveState();
    auto* record = static_cast<RuinSaveState*>(GetSaveState());
    const ObjectModel& model = GetModel();
    record->AnimationTrack = model.GetAnimationTrack();
    record->AnimationStart = model.GetAnimationStart();
    // The last track is recorded just when nothing runs; otherwise it is -1, matching the
    // serializer, which writes one of the two values.
    record->LastPlayedTrack = record->AnimationTrack < 0 ? model.GetLastPlayedTrack() : -1;
}

void Ruin::RestoreFromSaveState() {
    LeafBase::RestoreFromSaveState();
    if (const auto* record = dynamic_cast<const RuinSaveState*>(GetSaveState())) {
        if (record->AnimationTrack < 0) {
            GetModel().SetAnimationTrack(record->LastPlayedTrack);
        } else {
            GetModel().ResumeAnimation(record->AnimationTrack, record->AnimationStart);
        }
    }
    // Relies on rotation_ having been loaded already, so this has to run after load.
    if (rotation_) GameObjectFlags |= object_flags::kNoHealth;
}

template <class Archive>
void RuinState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "StandingObjectState", boost::serialization::base_object<StandingObjectState>(*this));
}

template <class Archive>
void RuinSaveState::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("StandingSave", boost::serialization::base_object<StandingObjectSaveState>(*this));
    // The track goes first because its sign decides which field follows. On reading, the value
    // just read picks the same branch, so the order must not change.
    ar& make_nvp("AnimationTrack", AnimationTrack);
    if (AnimationTrack < 0) {
        ar& make_nvp("LastPlayedTrack", LastPlayedTrack);
    } else {
        ar& make_nvp("AnimationStart", AnimationStart);
    }
}

template <class Archive>
void Ruin::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    ar << poly::LeafItem<LeafBase>(*this);
    ar << make_nvp("ModelName", ModelName);
    ar << make_nvp("TimeToLive", TimeToLive);
    const bool falling = rotation_ != nullptr;
    ar << make_nvp("Falling", falling);
    if (falling) ar << make_nvp("Rotation", *rotation_);
}

template <class Archive>
void Ruin::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar >> poly::LeafItem<LeafBase>(*this);
    ar >> make_nvp("ModelName", ModelName);
    ar >> make_nvp("TimeToLive", TimeToLive);
    bool falling = false;
    ar >> make_nvp("Falling", falling);
    rotation_.reset();
    if (falling) {
        // Read into a local matrix first: if the archive throws, rotation_ stays empty rather than
        // pointing at a half-read rotation.
        auto rotation = std::make_unique<math::mat4x4>();
        ar >> make_nvp("Rotation", *rotation);
        rotation_ = std::move(rotation);
    }
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::RuinState)
HV3_INSTANTIATE_SERIALIZE(objects::RuinSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Ruin::LeafBase)
HV3_INSTANTIATE_SAVE_LOAD(objects::Ruin)
