/*
 * Walks a model and throws at the first index or count that does not fit the array it refers to.
 * The skeleton is checked first, because that proves BoneCount to be non-negative and equal to the
 * real number of bones; palettes, locators and animation sets are then measured against it. The
 * model is only read, never repaired.
 */
#include "Common/GameComponents/Models/ModelValidation.h"

#include <vector>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/Models/Model.h"

namespace models {

namespace {

// With size 3 the values 0 to 2 pass while -1 and 3 fail; with size 0 every value fails.
bool IsIndex(std::int64_t value, std::size_t size) {
    return value >= 0 && static_cast<std::uint64_t>(value) < size;
}

void ValidateSubset(const Model& model, const Subset& subset, std::size_t index) {
    const std::wstring& name = model.GetName();
    if (!IsIndex(subset.MeshId, model.Meshes.size())) {
        throw COMMON_FAILURE(L"Incorrect MeshId(%i) of subset %i in Model(%s)") % subset.MeshId %
            index % name;
    }
    if (subset.FrameCount > kMaxSubsetFrames) {
        throw COMMON_FAILURE(L"Subset %i of Model(%s) draws %i frames, more than %i") % index %
            name % subset.FrameCount % kMaxSubsetFrames;
    }
    // A subset with FrameCount 0 draws no frames, so its StartFrame does not matter.
    if (subset.FrameCount > 0) {
        // One past the last frame, added in 64 bits so that a huge StartFrame cannot overflow the
        // sum. StartFrame 4 with 3 frames gives 7, which passes in a model of 7 frames; in one of
        // 6 the message names frames 4..6.
        const std::int64_t end = std::int64_t(subset.StartFrame) + subset.FrameCount;
        if (subset.StartFrame < 0 || end > static_cast<std::int64_t>(model.Frames.size())) {
            throw COMMON_FAILURE(L"Incorrect frames %i..%i of subset %i in Model(%s)") %
                subset.StartFrame % (end - 1) % index % name;
        }
    }
    if (subset.BonePalette.size() > kMaxPaletteBones) {
        throw COMMON_FAILURE(L"Subset %i of Model(%s) has %i palette bones, more than %i") % index %
            name % subset.BonePalette.size() % kMaxPaletteBones;
    }
    for (const std::int32_t bone : subset.BonePalette) {
        // The cast relies on ValidateSkeleton having refused a negative BoneCount.
        if (!IsIndex(bone, static_cast<std::size_t>(model.BoneCount))) {
            throw COMMON_FAILURE(L"Incorrect palette bone(%i) of subset %i in Model(%s)") % bone %
                index % name;
        }
    }
}

} // namespace

void ValidateSkeleton(const Model& model) {
    const std::wstring& name = model.GetName();
    std::size_t bones = 0;
    // Counted from the tree itself, as BoneCount is only what the model claims. Without a root
    // there are 0 bones, and then any frame fails below.
    if (model.RootBone) model.RootBone->ForEach([&](const Bone&) { ++bones; });
    if (model.BoneCount < 0 || static_cast<std::size_t>(model.BoneCount) != bones) {
        throw COMMON_FAILURE(L"Incorrect BoneCount(%i) for Model(%s): it has %i bones") %
            model.BoneCount % name % bones;
    }
    // As many ids as bones, all in range and none repeated, means that every id is used exactly
    // once. Three bones with ids 0, 2, 2 fail at the second 2, so the missing 1 needs no search of
    // its own.
    std::vector<bool> seen(bones, false);
    if (model.RootBone) {
        model.RootBone->ForEach([&](const Bone& bone) {
            // The range test has to come first, since it guards the access to seen.
            if (!IsIndex(bone.Id, bones) || seen[static_cast<std::size_t>(bone.Id)]) {
                throw COMMON_FAILURE(L"Incorrect bone id(%i) of bone %s in Model(%s)") % bone.Id %
                    bone.Name % name;
            }
            seen[static_cast<std::size_t>(bone.Id)] = true;
        });
    }
    for (const Frame& frame : model.Frames) {
        if (!IsIndex(frame.BoneId, bones)) {
            throw COMMON_FAILURE(L"Incorrect BoneId(%i) of frame %s in Model(%s)") % frame.BoneId %
                frame.FrameName % name;
        }
    }
}

void ValidateModel(const Model& model) {
    ValidateSkeleton(model);
    const std::wstring& name = model.GetName();
    const std::size_t bones = static_cast<std::size_t>(model.BoneCount);
    for (std::size_t i = 0; i < model.Subsets.size(); ++i)
        ValidateSubset(model, model.Subsets[i], i);
    for (const FrameGroup& group : model.Groups) {
        for (const std::int32_t frame : group.SubFrames) {
            if (!IsIndex(frame, model.Frames.size())) {
                throw COMMON_FAILURE(L"Incorrect frame(%i) in group %s of Model(%s)") % frame %
                    group.Name % name;
            }
        }
    }
    for (const Locator& locator : model.Locators) {
        // -1 is the one value allowed outside the bones: a locator without a parent bone.
        if (locator.ParentBone != -1 && !IsIndex(locator.ParentBone, bones)) {
            throw COMMON_FAILURE(L"Incorrect ParentBone(%i) of locator %s in Model(%s)") %
                locator.ParentBone % locator.Name % name;
        }
    }
    for (const AnimationTrack& track : model.Animation.Tracks) {
        for (const AnimationSet& set : track.Sets) {
            // No -1 exception here, because a set without a bone would have nothing to drive.
            if (!IsIndex(set.Target, bones)) {
                throw COMMON_FAILURE(L"Incorrect target bone(%i) in track %s of Model(%s)") %
                    set.Target % track.Name % name;
            }
        }
    }
}

} // namespace models
