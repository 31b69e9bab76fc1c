/*
 * Holds the changing side of one drawn object, while the model it shows can be shared. Animation
 * steps write Local matrices through PoseBone, which raises BonesChanged; nothing here composes
 * Transform from them. The effect instances keep pointers into Bones and World, so they are
 * deleted before Bones can be reallocated and made again afterwards. SetTrack starts the clock of
 * a track, and AdvanceAnimation then expects game times that do not run backwards.
 */
#include "Common/GameComponents/Models/ModelState.h"

#include <cmath>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Models/Animation.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelEffectInstance.h"
#include "Common/GameComponents/Models/SkinEffects.h"

namespace models {

using boost::serialization::make_nvp;

ModelState::ModelState() = default;

ModelState::~ModelState() = default;

void ModelState::Resize(std::size_t bones, std::size_t frames, std::size_t subsets) {
    // The instances point at the bones, which may move.
    ResizeEffectInstances(subsets);
    // Only bones beyond the old size get these zeros; the ones that stay keep their matrices. No
    // flag is raised here.
    BoneTransformState zero;
    zero.Local = zero.Transform = zero.Inverse = math::mat4x4::Zero();
    Bones.resize(bones, zero);
    Frames.resize(frames);
}

void ModelState::Assign(const ModelState& other, const Model& model) {
    ResizeEffectInstances(0);
    Bones = other.Bones;
    Frames = other.Frames;
    Track = other.Track;
    LastTrack = other.LastTrack;
    StartTime = other.StartTime;
    DamageZoneFlags = other.DamageZoneFlags;
    // Comes after the copies: the new instances point at this state's bones, and a later
    // assignment to Bones could move them.
    CreateEffectInstances(model);
    Flags |= BonesChanged | InstancesChanged;
}

void ModelState::ResizeEffectInstances(std::size_t count) {
    // Clearing first matters, because resize alone would keep the old instances in the slots that
    // remain.
    EffectInstances.clear();
    EffectInstances.resize(count);
}

void ModelState::CreateEffectInstances(const Model& model) {
    ResizeEffectInstances(model.Subsets.size());
    SubsetEffects effects;
    for (std::size_t i = 0; i < model.Subsets.size(); ++i) {
        const Subset& subset = model.Subsets[i];
        // Done before the null test, so the flag falls even when no instance can be made.
        if (subset.IsInstanced()) Flags &= ~DrawnSingly;
        std::unique_ptr<ModelEffectInstance> instance = CreateSubsetEffectInstance(subset, effects);
        if (!instance) continue;
        instance->Bind(model, *this, subset);
        SetEffectInstance(i, std::move(instance));
    }
}

void ModelState::SetEffectInstance(std::size_t subset,
                                   std::unique_ptr<ModelEffectInstance> instance) {
    if (instance) instance->SetWorldMatrix(&World);
    // The index is not checked, so the slot must already exist. An instance that was in it is
    // deleted.
    EffectInstances[subset] = std::move(instance);
}

ModelEffectInstance* ModelState::GetEffectInstance(std::size_t subset) const {
    return subset < EffectInstances.size() ? EffectInstances[subset].get() : nullptr;
}

// Stopping with -1 leaves the pose, the key cursors and LastTrack alone, so LastTrack still tells
// which track was running.
void ModelState::SetTrack(std::int32_t track) {
    if (track == Track) return;
    Track = track;
    StartTime = GameTimer::Instance().GetClock().GetGameTime();
    // Zero lets the first step of the new track get past the test for a clock that went back in
    // AdvanceAnimation.
    LastTime = 0.0f;
    if (track == -1) return;
    for (BoneTransformState& bone : Bones)
        bone.KeyCursor = 0;
    LastTrack = track;
}

// The target is not checked here; both callers compare it with Bones.size() first.
void ModelState::PoseBone(std::int32_t target, const math::mat4x4& local) {
    Bones[static_cast<std::size_t>(target)].Local = local;
    Flags |= BonesChanged;
}

float ModelState::AdvanceAnimation(const Animation& animation, float now) {
    if (Track < 0 || static_cast<std::size_t>(Track) >= animation.Tracks.size()) return 0.0f;
    // The clock went back: keep the pose.
    if (now < LastTime) return LastTime - StartTime;
    const AnimationTrack& track = animation.Tracks[static_cast<std::size_t>(Track)];
    LastTime = now;
    float t = now - StartTime;
    bool restart = false;
    bool finished = false;
    if (track.TrackTime < t) {
        if (track.Loop && track.TrackTime > 0.0f) {
            // The overshoot is kept instead of starting at 0. With TrackTime 2, StartTime 10 and
            // now 15, t is 5 and becomes 1, and StartTime moves to 14, so a step at 15.5 gives
            // 1.5.
            t = std::fmod(t, track.TrackTime);
            StartTime = now - t;
            restart = true;
        } else {
            // A looping track of length 0 ends here too, since fmod by 0 would give NaN.
            t = track.TrackTime;
            finished = true;
        }
    } else if (t < 0.0f) {
        return 0.0f;
    }
    for (const AnimationSet& set : track.Sets) {
        // Loaded models have every target inside the bones and no set without keys.
        if (set.Keys.Empty() || set.Target < 0 ||
            static_cast<std::size_t>(set.Target) >= Bones.size()) {
            continue;
        }
        BoneTransformState& bone = Bones[static_cast<std::size_t>(set.Target)];
        AnimationKey key;
        // The search goes on from the key used last. After a wrap t is smaller than before, so it
        // begins at key 0 again.
        bone.KeyCursor = set.Evaluate(key, t, restart ? 0 : bone.KeyCursor);
        PoseBone(set.Target, key.ToMatrix());
    }
    // Only after the loop, so that the end pose is in the bones when the track stops.
    if (finished) SetTrack(-1);
    return t;
}

void ModelState::ApplyTrackPose(const Animation& animation, std::int32_t track) {
    if (track < 0 || static_cast<std::size_t>(track) >= animation.Tracks.size()) return;
    LastTrack = track;
    // Set directly and not through SetTrack, so StartTime and LastTime stay as they were.
    Track = -1;
    for (const AnimationSet& set : animation.Tracks[static_cast<std::size_t>(track)].Sets) {
        const AnimationKey* last = set.GetLastKey();
        if (last == nullptr || set.Target < 0 ||
            static_cast<std::size_t>(set.Target) >= Bones.size()) {
            continue;
        }
        Bones[static_cast<std::size_t>(set.Target)].KeyCursor =
            static_cast<std::int32_t>(set.Keys.Size()) - 1;
        PoseBone(set.Target, last->ToMatrix());
    }
}

// Moving bones raises only BonesChanged and does not lead here, as the instances reach the bone
// transforms by pointer.
void ModelState::UpdateEffectInstances() {
    if (!(Flags & InstancesChanged)) return;
    for (const std::unique_ptr<ModelEffectInstance>& instance : EffectInstances)
        if (instance) instance->UpdateFrames(*this);
    Flags &= ~InstancesChanged;
}

template <class Archive>
void ModelState::BoneTransformState::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("Local", Local);
    ar& make_nvp("Transform", Transform);
    if constexpr (Archive::is_loading::value) {
        // Inverse is not archived but follows from Transform, which therefore has to be read
        // first.
        math::mat4x4::FastInverse(Inverse, Transform);
        KeyCursor = 0;
    }
}

} // namespace models

HV3_INSTANTIATE_SERIALIZE(models::ModelState::BoneTransformState)
