#pragma once
#include <cstdint>
#include <vector>

#include "Common/BaseComponents/Math/Matrix.h"

namespace models {

class Bone;
class ModelState;

// A bone hierarchy laid out in one array, parents before children in the hierarchy's own
// depth-first order, so that composing a state's transforms reads the bones in memory order
// rather than chasing one heap node per bone.
class BoneTable {
public:
    struct Entry {
        math::mat4x4 DefTransform;
        std::int32_t Id = 0;        // the bone's entry in a model state
        std::int32_t ParentId = -1; // the parent bone's entry; -1 at the root
        bool Animated = false;
    };

    BoneTable() = default;
    // The hierarchy under root (null: no bones).
    explicit BoneTable(const Bone* root);

    // Composes the model-space transform and its inverse of every bone into the state, each
    // bone after its parent. A bone reads its parent's transform from the state's entry of the
    // parent's id as the composing stands, which is what a recursive walk handing each child
    // its parent's entry sees.
    void Compose(ModelState& state) const;

    const std::vector<Entry>& Entries() const { return entries_; }
    // The same entries, matrices compared bit for bit.
    bool operator==(const BoneTable& other) const;

private:
    std::vector<Entry> entries_;
};

} // namespace models
