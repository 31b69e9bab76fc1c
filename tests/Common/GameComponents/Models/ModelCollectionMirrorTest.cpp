// The model records whose collections are written by the archives' collection items, against
// mirrors holding the standard containers the serialization library writes itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/serialization/vector.hpp>

#include "../../BaseComponents/Archives/CollectionMirrors.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/GameComponents/Models/Bone.h"
#include "ModelTestSupport.h"

namespace {

using mirror_testing::ExpectMirrorBytes;
using mirror_testing::ItemView;

// Bone: "Childs" as the library's vector of bone pointers.
struct MirrorBone {
    std::wstring Name;
    std::int32_t Id = 0;
    math::mat4x4 DefTransform;
    // The mirror owns its children through raw pointers, because the library then writes a vector
    // of pointers to bones; the destructor frees them.
    std::vector<MirrorBone*> Childs;
    bool Animated = false;

    // Each child is built by this same constructor, so copying the root copies the whole tree
    // beneath it.
    explicit MirrorBone(const models::Bone& bone)
        : Name(bone.Name), Id(bone.Id), DefTransform(bone.DefTransform), Animated(bone.Animated) {
        for (const auto& child : bone.Childs)
            Childs.push_back(new MirrorBone(*child));
    }
    // Boost.Serialization default-constructs an object that it loads through a pointer.
    MirrorBone() = default;
    ~MirrorBone() {
        for (MirrorBone* child : Childs)
            delete child;
    }
    // A member-by-member copy would share the children and delete them twice.
    MirrorBone(const MirrorBone&) = delete;
    MirrorBone& operator=(const MirrorBone&) = delete;

    // The items must stay in the order in which models::Bone writes its own. The comparison is of
    // bytes, so a field moved or added there has to be moved or added here too.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        using boost::serialization::make_nvp;
        ar& make_nvp("Name", Name);
        ar& make_nvp("Id", Id);
        ar& make_nvp("DefTransform", DefTransform);
        ar& make_nvp("Childs", Childs);
        ar& make_nvp("Animated", Animated);
    }
};

struct MirrorFrameGroup {
    std::wstring Name;
    // A copy of the group's list in the standard container, which the library writes with its own
    // vector code.
    std::vector<std::int32_t> SubFrames;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& boost::serialization::make_nvp("Name", Name);
        ar& boost::serialization::make_nvp("SubFrames", SubFrames);
    }
};

struct MirrorAnimationTrack {
    // Declared ahead of Sets, whose initialiser reads it; members are initialised in declaration
    // order. It refers to the caller's track, so the mirror must not outlive that track, and being
    // const it can be saved but not loaded.
    const models::AnimationTrack& track;
    std::vector<models::AnimationSet> Sets = track.Sets;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        using boost::serialization::make_nvp;
        ar& make_nvp("Name", track.Name);
        ar& make_nvp("Loop", track.Loop);
        ar& make_nvp("TrackTime", track.TrackTime);
        ar& make_nvp("Sets", Sets);
    }
};

struct MirrorAnimation {
    // The elements are real AnimationTrack records that write themselves, so only the outer
    // collection differs from the original. The Sets inside each track are compared through
    // MirrorAnimationTrack.
    std::vector<models::AnimationTrack> Tracks;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& boost::serialization::make_nvp("Tracks", Tracks);
    }
};

struct MirrorSubset {
    // A whole copy, but its fields are handed to the archive one by one, so the subset's own
    // serialize takes no part in the mirror's bytes.
    models::Subset subset;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        using boost::serialization::make_nvp;
        ar& make_nvp("GeometryMeshSubset", subset.GeometryMeshSubset);
        ar& make_nvp("MeshId", subset.MeshId);
        ar& make_nvp("Material", subset.Material);
        ar& make_nvp("StartFrame", subset.StartFrame);
        ar& make_nvp("FrameCount", subset.FrameCount);
        ar& make_nvp("BonePalette", subset.BonePalette);
        ar& make_nvp("EffectClass", subset.EffectClass);
        ar& make_nvp("DamageTexture", subset.DamageTexture);
    }
};

// The model's own collections in the library's vectors; the meshes, which the model owns and
// cannot be copied, through views of them.
struct MirrorModel {
    // This has to come first, since the initialisers below read it. The meshes are only viewed and
    // several fields are written straight from the model, so it must outlive the mirror.
    models::Model& model;
    std::vector<models::Frame> Frames = model.Frames;
    std::vector<ItemView<render::Mesh>> Meshes = mirror_testing::ViewsOf(model.Meshes);
    std::vector<models::Subset> Subsets = model.Subsets;
    std::vector<models::FrameGroup> Groups = model.Groups;
    std::vector<models::Locator> Locators = model.Locators;
    std::vector<models::DamageZone> DamageZones = model.DamageZones;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        using boost::serialization::make_nvp;
        // make_nvp takes its value by reference, so the pointer needs a named variable. The bones
        // under it write themselves here; their child lists are compared separately through
        // MirrorBone.
        const models::Bone* root = model.RootBone.get();
        ar& make_nvp("RootBone", root);
        ar& make_nvp("Frames", Frames);
        ar& make_nvp("Meshes", Meshes);
        ar& make_nvp("Subsets", Subsets);
        ar& make_nvp("Groups", Groups);
        ar& make_nvp("Locators", Locators);
        // The animation also writes itself here, and MirrorAnimation covers its track list.
        ar& make_nvp("Animation", model.Animation);
        ar& make_nvp("BoneCount", model.BoneCount);
        ar& make_nvp("Box", model.Box);
        ar& make_nvp("PathSurface0", model.PathSurface0);
        ar& make_nvp("PathSurface1", model.PathSurface1);
        ar& make_nvp("PathSurface2", model.PathSurface2);
        ar& make_nvp("DamageZones", DamageZones);
        ar& make_nvp("MaxSquare", model.MaxSquare);
        ar& make_nvp("IgnoreSquare", model.IgnoreSquare);
        ar& make_nvp("FullSquare", model.FullSquare);
    }
};

class ModelCollectionMirror : public models_test::ModelFolderTest {};

TEST_F(ModelCollectionMirror, EveryModelRecordWritesItsCollectionsAsTheLibrary) {
    const boost::intrusive_ptr<models::Model> model = models_test::MakeFullModel();
    // Empty collections would let the comparison pass without writing an item, and without tracks
    // the track loop below would compare nothing.
    ASSERT_FALSE(model->Meshes.empty());
    ASSERT_FALSE(model->Animation.Tracks.empty());
    {
        SCOPED_TRACE("Model");
        ExpectMirrorBytes("Model", *model, MirrorModel{*model});
    }
    {
        SCOPED_TRACE("Bone");
        const models::Bone* root = model->RootBone.get();
        ASSERT_FALSE(root->Childs.empty());
        MirrorBone mirror(*root);
        // Both sides are passed as pointers, so that the archive writes the same pointer records
        // around the two trees.
        const MirrorBone* mirrorRoot = &mirror;
        ExpectMirrorBytes("RootBone", root, mirrorRoot);
    }
    for (const models::FrameGroup& group : model->Groups) {
        SCOPED_TRACE("FrameGroup");
        ExpectMirrorBytes("Group", group, MirrorFrameGroup{group.Name, group.SubFrames});
    }
    for (const models::Subset& subset : model->Subsets) {
        SCOPED_TRACE("Subset");
        ExpectMirrorBytes("Subset", subset, MirrorSubset{subset});
    }
    for (const models::AnimationTrack& track : model->Animation.Tracks) {
        SCOPED_TRACE("AnimationTrack");
        ExpectMirrorBytes("Track", track, MirrorAnimationTrack{track});
    }
    {
        SCOPED_TRACE("Animation");
        // The braces copy the tracks into the mirror's vector, so both sides write equal values
        // and only the container code can differ.
        ExpectMirrorBytes("Animation", model->Animation, MirrorAnimation{model->Animation.Tracks});
    }
}

} // namespace
