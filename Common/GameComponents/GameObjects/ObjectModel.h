#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelState.h"

namespace objects {

// How an object holds its model: the shared model, the object's own state of it and two marks
// telling which parts of the state a save record must carry. The state is made with the first
// model (or the first asking for it to change): most objects of a large mission (triggers,
// effects) never have one, and an object without a state reads as one with an empty state.
class ObjectModel {
public:
    // Marks bits.
    enum : std::uint32_t {
        FramesChanged = 0x1,      // frame visibility or damage changed since the state was built
        DamageZonesChanged = 0x2, // damage-zone bytes changed
    };

    ObjectModel();
    ~ObjectModel();
    ObjectModel(const ObjectModel&) = delete;
    ObjectModel& operator=(const ObjectModel&) = delete;

    // Marks 0; with a model, the state sized and filled for it; without, the state keeps no
    // effect instances.
    void SetModel(boost::intrusive_ptr<models::Model> model);
    // Takes other's model, marks and state.
    void CopyState(const ObjectModel& other);

    bool HasModel() const { return model_ != nullptr; }
    const boost::intrusive_ptr<models::Model>& GetModel() const { return model_; }
    const models::ModelState& GetState() const;
    // Makes the state when there is none yet.
    models::ModelState& GetStateRef();
    std::uint32_t GetMarks() const { return marks_; }
    void SetMarks(std::uint32_t marks) { marks_ = marks; }

    // The transform the model is drawn with, kept with the state for its effect instances.
    const math::mat4x4& GetWorldTransform() const { return state_ ? state_->World : world_; }
    void SetWorldTransform(const math::mat4x4& world) { (state_ ? state_->World : world_) = world; }

    // The model's box; an empty box without a model.
    math::box GetBoundingBox() const;

    bool IsValidLocator(int locator) const;
    int FindLocatorIndex(const std::wstring& name) const;
    int GetAttachedLocatorBone(int locator) const;
    int FindGroupIndex(const std::wstring& name) const;
    // Seconds; 0 for an index outside the tracks or without a model.
    float GetTrackTime(int track) const;
    void SetTrack(int track);
    // The running track (-1: none) and the game time it started; the track played last.
    int GetAnimationTrack() const { return GetState().Track; }
    float GetAnimationStart() const { return GetState().StartTime; }
    int GetLastPlayedTrack() const { return GetState().LastTrack; }
    // A saved running track again, from its saved start and in the pose the state holds
    // (Model::ResumeAnimation); an index outside the tracks plays nothing.
    void ResumeAnimation(int track, float start);
    // Poses the bones at the end of a track (an index outside the tracks changes nothing).
    void SetAnimationTrack(int track);

    int GetDamageZoneCount() const;
    bool IsValidDamageZone(int zone) const;
    // Stores the byte only for a zone within range; the mark is set either way.
    void SetDamageZoneState(int zone, std::uint8_t value);

    // 0 <= index < 3 and the surface has more than two points.
    bool HasPathSurface(int index) const;
    const geometry::Mesh& GetPathSurface(int index) const;
    math::mat4x4 GetLocatorTransform(int locator) const;
    math::vec3 GetLocatorPosition(int locator) const;
    math::vec3 GetLocatorDirection(int locator) const;
    // False only when every frame of the group is hidden.
    bool IsGroupVisible(int group) const;
    // These three also mark the renderer's instancing batches for rebuilding while the state
    // is batched.
    void SetGroupVisible(int group, bool visible);
    void SwitchGroups(int hide, int show);
    void SetGroupDamage(int group, float damage);
    math::box GetDamageZoneBox(int zone) const;
    // The state's bone local := rotation (axis, angle) x local; the bones recompose.
    void RotateBone(int bone, const math::vec3& axis, float angle);
    void SetBoneRotation(int bone, const math::vec3& axis, float angle);
    void SetBonePosition(int bone, const math::vec3& position);
    // Composes the bone transforms after a Local changed; nothing without a model.
    void UpdateBones();
    // The ray (model space) meets the model's box and a visible frame.
    bool Intersects(const math::ray& ray) const;
    // After the box test: the nearest enabled damage zone hit, or with no zones a visible
    // frame (zone -1); false when nothing is hit.
    bool IntersectRay(const math::vec3& from, const math::vec3& to, int& zone,
                      math::vec3& point) const;
    bool CollectDamageZoneHits(const math::vec3& centre, float radius,
                               std::vector<models::Model::DamageZoneHit>& hits) const;

    // Exchange the state's frame states or damage-zone bytes with a vector of the same size
    // (restoring save records); another size exchanges nothing and answers false.
    bool SwapFrameStates(std::vector<models::ModelFrameState>& frames);
    bool SwapDamageZoneStates(std::vector<std::uint8_t>& zones);

    // Drawing (nothing without a model): a batched state taken out of its batches and drawn
    // singly / let be batched again; the subsets queued, leaving out those a batch draws, or
    // all of them.
    void UpdateSkin();
    void ClearSkinUpdated();
    void QueueSubsetsFiltered();
    void QueueSubsets();
    // The state's instanced subsets into the manager's batches (Model::AddToInstanceBatch).
    void AddToInstanceBatch(managers::InstancingManager& batch);
    // Every enabled damage zone's box, filled in translucent grey through the world transform,
    // into the renderer's auxiliary drawing.
    void RenderDamageZones() const;

private:
    // A batched state's frames changed: the batches that drew them are built again.
    void MarkBatchesChanged() const;

    boost::intrusive_ptr<models::Model> model_;
    // Never null while there is a model; it keeps the world transform once made.
    std::unique_ptr<models::ModelState> state_;
    // The world transform while there is no state.
    math::mat4x4 world_;
    std::uint32_t marks_ = 0;
};

} // namespace objects
