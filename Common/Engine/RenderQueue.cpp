/*
 * Collects draws into a tree per effect and replays it pass by pass. Adding finds or makes the
 * effect's group, then AddBelow and the two ContinueBelow methods take turns going down one depth
 * at a time, reusing a matching node or appending a new one. Nodes live in shared pools and refer
 * to each other by index, which stays valid when a pool grows. Draw only reads the tree, so it can
 * be repeated until Clear empties it. Effects and mesh owners are held by reference count, but
 * effect instances are plain pointers and must outlive their stay in the queue.
 */
#include "Common/Engine/RenderQueue.h"

#include <algorithm>

#include "Common/Engine/EffectInstance.h"

namespace render {
namespace {

constexpr std::size_t kInitialGroups = 20;
constexpr std::size_t kInitialNodes = 1000;

// For a group, a type outside 1 and 3 means draw items, so type 5 at depth 0 still gets a draw
// item below it, as type 4 does.
bool HasInstanceChildren(std::int32_t type) {
    return type == 1 || type == 3;
}

bool MergesChildren(std::int32_t type) {
    return type == 1 || type == 2;
}

} // namespace

RenderQueue::RenderQueue() {
    groups_.reserve(kInitialGroups);
    blocks_.reserve(kInitialNodes);
    items_.reserve(kInitialNodes);
    instances_.reserve(kInitialNodes);
}

RenderQueue::~RenderQueue() = default;

// Called just before one element is added. Growing moves the elements, so a reference into the
// pool must not be used across this call.
template <class T>
void RenderQueue::Grow(std::vector<T>& pool) {
    // A full pool doubles (an empty one starts with 8) and never shrinks.
    if (pool.size() == pool.capacity()) pool.reserve(pool.capacity() ? pool.capacity() * 2 : 8);
}

// The same object is passed twice because RenderMesh is both the drawable interface and the
// counted owner; the draw item takes its own reference, so the caller may drop the mesh
// afterwards.
void RenderQueue::Add(RenderMeshPtr mesh, const MeshSubset& subset, EffectInstance& instance) {
    AddDraw(mesh.get(), mesh.get(), subset, instance);
}

void RenderQueue::Add(MeshInterface& mesh, common::basic_counted& owner, const MeshSubset& subset,
                      EffectInstance& instance) {
    AddDraw(&mesh, &owner, subset, instance);
}

void RenderQueue::AddDraw(MeshInterface* mesh, common::basic_counted* owner,
                          const MeshSubset& subset, EffectInstance& instance) {
    const std::int32_t type = instance.PassType(0);
    if (type < 1 || type > 5) return;
    BasicEffectPtr effect = instance.GetEffect();
    if (!effect) return;

    // The effect's group, or a new one before the first group of greater priority: equal
    // priorities keep the order of arrival.
    const std::int32_t priority = effect->GetPriority();
    std::size_t position = groups_.size();
    bool found = false;
    // Groups are kept sorted by priority, so the search may stop at the first greater one: with
    // groups of priority 1 and 3, a new effect of priority 2 goes in at index 1. This relies on an
    // effect keeping its priority while queued; otherwise the search could stop before reaching
    // its group.
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        if (groups_[i].effect == effect) {
            position = i;
            found = true;
            break;
        }
        if (groups_[i].effect->GetPriority() > priority) {
            position = i;
            break;
        }
    }
    if (!found) {
        Grow(groups_);
        Group group;
        group.effect = effect;
        // The first draw fixes the group's type; later draws of the same effect follow it,
        // whatever their own type at depth 0.
        group.type = type;
        // Inserting shifts the later groups, which is harmless because no node stores a group's
        // index.
        groups_.insert(groups_.begin() + static_cast<std::ptrdiff_t>(position), group);
    }
    const std::int32_t index = static_cast<std::int32_t>(position);
    AddBelow(Parent::Group, index, groups_[position].type, 0, {instance, mesh, owner, subset});
}

std::int32_t& RenderQueue::FirstBlockOf(Parent parent, std::int32_t index) {
    switch (parent) {
        case Parent::Group:
            return groups_[static_cast<std::size_t>(index)].firstBlock;
        case Parent::Item:
            return items_[static_cast<std::size_t>(index)].firstBlock;
        default:
            return instances_[static_cast<std::size_t>(index)].firstBlock;
    }
}

// Children keep their order of arrival. The chain is followed to its last block, and a new block
// is linked when there is none or it is full: the seventh child opens a second block at slot 0.
void RenderQueue::AppendChild(Parent parent, std::int32_t index, std::int32_t child) {
    std::int32_t last = FirstBlockOf(parent, index);
    while (last != kNone && blocks_[static_cast<std::size_t>(last)].next != kNone) {
        last = blocks_[static_cast<std::size_t>(last)].next;
    }
    if (last == kNone || blocks_[static_cast<std::size_t>(last)].count == kBlockSize) {
        Grow(blocks_);
        blocks_.emplace_back();
        const std::int32_t block = static_cast<std::int32_t>(blocks_.size() - 1);
        if (last == kNone) {
            FirstBlockOf(parent, index) = block;
        } else {
            // Goes through the index again, since adding the block may have moved the whole pool.
            blocks_[static_cast<std::size_t>(last)].next = block;
        }
        last = block;
    }
    Block& block = blocks_[static_cast<std::size_t>(last)];
    block.children[block.count++] = child;
}

// nodeType is the parent's type and decides what kind of child is made; the child's own type comes
// from PassType one depth further. With pass types 1, 2, 5 a draw makes an instance node at depth
// 0 and a draw item at depth 1 that is a leaf. A second draw with an Equal instance and another
// mesh shares the node and adds one item. The recursion relies on PassType leading to a leaf at
// some depth.
void RenderQueue::AddBelow(Parent parent, std::int32_t index, std::int32_t nodeType,
                           std::int32_t depth, const PendingDraw& draw) {
    const bool instanceChildren = HasInstanceChildren(nodeType);
    if (MergesChildren(nodeType)) {
        for (std::int32_t b = FirstBlockOf(parent, index); b != kNone;
             b = blocks_[static_cast<std::size_t>(b)].next) {
            const Block& block = blocks_[static_cast<std::size_t>(b)];
            for (std::int32_t i = 0; i < block.count; ++i) {
                const std::int32_t child = block.children[i];
                if (instanceChildren) {
                    const InstanceNode& node = instances_[static_cast<std::size_t>(child)];
                    if (node.instance->Equals(depth, draw.instance)) {
                        // The existing node keeps its first instance, whose parameters then serve
                        // the merged draw too. The call below may grow the pools, so block and
                        // node are not touched after it.
                        ContinueBelowInstance(child, depth + 1, draw);
                        return;
                    }
                } else {
                    const DrawItem& item = items_[static_cast<std::size_t>(child)];
                    // Items match on mesh pointer and subset alone; the instances are not compared
                    // here.
                    if (item.mesh == draw.mesh && item.subset == draw.subset) {
                        ContinueBelowItem(child, depth + 1, draw);
                        return;
                    }
                }
            }
        }
    }
    if (instanceChildren) {
        Grow(instances_);
        InstanceNode node;
        node.instance = &draw.instance;
        node.depth = depth;
        node.type = draw.instance.PassType(depth + 1);
        instances_.push_back(node);
        const std::int32_t child = static_cast<std::int32_t>(instances_.size() - 1);
        AppendChild(parent, index, child);
        ContinueBelowInstance(child, depth + 1, draw);
    } else {
        Grow(items_);
        DrawItem item;
        item.instance = &draw.instance;
        item.mesh = draw.mesh;
        item.owner = draw.owner;
        item.subset = draw.subset;
        item.depth = depth;
        item.type = draw.instance.PassType(depth + 1);
        items_.push_back(std::move(item));
        const std::int32_t child = static_cast<std::int32_t>(items_.size() - 1);
        AppendChild(parent, index, child);
        ContinueBelowItem(child, depth + 1, draw);
    }
}

// The depth passed in is that of the children, already one more than the node's own.
void RenderQueue::ContinueBelowInstance(std::int32_t node, std::int32_t depth,
                                        const PendingDraw& draw) {
    const std::int32_t type = instances_[static_cast<std::size_t>(node)].type;
    switch (type) {
        case 1:
        case 3:
            if (draw.mesh == nullptr) {
                // No mesh is left to place, which is the case below a draw item, so the node ends
                // the branch and draws the mesh handed down to it.
                instances_[static_cast<std::size_t>(node)].type = 5;
            } else {
                AddBelow(Parent::Instance, node, type, depth, draw);
            }
            break;
        case 2:
        case 4:
            AddBelow(Parent::Instance, node, type, depth, draw);
            break;
        default:
            break;
    }
}

void RenderQueue::ContinueBelowItem(std::int32_t item, std::int32_t depth,
                                    const PendingDraw& draw) {
    const std::int32_t type = items_[static_cast<std::size_t>(item)].type;
    switch (type) {
        case 1:
        case 3:
            // An instance node without a mesh: a leaf that draws this item's mesh.
            AddBelow(Parent::Item, item, type, depth,
                     {draw.instance, nullptr, nullptr, draw.subset});
            break;
        case 4:
        case 5:
            // Types 4 and 5 both end the branch here, because a draw item has no draw items as
            // children.
            items_[static_cast<std::size_t>(item)].type = 5;
            break;
        default:
            break;
    }
}

void RenderQueue::Draw() {
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const BasicEffectPtr effect = groups_[g].effect;
        const std::int32_t passes = effect->Begin();
        for (std::int32_t pass = 0; pass < passes; ++pass) {
            effect->BeginPass(pass);
            // Children are bare indices, and only the parent's type tells whether they point into
            // the instance pool or the item pool. Both walks must therefore read the type as
            // AddBelow did.
            if (HasInstanceChildren(groups_[g].type)) {
                WalkInstances(groups_[g].firstBlock, nullptr, MeshSubset());
            } else {
                WalkItems(groups_[g].firstBlock);
            }
            effect->EndPass();
        }
        effect->End();
    }
}

void RenderQueue::WalkInstances(std::int32_t firstBlock, MeshInterface* mesh,
                                const MeshSubset& subset) {
    for (std::int32_t b = firstBlock; b != kNone; b = blocks_[static_cast<std::size_t>(b)].next) {
        for (std::int32_t i = 0; i < blocks_[static_cast<std::size_t>(b)].count; ++i) {
            const InstanceNode node = instances_[static_cast<std::size_t>(
                blocks_[static_cast<std::size_t>(b)].children[i])];
            // Parameters are set before going down, so one call serves every draw below this node,
            // and deeper levels set theirs afterwards.
            node.instance->SetPassParameters(node.depth);
            switch (node.type) {
                case 1:
                case 3:
                    WalkInstances(node.firstBlock, mesh, subset);
                    break;
                case 2:
                case 4:
                    WalkItems(node.firstBlock);
                    break;
                case 5:
                    // The mesh comes from the draw item above, whose walk has already bound its
                    // streams; directly below a group there is none.
                    if (mesh != nullptr) mesh->Draw(subset);
                    break;
                default:
                    break;
            }
        }
    }
}

void RenderQueue::WalkItems(std::int32_t firstBlock) {
    for (std::int32_t b = firstBlock; b != kNone; b = blocks_[static_cast<std::size_t>(b)].next) {
        for (std::int32_t i = 0; i < blocks_[static_cast<std::size_t>(b)].count; ++i) {
            const std::size_t index =
                static_cast<std::size_t>(blocks_[static_cast<std::size_t>(b)].children[i]);
            EffectInstance* instance = items_[index].instance;
            MeshInterface* const mesh = items_[index].mesh;
            // Held while drawing: a draw may release the queue's own reference.
            const boost::intrusive_ptr<common::basic_counted> owner = items_[index].owner;
            const MeshSubset subset = items_[index].subset;
            const std::int32_t type = items_[index].type;
            instance->SetPassParameters(items_[index].depth);
            // A draw item without a mesh (a leaf instance came below an instance node) has
            // nothing to draw.
            if (mesh == nullptr) continue;
            // Streams are bound once per item, and the instance leaves below then draw from them
            // without binding again.
            mesh->SetStreams(subset);
            switch (type) {
                case 1:
                case 3:
                    WalkInstances(items_[index].firstBlock, mesh, subset);
                    break;
                case 4:
                case 5:
                    mesh->Draw(subset);
                    break;
                default:
                    break;
            }
        }
    }
}

// The marks have to be taken before the pools are emptied. Clearing a vector destroys its
// elements, which drops the effect and owner references, but keeps its capacity for the next round
// of draws.
void RenderQueue::Clear() {
    groupHighWater_ = std::max(groupHighWater_, static_cast<float>(groups_.size()));
    itemHighWater_ = std::max(itemHighWater_, static_cast<float>(items_.size()));
    instanceHighWater_ = std::max(instanceHighWater_, static_cast<float>(instances_.size()));
    blockHighWater_ = std::max(blockHighWater_, static_cast<float>(blocks_.size()));
    groups_.clear();
    items_.clear();
    instances_.clear();
    blocks_.clear();
}

} // namespace render
