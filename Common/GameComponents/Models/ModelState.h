#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/GameComponents/Models/ModelParts.h"

namespace models {

struct Animation;
class Model;
class ModelEffectInstance;

// What one object shows of a shared model: the current transform of every bone, the
// visibility and damage of every frame, one effect instance per subset for drawing, the
// enabled damage zones and the playing animation. The instances point into the state (its
// bone transforms and world matrix), so a state stays where it was made.
class ModelState {
public:
    // Flags bits.
    enum : std::uint32_t {
        BonesChanged = 0x1,     // some Local changed since the transforms were composed
        InstancesChanged = 0x2, // frame states changed since the effect instances were updated
        Batched = 0x4,          // taken into an instancing batch this frame
        DrawnSingly = 0x8,      // detached from the batches, drawn one by one
    };

    struct BoneTransformState {
        // An animated bone's transform from the animation; for any other bone an extra
        // transform in front of its DefTransform.
        math::mat4x4 Local;
        math::mat4x4 Transform;     // in model space
        math::mat4x4 Inverse;       // rigid inverse of Transform
        std::int32_t KeyCursor = 0; // the key the running track used last

    private:
        friend class boost::serialization::access;
        // "Local", "Transform"; loading recomputes Inverse, and the cursor starts at 0.
        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    ModelState();
    ~ModelState();
    ModelState(const ModelState&) = delete;
    ModelState& operator=(const ModelState&) = delete;

    // Bone states resized (new ones all zero), frame states resized (new ones undamaged and
    // visible), the effect instances deleted and as many empty slots as subsets.
    void Resize(std::size_t bones, std::size_t frames, std::size_t subsets);
    // Copies the bone and frame states, tracks, start time and zone flags of other (not
    // LastTime), makes its own effect instances for the model as Model::InitState does and
    // marks bones and instances changed.
    void Assign(const ModelState& other, const Model& model);

    // Deletes every effect instance and leaves count empty slots.
    void ResizeEffectInstances(std::size_t count);
    // One new instance per subset of the model, bound to this state and its world matrix;
    // a state with an instanced subset may be batched again (DrawnSingly cleared). Without a
    // renderer the slots stay empty.
    void CreateEffectInstances(const Model& model);
    // The instance takes the world matrix and goes into the slot.
    void SetEffectInstance(std::size_t subset, std::unique_ptr<ModelEffectInstance> instance);
    // Its slot's instance, or null.
    ModelEffectInstance* GetEffectInstance(std::size_t subset) const;

    // Switches to a track (-1: none). Another track restarts the clock at the current game
    // time and resets every key cursor; the running track again changes nothing.
    void SetTrack(std::int32_t track);
    // Poses the bones for the running track at the game time now and returns the track time.
    float AdvanceAnimation(const Animation& animation, float now);
    // Puts the last key of each set of a track into its bone and stops any track.
    void ApplyTrackPose(const Animation& animation, std::int32_t track);
    // When InstancesChanged is set: every effect instance takes the frames again, and the
    // flag is cleared.
    void UpdateEffectInstances();
    // Clears DrawnSingly, so that the next frame may batch the state again.
    void ClearSkinUpdated() { Flags &= ~DrawnSingly; }

    std::vector<BoneTransformState> Bones;
    std::vector<ModelFrameState> Frames;
    std::vector<std::unique_ptr<ModelEffectInstance>> EffectInstances; // one per subset
    std::vector<std::uint8_t> DamageZoneFlags;                         // non-zero: enabled
    float StartTime = 0.0f; // game time the running track started
    float LastTime = 0.0f;  // game time of the last animation step
    std::int32_t Track = -1;
    std::int32_t LastTrack = -1;
    std::uint32_t Flags = BonesChanged | InstancesChanged;
    // Where the holder draws the model; the effect instances point at it.
    math::mat4x4 World;

private:
    // Local of the bone a set drives, from a key.
    void PoseBone(std::int32_t target, const math::mat4x4& local);
};

} // namespace models
