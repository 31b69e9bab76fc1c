/*
 * Ties an object to a shared model and to its own state of that model, and forwards queries,
 * posing, hit tests and drawing to the model with that state passed in. Setting or copying a model
 * makes the state first, so the methods here dereference the state once they have seen a model.
 * Dropping the model keeps the state, and with it the world transform. Setters of groups and bones
 * leave flags in the state for later work, while the marks record which frame and damage-zone
 * changes a save must carry.
 */
#include "Common/GameComponents/GameObjects/ObjectModel.h"

#include <algorithm>
#include <utility>

#include "Common/BaseComponents/Math/Color.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"

namespace objects {

namespace {

// What an object without a state of its model reads: no bones, frames, zones or track.
const models::ModelState& EmptyModelState() {
    // One constant instance serves every object without a state, so the reference returned stays
    // valid after the call and costs no allocation for each object.
    static const models::ModelState empty;
    return empty;
}

} // namespace

ObjectModel::ObjectModel() = default;

ObjectModel::~ObjectModel() = default;

const models::ModelState& ObjectModel::GetState() const {
    return state_ ? *state_ : EmptyModelState();
}

// The one place a state is made. References handed out earlier by GetState may still point at the
// shared empty state and do not follow the new one.
models::ModelState& ObjectModel::GetStateRef() {
    if (!state_) {
        state_ = std::make_unique<models::ModelState>();
        // From here on the transform accessors use the state's World and no longer world_, so the
        // value set before the state existed has to be carried over.
        state_->World = world_;
    }
    return *state_;
}

void ObjectModel::SetModel(boost::intrusive_ptr<models::Model> model) {
    marks_ = 0;
    model_ = std::move(model);
    // GetStateRef runs before InitState gets its argument, which is what establishes that an
    // object with a model has a state.
    if (model_)
        model_->InitState(GetStateRef());
    else if (state_)
        state_->ResizeEffectInstances(0); // they refer to the subsets of the model that went
}

// Unlike SetModel, which zeroes the marks, this takes over the other object's, so changes it
// already recorded still count as changes here.
void ObjectModel::CopyState(const ObjectModel& other) {
    marks_ = other.marks_;
    model_ = other.model_;
    if (model_)
        GetStateRef().Assign(other.GetState(), *model_);
    else if (state_)
        state_->ResizeEffectInstances(0);
}

math::box ObjectModel::GetBoundingBox() const {
    return model_ ? model_->Box : math::box();
}

// Also the guard for the null model: a true answer means both model_ and state_ can be
// dereferenced. With 3 locators, 0 to 2 pass, while 3 and the -1 of a failed name search do not.
bool ObjectModel::IsValidLocator(int locator) const {
    return model_ && locator >= 0 && locator < static_cast<int>(model_->Locators.size());
}

int ObjectModel::FindLocatorIndex(const std::wstring& name) const {
    return model_ ? model_->FindLocatorIndex(name) : -1;
}

int ObjectModel::GetAttachedLocatorBone(int locator) const {
    return IsValidLocator(locator) ? model_->GetAttachedLocatorBone(locator) : -1;
}

int ObjectModel::FindGroupIndex(const std::wstring& name) const {
    return model_ ? model_->FindGroupIndex(name) : -1;
}

float ObjectModel::GetTrackTime(int track) const {
    if (!model_ || track < 0 || track >= static_cast<int>(model_->Animation.Tracks.size()))
        return 0.0f;
    return model_->Animation.Tracks[track].TrackTime;
}

// Testing the model is enough to use state_, since SetModel and CopyState both make the state
// along with a model. The same holds for the other forwarding methods below.
void ObjectModel::SetTrack(int track) {
    if (model_) state_->SetTrack(track);
}

void ObjectModel::ResumeAnimation(int track, float start) {
    if (model_) model_->ResumeAnimation(*state_, track, start);
}

void ObjectModel::SetAnimationTrack(int track) {
    if (model_) model_->SetAnimationTrack(*state_, track);
}

int ObjectModel::GetDamageZoneCount() const {
    return model_ ? static_cast<int>(model_->DamageZones.size()) : 0;
}

bool ObjectModel::IsValidDamageZone(int zone) const {
    return zone >= 0 && zone < GetDamageZoneCount();
}

void ObjectModel::SetDamageZoneState(int zone, std::uint8_t value) {
    // The range comes from the state's own bytes, not from the model's zones. Without a state the
    // size is 0, so the test fails before state_ is dereferenced.
    if (zone >= 0 && zone < static_cast<int>(GetState().DamageZoneFlags.size()))
        state_->DamageZoneFlags[zone] = value;
    marks_ |= DamageZonesChanged;
}

bool ObjectModel::HasPathSurface(int index) const {
    return model_ && index >= 0 && index < 3 &&
           GetPathSurface(index).GetVertexBuffer().GetSize() > 2;
}

// Needs a model, and does not check the index: anything but 0 or 1 gives the third surface.
// HasPathSurface makes both checks before it calls this.
const geometry::Mesh& ObjectModel::GetPathSurface(int index) const {
    switch (index) {
        case 0:
            return model_->PathSurface0;
        case 1:
            return model_->PathSurface1;
        default:
            return model_->PathSurface2;
    }
}

math::mat4x4 ObjectModel::GetLocatorTransform(int locator) const {
    math::mat4x4 out;
    // An invalid locator leaves the default-constructed value as the answer; the position and
    // direction getters below work the same way.
    if (IsValidLocator(locator)) model_->GetLocatorTransform(out, locator, *state_);
    return out;
}

math::vec3 ObjectModel::GetLocatorPosition(int locator) const {
    math::vec3 out;
    if (IsValidLocator(locator)) model_->GetLocatorPosition(out, locator, *state_);
    return out;
}

math::vec3 ObjectModel::GetLocatorDirection(int locator) const {
    math::vec3 out;
    if (IsValidLocator(locator)) model_->GetLocatorDirection(out, locator, *state_);
    return out;
}

bool ObjectModel::IsGroupVisible(int group) const {
    return model_ && group >= 0 && group < static_cast<int>(model_->Groups.size()) &&
           model_->GetGroupVisibility(*state_, group) != 0;
}

void ObjectModel::SetGroupVisible(int group, bool visible) {
    if (!model_) return;
    model_->SetGroupVisible(*state_, group, visible);
    marks_ |= FramesChanged;
    MarkBatchesChanged();
}

// Hiding comes first, so a frame belonging to both groups, or the same index given twice, ends up
// visible.
void ObjectModel::SwitchGroups(int hide, int show) {
    SetGroupVisible(hide, false);
    SetGroupVisible(show, true);
}

void ObjectModel::SetGroupDamage(int group, float damage) {
    if (!model_) return;
    // Damage is kept per frame, so the group's value is written to each of its subframes; a frame
    // shared with another group changes for that one too.
    for (std::int32_t frame : model_->GetGroup(group).SubFrames)
        state_->Frames[frame].Damage = damage;
    state_->Flags |= models::ModelState::InstancesChanged;
    marks_ |= FramesChanged;
    MarkBatchesChanged();
}

// Does nothing for an unbatched state, so changing a singly drawn object does not force the
// batches to be rebuilt. The renderer may be absent, hence the null test.
void ObjectModel::MarkBatchesChanged() const {
    if (!state_ || !(state_->Flags & models::ModelState::Batched)) return;
    if (render::Renderer* renderer = ::GetRenderer()) renderer->SetInstancingMark(true);
}

math::box ObjectModel::GetDamageZoneBox(int zone) const {
    return IsValidDamageZone(zone) ? model_->DamageZones[zone].Box : math::box();
}

// Turns add up: two calls with 0.1 about the same axis turn the bone by 0.2. The size test also
// covers a missing state, which reads as having no bones.
void ObjectModel::RotateBone(int bone, const math::vec3& axis, float angle) {
    if (bone < 0 || bone >= static_cast<int>(GetState().Bones.size())) return;
    math::mat4x4 turn;
    turn.RotationAxis(axis, angle);
    state_->Bones[bone].Local = math::Multiply(turn, state_->Bones[bone].Local);
    state_->Flags |= models::ModelState::BonesChanged;
}

// Replaces the rotation, so repeating a call with the same angle changes nothing more. Only the
// translation of the old Local is carried over; any scale in it is dropped.
void ObjectModel::SetBoneRotation(int bone, const math::vec3& axis, float angle) {
    if (bone < 0 || bone >= static_cast<int>(GetState().Bones.size())) return;
    math::mat4x4 turn;
    turn.RotationAxis(axis, angle);
    turn.SetTranslation(state_->Bones[bone].Local.GetTranslation());
    state_->Bones[bone].Local = turn;
    state_->Flags |= models::ModelState::BonesChanged;
}

void ObjectModel::SetBonePosition(int bone, const math::vec3& position) {
    if (bone < 0 || bone >= static_cast<int>(GetState().Bones.size())) return;
    state_->Bones[bone].Local.SetTranslation(position);
    state_->Flags |= models::ModelState::BonesChanged;
}

void ObjectModel::UpdateBones() {
    if (model_) model_->UpdateBones(*state_);
}

bool ObjectModel::Intersects(const math::ray& ray) const {
    // The box test comes first so that a ray missing the whole model skips the search through the
    // frames. Frame 0 is a valid hit, hence the comparison with >= 0.
    return model_ && model_->Box.OverlapsRay(ray) && model_->FindFrameHitByRay(*state_, ray) >= 0;
}

bool ObjectModel::IntersectRay(const math::vec3& from, const math::vec3& to, int& zone,
                               math::vec3& point) const {
    zone = -1;
    if (!model_ || !model_->Box.OverlapsSegment(from, to)) return false;
    const math::ray ray(from, to - from);
    // A model with damage zones is judged by them alone: a ray that passes between the zones is a
    // miss even where it would meet a visible frame.
    if (!model_->DamageZones.empty()) {
        zone = model_->IntersectRayDamageZones(point, state_->DamageZoneFlags, ray);
        return zone >= 0;
    }
    return model_->IntersectRay(point, *state_, ray);
}

bool ObjectModel::CollectDamageZoneHits(const math::vec3& centre, float radius,
                                        std::vector<models::Model::DamageZoneHit>& hits) const {
    // Cleared before the early return, so a miss never leaves the hits of a previous query in the
    // caller's vector.
    hits.clear();
    if (!model_ || !model_->Box.OverlapsSphere(centre, radius)) return false;
    model_->CollectDamageZoneHits(hits, state_->DamageZoneFlags, centre, radius);
    return !hits.empty();
}

// After a successful swap the caller's vector holds the object's former frame states. The sizes
// must match because frames are addressed by index: 2 saved entries for a state of 3 frames are
// refused and both sides stay as they were.
bool ObjectModel::SwapFrameStates(std::vector<models::ModelFrameState>& frames) {
    if (frames.size() != GetState().Frames.size()) return false;
    // Without a state there is nothing to exchange: an empty list fits the empty state.
    if (!state_) return true;
    state_->Frames.swap(frames);
    state_->Flags |= models::ModelState::InstancesChanged;
    return true;
}

bool ObjectModel::SwapDamageZoneStates(std::vector<std::uint8_t>& zones) {
    if (zones.size() != GetState().DamageZoneFlags.size()) return false;
    // Without a state the size test has already shown that the list is empty, so there is nothing
    // to exchange and the answer is still true.
    if (state_) state_->DamageZoneFlags.swap(zones);
    return true;
}

void ObjectModel::UpdateSkin() {
    if (model_) model_->UpdateSkin(*state_);
}

void ObjectModel::ClearSkinUpdated() {
    // Tests the state and not the model, because a state outlives a model that was taken away.
    if (state_) state_->ClearSkinUpdated();
}

void ObjectModel::QueueSubsetsFiltered() {
    if (model_) model_->QueueSubsetsFiltered(*state_);
}

void ObjectModel::QueueSubsets() {
    if (model_) model_->QueueSubsets(*state_);
}

void ObjectModel::AddToInstanceBatch(managers::InstancingManager& batch) {
    if (model_) model_->AddToInstanceBatch(batch, *state_);
}

void ObjectModel::RenderDamageZones() const {
    render::Renderer* renderer = ::GetRenderer();
    if (!model_ || renderer == nullptr) return;
    static constexpr math::color4 kZoneColour{0.7f, 0.7f, 0.7f, 0.2f};
    // The boxes come from the model and the bytes from the state, so the shorter list bounds the
    // loop: 4 boxes with 3 bytes draw at most 3.
    const std::size_t zones = std::min(model_->DamageZones.size(), state_->DamageZoneFlags.size());
    for (std::size_t i = 0; i < zones; ++i) {
        if (state_->DamageZoneFlags[i] == 0) continue;
        renderer->AuxDrawBoxFilled(model_->DamageZones[i].Box, kZoneColour, kZoneColour,
                                   state_->World);
    }
}

} // namespace objects
