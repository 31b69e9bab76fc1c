/*
 * Flattens a bone tree into an array and fills a model state's bone matrices in one pass over it.
 * The constructor puts a parent ahead of its children, and Compose relies on that, because it
 * reads the parent's transform from the same state it is filling. Bone ids are used unchecked as
 * indices into state.Bones, so the state must have an entry for every id in the table.
 */
#include "Common/GameComponents/Models/BoneTable.h"

#include <algorithm>
#include <cstring>

#include "Common/GameComponents/Models/Bone.h"
#include "Common/GameComponents/Models/ModelState.h"

namespace models {

BoneTable::BoneTable(const Bone* root) {
    if (root == nullptr) return;
    // A stack of pending bones, the next sibling on top, keeps the depth-first order without
    // recursion however deep the hierarchy.
    struct Pending {
        const Bone* bone;
        std::int32_t parentId;
    };
    std::vector<Pending> pending{{root, -1}};
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        const Bone& bone = *next.bone;
        Entry entry;
        entry.DefTransform = bone.DefTransform;
        entry.Id = bone.Id;
        entry.ParentId = next.parentId;
        entry.Animated = bone.Animated;
        entries_.push_back(entry);
        // Pushing in reverse leaves the first child on top. For a root with children A and B,
        // where A has a child C, the entries come out as root, A, C, B.
        for (auto child = bone.Childs.rbegin(); child != bone.Childs.rend(); ++child)
            pending.push_back({child->get(), bone.Id});
    }
}

bool BoneTable::operator==(const BoneTable& other) const {
    return std::equal(
        entries_.begin(), entries_.end(), other.entries_.begin(), other.entries_.end(),
        [](const Entry& a, const Entry& b) {
            return a.Id == b.Id && a.ParentId == b.ParentId && a.Animated == b.Animated &&
                   std::memcmp(&a.DefTransform, &b.DefTransform, sizeof a.DefTransform) == 0;
        });
}

void BoneTable::Compose(ModelState& state) const {
    static constexpr math::mat4x4 kRootParent;
    for (const Entry& entry : entries_) {
        ModelState::BoneTransformState& bone = state.Bones[static_cast<std::size_t>(entry.Id)];
        const math::mat4x4& parent =
            entry.ParentId < 0 ? kRootParent
                               : state.Bones[static_cast<std::size_t>(entry.ParentId)].Transform;
        if (entry.Animated) {
            math::MultiplyTo(bone.Transform, bone.Local, parent);
        } else {
            math::MultiplyTo(bone.Transform, bone.Local, entry.DefTransform);
            bone.Transform.Multiply(parent);
        }
        // The inverse is taken once the parent has been multiplied in, so it undoes the whole
        // model-space transform and not just the local part.
        math::mat4x4::FastInverse(bone.Inverse, bone.Transform);
    }
}

} // namespace models
