#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Math/Matrix.h"

namespace models {

// A node of a model's bone hierarchy, as files store it; it owns its children. The model
// poses its states from a flat copy (BoneTable).
class Bone {
public:
    // The deepest hierarchy a file may hold: far beyond any real skeleton, and shallow enough
    // that reading and walking it stays within the stack.
    static constexpr int kMaxDepth = 256;

    Bone();
    ~Bone();
    Bone(const Bone&) = delete;
    Bone& operator=(const Bone&) = delete;

    // The bone of this id in the subtree, or null. Ids are numbered in pre-order, so the walk
    // descends only into the child whose subtree can hold the id.
    Bone* FindById(std::int32_t id);
    const Bone* FindById(std::int32_t id) const;

    // Calls visit(bone) for every bone of the subtree, parents before children.
    template <class Visit>
    void ForEach(Visit&& visit) const {
        visit(*this);
        for (const std::unique_ptr<Bone>& child : Childs)
            child->ForEach(visit);
    }

    std::wstring Name;
    std::int32_t Id = 0; // index of the bone's entry in a model state
    // The default transform relative to the parent.
    math::mat4x4 DefTransform;
    std::vector<std::unique_ptr<Bone>> Childs;
    // An animated bone takes its local transform from the animation; any other keeps
    // DefTransform and may carry an extra local transform in front of it.
    bool Animated = false;

private:
    friend class boost::serialization::access;
    // "Name", "Id", "DefTransform", "Childs" (pointers, in child order), "Animated".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A bone pointer item in the library's pointer form (null for none). Loading refuses, with
// the archive's exception, a pointer that is not a bone made for it (a reference to a bone
// read before would give one bone two owners) and a hierarchy deeper than Bone::kMaxDepth.
template <class Archive>
void SaveBonePointer(Archive& ar, const char* name, const Bone* bone);
template <class Archive>
std::unique_ptr<Bone> LoadBonePointer(Archive& ar, const char* name);

} // namespace models
