/*
 * Answers questions about a posed model by combining the model's fixed data with one object's
 * bones and frame states. Locators are carried from bone space to model space by the bone's
 * Transform, while rays go the other way through its Inverse to meet the frame boxes. Damage zones
 * lie in model space, so their tests use no bone, just the caller's flags. Group and locator
 * indices are the caller's responsibility.
 */
#include <cfloat>

#include "Common/BaseComponents/Math/Ray.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelState.h"

// What one object's state of a model answers: locators through their bones, frame groups,
// rays and spheres against the visible frames and the enabled damage zones.
namespace models {

namespace {

// The bone transform of a state for a bone id; null for an id the state has no bone for.
const ModelState::BoneTransformState* QueryBone(const ModelState& state, int bone) {
    // Covers the -1 of a locator without a parent as well as ids past the end; callers then use
    // the untransformed value.
    if (bone < 0 || bone >= static_cast<int>(state.Bones.size())) return nullptr;
    return &state.Bones[bone];
}

} // namespace

void Model::GetLocatorTransform(math::mat4x4& out, int locator, const ModelState& state) const {
    const Locator& l = Locators[locator];
    out = l.Transform;
    // The locator's matrix is the left factor: its own transform applies first, then the bone's.
    if (const ModelState::BoneTransformState* bone = QueryBone(state, l.ParentBone))
        out = math::Multiply(l.Transform, bone->Transform);
}

void Model::GetLocatorPosition(math::vec3& out, int locator, const ModelState& state) const {
    const Locator& l = Locators[locator];
    out = l.Transform.GetTranslation();
    // Carries just the point through the bone, without building the combined matrix.
    if (const ModelState::BoneTransformState* bone = QueryBone(state, l.ParentBone))
        out.TransformCoord(bone->Transform);
}

void Model::GetLocatorDirection(math::vec3& out, int locator, const ModelState& state) const {
    const Locator& l = Locators[locator];
    // The direction is the first row of the matrix, its local x axis. TransformNormal leaves out
    // the bone's translation, and the length is not normalised here.
    out = {l.Transform(0, 0), l.Transform(0, 1), l.Transform(0, 2)};
    if (const ModelState::BoneTransformState* bone = QueryBone(state, l.ParentBone))
        out.TransformNormal(bone->Transform);
}

// Returns 0 for all hidden, 1 for all visible and 2 for mixed. Frames that are visible, visible,
// hidden give 2 at the third one; an empty group counts as hidden.
int Model::GetGroupVisibility(const ModelState& state, int group) const {
    const FrameGroup& frames = Groups[group];
    if (frames.SubFrames.empty()) return 0;
    const bool first = state.Frames[frames.SubFrames.front()].Visible;
    for (std::int32_t frame : frames.SubFrames) {
        if (state.Frames[frame].Visible != first) return 2;
    }
    return first ? 1 : 0;
}

void Model::SetGroupVisible(ModelState& state, int group, bool visible) const {
    const FrameGroup& frames = GetGroup(group);
    for (std::int32_t frame : frames.SubFrames) {
        state.Frames[frame].Visible = visible;
        // Raised even when the frame already had that visibility, but never for an empty group.
        // Effect instances hold copies of the visibility, which change when UpdateFrames runs.
        state.Flags |= ModelState::InstancesChanged;
    }
}

// Returns the lowest index among the visible frames that are hit, which need not be the nearest
// one.
int Model::FindFrameHitByRay(const ModelState& state, const math::ray& r) const {
    for (std::size_t i = 0; i < Frames.size(); ++i) {
        // A frame for which the state has no entry counts as hidden.
        if (i >= state.Frames.size() || !state.Frames[i].Visible) continue;
        const ModelState::BoneTransformState* bone = QueryBone(state, Frames[i].BoneId);
        math::ray local = r;
        // Frame boxes lie in their bone's space, so moving the ray there avoids transforming the
        // box.
        if (bone != nullptr) math::ray::Transformed(local, r, bone->Inverse);
        if (Frames[i].Box.OverlapsRay(local)) return static_cast<int>(i);
    }
    return -1;
}

bool Model::IntersectRay(math::vec3& out, const ModelState& state, const math::ray& r) const {
    float nearest = FLT_MAX;
    bool hit = false;
    for (std::size_t i = 0; i < Frames.size(); ++i) {
        if (i >= state.Frames.size() || !state.Frames[i].Visible) continue;
        const ModelState::BoneTransformState* bone = QueryBone(state, Frames[i].BoneId);
        math::ray local = r;
        if (bone != nullptr) math::ray::Transformed(local, r, bone->Inverse);
        math::vec3 entry;
        if (!Frames[i].Box.IntersectRay(entry, local)) continue;
        const float distance = (entry - r.Origin).LengthSquared();
        if (distance < nearest) {
            nearest = distance;
            out = entry;
            hit = true;
        }
    }
    // When no visible frame is hit the result is false and out keeps the caller's value.
    return hit;
}

int Model::IntersectRayDamageZones(math::vec3& out, const std::vector<std::uint8_t>& zoneFlags,
                                   const math::ray& r) const {
    float nearest = FLT_MAX;
    int found = -1;
    for (std::size_t i = 0; i < DamageZones.size(); ++i) {
        // A flag list shorter than the zones disables the rest, so an empty list disables them
        // all.
        if (i >= zoneFlags.size() || zoneFlags[i] == 0) continue;
        math::vec3 entry;
        if (!DamageZones[i].Box.IntersectRay(entry, r)) continue;
        // Squared distances sort like real ones and save the root: entries 3 and 2 away compare as
        // 9 and 4, so the second wins. On a tie the lower index stays.
        const float distance = (entry - r.Origin).LengthSquared();
        if (distance < nearest) {
            nearest = distance;
            out = entry;
            found = static_cast<int>(i);
        }
    }
    return found;
}

void Model::CollectDamageZoneHits(std::vector<DamageZoneHit>& out,
                                  const std::vector<std::uint8_t>& zoneFlags,
                                  const math::vec3& centre, float radius) const {
    // Hits of an earlier call are dropped first; the new ones follow in zone order, not by
    // distance.
    out.clear();
    for (std::size_t i = 0; i < DamageZones.size(); ++i) {
        if (i >= zoneFlags.size() || zoneFlags[i] == 0) continue;
        math::vec3 contact;
        if (DamageZones[i].Box.SphereContact(contact, centre, radius))
            out.push_back({static_cast<std::int32_t>(i), contact});
    }
}

} // namespace models
