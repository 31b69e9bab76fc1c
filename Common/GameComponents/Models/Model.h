#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "Common/Engine/Mesh.h"
#include "Common/GameComponents/Models/Animation.h"
#include "Common/GameComponents/Models/Bone.h"
#include "Common/GameComponents/Models/BoneTable.h"
#include "Common/GameComponents/Models/ModelParts.h"
#include "Common/GameComponents/Models/Subset.h"

namespace managers {
class InstancingManager;
}

namespace models {

class ModelState;

// A skinned model read from "Models/": its bone hierarchy, frames, meshes and the subsets that
// draw them, frame groups, locators, damage zones, animation tracks, path surfaces and box.
// One instance per file is shared, counted, by every desc and object that shows it; what an
// object changes lives in its ModelState. Nothing changes a loaded model but the texture
// mapper.
class Model : public common::basic_counted {
public:
    explicit Model(const std::wstring& name = std::wstring());
    ~Model() override;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // The name messages quote: the file name without folders once loaded.
    const std::wstring& GetName() const { return name_; }
    void SetName(const std::wstring& name) { name_ = name; }

    // Index of the first entry whose name matches without regard to letter case; -1 when
    // there is none.
    int FindGroupIndex(const std::wstring& name) const;
    int FindDamageZoneIndex(const std::wstring& name) const;
    int FindAnimationTrackIndex(const std::wstring& name) const;
    int FindLocatorIndex(const std::wstring& name) const;

    // The group at the index; an index outside the groups fails with
    // "Incorrect GroupId(%i) for Model(%s)".
    const FrameGroup& GetGroup(int index) const;
    // The locator at the index; an index outside the locators fails with
    // "Incorrect LocatorId(%i) for Model(%s)".
    const Locator& GetLocator(int index) const;
    // The parent bone of a locator; -1 for the index -1.
    int GetLocatorParentBone(int index) const;
    // The parent bone of a locator attached to its bone (type 0), else -1.
    int GetAttachedLocatorBone(int index) const;

    // The bone of an id, or null.
    const Bone* FindBone(std::int32_t id) const;

    // Gives every subset its instancing bucket (bits 4-7 of EffectClass); once after loading.
    void PrepareModel();
    // Box := the box around the visible frames in their default pose.
    void ComputeDefaultBox();

    // Sizes a state for the model and puts it in the default pose, enables every damage zone
    // and gives each subset a new effect instance; a state already sized for the model keeps
    // its bone and frame states.
    void InitState(ModelState& state) const;
    // Starts a track at a start time (a restored animation continues from its saved start);
    // an index outside the tracks stops the animation.
    void PlayAnimation(ModelState& state, std::int32_t track, float startTime) const;
    // A saved running track set again with its saved start, the pose left as the state holds
    // it; an index outside the tracks stops the animation. The track is not stepped: the
    // game clock of the load is not the one its start was taken on, so the game's next step
    // judges where it is and whether it ended.
    void ResumeAnimation(ModelState& state, std::int32_t track, float startTime) const;
    // Poses the bones at the end of a track; no track runs afterwards.
    void SetAnimationTrack(ModelState& state, std::int32_t track) const;
    // Steps the running track to the current game time, composes the bones when they changed
    // and marks the frames taken; returns the track time.
    float UpdateAnimation(ModelState& state) const;
    // Composes the bone transforms when a Local changed.
    void UpdateBones(ModelState& state) const;

    // Drawing against one object's state. Every subset goes to the renderer's queue with the
    // state's instance for it.
    void QueueSubsets(ModelState& state) const;
    // The same, except that while the state is batched the subsets an instancing batch draws
    // are left out.
    void QueueSubsetsFiltered(ModelState& state) const;
    // A batched state's instances leave their batches and the state is drawn singly until
    // ModelState::ClearSkinUpdated; the renderer's instancing mark tells the batches to be
    // built again.
    void UpdateSkin(ModelState& state) const;
    // Hands the instanced subsets of a state that is not drawn singly to the batches of the
    // manager (with the renderer's instancing switch on); the state is marked batched again
    // when a batch draws them. Every subset first leaves any earlier batch.
    void AddToInstanceBatch(managers::InstancingManager& manager, ModelState& state) const;

    // Queries against one object's state of the model. Indices come from the lookups above
    // and states from InitState; only SetGroupVisible checks its index.
    struct DamageZoneHit {
        std::int32_t Zone = -1;
        math::vec3 Point;
    };
    // The locator's transform, position (translation row) and direction (first row), carried
    // through its parent bone's current transform when it has one.
    void GetLocatorTransform(math::mat4x4& out, int locator, const ModelState& state) const;
    void GetLocatorPosition(math::vec3& out, int locator, const ModelState& state) const;
    void GetLocatorDirection(math::vec3& out, int locator, const ModelState& state) const;
    // 0 every frame of the group hidden, 1 every frame shown, 2 mixed.
    int GetGroupVisibility(const ModelState& state, int group) const;
    // "Incorrect GroupId(%i) for Model(%s)" for a bad index.
    void SetGroupVisible(ModelState& state, int group, bool visible) const;
    // The first visible frame, in frame order, whose box the ray (in bone space) crosses.
    int FindFrameHitByRay(const ModelState& state, const math::ray& r) const;
    // The entry point nearest the ray's origin among the visible frames' boxes, in the frames'
    // bone space (the same as model space for frames on identity bones).
    bool IntersectRay(math::vec3& out, const ModelState& state, const math::ray& r) const;
    // The enabled zone the ray enters nearest its origin, or -1.
    int IntersectRayDamageZones(math::vec3& out, const std::vector<std::uint8_t>& zoneFlags,
                                const math::ray& r) const;
    // One entry per enabled zone, in zone order, that the sphere touches.
    void CollectDamageZoneHits(std::vector<DamageZoneHit>& out,
                               const std::vector<std::uint8_t>& zoneFlags, const math::vec3& centre,
                               float radius) const;

    std::unique_ptr<Bone> RootBone; // null only in a model without bones
    std::int32_t BoneCount = 0;     // bone ids run from 0 to BoneCount - 1

private:
    // Beside the hierarchy and count they are taken from: posing a state reads all five.
    mutable std::int32_t boneTableCount_ = -1;
    mutable const Bone* boneTableRoot_ = nullptr;
    mutable BoneTable boneTable_;

public:
    std::vector<Frame> Frames;
    // Device meshes refer back to their mesh, so the meshes stay where they were made.
    std::vector<std::unique_ptr<render::Mesh>> Meshes;
    std::vector<Subset> Subsets;
    std::vector<FrameGroup> Groups;
    std::vector<DamageZone> DamageZones;
    models::Animation Animation;
    math::box Box; // in model space
    // Each -1 until loaded; descs copy them when they bind.
    float MaxSquare = -1.0f;
    float FullSquare = -1.0f;
    float IgnoreSquare = -1.0f;
    std::vector<Locator> Locators;
    geometry::Mesh PathSurface0;
    geometry::Mesh PathSurface1;
    geometry::Mesh PathSurface2;

private:
    // Composes every bone from the root.
    void ComposeBones(ModelState& state) const;
    // The bones as one table. It is taken from RootBone when first needed, and again once
    // RootBone or BoneCount has been replaced: a hierarchy is not edited in place after the
    // model has posed a state (builds with assertions check that it was not).
    const BoneTable& GetBoneTable() const;
    // The state sized for the model in the default pose, its effect instances dropped; a
    // state already sized keeps its bone and frame states.
    void InitPose(ModelState& state) const;
    // Queues every subset's draw, or, when skipBatched, those no batch draws.
    void QueueSubsetDraws(ModelState& state, bool skipBatched) const;

    friend class boost::serialization::access;
    // The file's root item "Model" (ModelFile.cpp).
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    std::wstring name_;
};

} // namespace models
