/*
 * Looks up a model's parts by name or index, prepares its subsets for instancing and poses
 * per-object states. The model is shared, so its const methods write poses and animation progress
 * into the ModelState passed in; just the cached bone table changes inside the model. Animation
 * calls change the Local transforms and raise BonesChanged, and ComposeBones then derives the
 * final transforms through that table. A state has to go through InitState before it is animated
 * or drawn.
 */
#include "Common/GameComponents/Models/Model.h"

#include <cassert>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/StringHelpers.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Models/ModelState.h"

namespace models {

namespace {

// Linear scan in stored order, so the first of several entries with equal names wins.
template <class Entry>
int FindByName(const std::vector<Entry>& entries, const std::wstring& name) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (common::CompareNoCase(entries[i].Name, name) == 0) return static_cast<int>(i);
    return -1;
}

// The instancing bucket of a subset whose one palette bone is not animated: billboards are
// instanced one frame at a time, meshes in runs of up to 32 frames.
std::int32_t InstancingBucket(const Subset& subset) {
    // Results are multiples of 16, so they fit bits 4 to 7 and can be ORed into EffectClass. A
    // mesh of 5 frames gives 48, one of 33 frames gives 0, and so does a billboard of 2 frames.
    const std::int32_t frames = subset.FrameCount;
    if (subset.EffectClass & Subset::Billboard) return frames == 1 ? 96 : 0;
    if (frames == 1) return 16;
    if (frames <= 4) return 32;
    if (frames <= 16) return 48;
    if (frames <= 24) return 64;
    if (frames <= 32) return 80;
    return 0;
}

float AnimationGameTime() {
    return GameTimer::Instance().GetClock().GetGameTime();
}

} // namespace

Model::Model(const std::wstring& name) : name_(name) {}

Model::~Model() = default;

int Model::FindGroupIndex(const std::wstring& name) const {
    return FindByName(Groups, name);
}

int Model::FindDamageZoneIndex(const std::wstring& name) const {
    return FindByName(DamageZones, name);
}

int Model::FindAnimationTrackIndex(const std::wstring& name) const {
    return FindByName(Animation.Tracks, name);
}

int Model::FindLocatorIndex(const std::wstring& name) const {
    return FindByName(Locators, name);
}

const FrameGroup& Model::GetGroup(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= Groups.size())
        throw COMMON_FAILURE(L"Incorrect GroupId(%i) for Model(%s)") % index % name_;
    return Groups[static_cast<std::size_t>(index)];
}

const Locator& Model::GetLocator(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= Locators.size())
        throw COMMON_FAILURE(L"Incorrect LocatorId(%i) for Model(%s)") % index % name_;
    return Locators[static_cast<std::size_t>(index)];
}

// Here -1 means "no locator" and passes through; another index outside the list throws in
// GetLocator.
int Model::GetLocatorParentBone(int index) const {
    if (index == -1) return -1;
    return GetLocator(index).ParentBone;
}

// Unlike GetLocatorParentBone, this one throws for -1 too, because the index goes straight to
// GetLocator.
int Model::GetAttachedLocatorBone(int index) const {
    const Locator& locator = GetLocator(index);
    return locator.Type == 0 ? locator.ParentBone : -1;
}

const Bone* Model::FindBone(std::int32_t id) const {
    return RootBone ? RootBone->FindById(id) : nullptr;
}

// Needs the bones and palettes loaded. A subset with several palette bones, an unknown bone or an
// animated one gets bucket 0. The old bucket bits are masked out before the new ones go in, so a
// second run gives the same result: a 3-frame mesh on one still bone gets 32 each time.
void Model::PrepareModel() {
    for (Subset& subset : Subsets) {
        std::int32_t bucket = 0;
        if (subset.BonePalette.size() == 1) {
            const Bone* bone = FindBone(subset.BonePalette[0]);
            if (bone != nullptr && !bone->Animated) bucket = InstancingBucket(subset);
        }
        subset.EffectClass = bucket | (subset.EffectClass & ~Subset::InstancingBucket);
    }
}

void Model::ComputeDefaultBox() {
    Box = math::box();
    // A fresh state makes InitPose build the default pose, so no object's current pose affects the
    // box.
    ModelState state;
    InitPose(state);
    for (const Frame& frame : Frames) {
        if (!frame.DefFrameState.Visible) continue;
        const math::mat4x4& bone = state.Bones[static_cast<std::size_t>(frame.BoneId)].Transform;
        Box.Merge(math::box::Transform(frame.Box, bone));
    }
}

void Model::ComposeBones(ModelState& state) const {
    GetBoneTable().Compose(state);
}

// Rebuilds the table when the root pointer or the bone count differs from the cached pair. The
// cached count starts at -1, so the first call builds even for a model with a null root. Editing a
// bone in place changes neither key, and the old table would stay in use; the assert catches that
// by building a second table to compare.
const BoneTable& Model::GetBoneTable() const {
    if (boneTableRoot_ != RootBone.get() || boneTableCount_ != BoneCount) {
        boneTable_ = BoneTable(RootBone.get());
        boneTableRoot_ = RootBone.get();
        boneTableCount_ = BoneCount;
    }
    assert(boneTable_ == BoneTable(RootBone.get()));
    return boneTable_;
}

void Model::InitPose(ModelState& state) const {
    const std::size_t bones = static_cast<std::size_t>(BoneCount);
    // The bone and frame counts alone decide whether the state is kept. A kept state still has its
    // effect instances resized to the subsets.
    if (state.Bones.size() == bones && state.Frames.size() == Frames.size()) {
        state.ResizeEffectInstances(Subsets.size());
        return;
    }
    state.Resize(bones, Frames.size(), Subsets.size());
    for (std::size_t id = 0; id < bones; ++id) {
        const Bone* bone = FindBone(static_cast<std::int32_t>(id));
        // Just animated bones start from DefTransform; the others, and ids without a bone, get a
        // default matrix. All Locals must be set before ComposeBones, which combines them down the
        // hierarchy.
        state.Bones[id].Local =
            bone != nullptr && bone->Animated ? bone->DefTransform : math::mat4x4();
    }
    ComposeBones(state);
    for (std::size_t i = 0; i < Frames.size(); ++i)
        state.Frames[i] = Frames[i].DefFrameState;
}

void Model::InitState(ModelState& state) const {
    InitPose(state);
    // Zones are enabled again even when InitPose kept the state's pose, so saved zone flags have
    // to be put back after this call.
    state.DamageZoneFlags.assign(DamageZones.size(), 1);
    state.CreateEffectInstances(*this);
    state.Flags &= ~(ModelState::BonesChanged | ModelState::InstancesChanged);
}

// Steps the track at once, so the state shows the pose for the current game time without waiting
// for UpdateAnimation. A bad index leaves Track negative, and nothing is stepped.
void Model::PlayAnimation(ModelState& state, std::int32_t track, float startTime) const {
    ResumeAnimation(state, track, startTime);
    if (state.Track < 0) return;
    state.AdvanceAnimation(Animation, AnimationGameTime());
    if (state.Flags & ModelState::BonesChanged) ComposeBones(state);
}

void Model::ResumeAnimation(ModelState& state, std::int32_t track, float startTime) const {
    // With 3 tracks, 0 to 2 are accepted; -1 and 3 both stop the animation.
    if (track < 0 || static_cast<std::size_t>(track) >= Animation.Tracks.size()) {
        state.SetTrack(-1);
        return;
    }
    // The track first, then the start: switching tracks restarts the clock at "now", and a
    // restored animation must continue from its saved start.
    state.SetTrack(track);
    state.StartTime = startTime;
}

void Model::SetAnimationTrack(ModelState& state, std::int32_t track) const {
    state.ApplyTrackPose(Animation, track);
    if (state.Flags & ModelState::BonesChanged) ComposeBones(state);
}

// The order matters: the step changes the Locals, composing turns them into final transforms, and
// the effect instances are updated last, from the finished pose.
float Model::UpdateAnimation(ModelState& state) const {
    const float time = state.AdvanceAnimation(Animation, AnimationGameTime());
    if (state.Flags & ModelState::BonesChanged) ComposeBones(state);
    state.UpdateEffectInstances();
    return time;
}

void Model::UpdateBones(ModelState& state) const {
    if (!(state.Flags & ModelState::BonesChanged)) return;
    ComposeBones(state);
    // Lowered after composing, so repeated calls cost nothing until a Local changes again.
    state.Flags &= ~ModelState::BonesChanged;
}

} // namespace models
