#pragma once
#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Common/Counted.h"

#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/MeshSubset.h"
#include "Common/Engine/RenderMesh.h"

namespace render {

class EffectInstance;

// The draws of a frame, grouped by effect in priority order and, below each effect, in a tree
// whose shape the effect instances choose (their PassType at each depth): instances that are
// Equal share a node and set their parameters once, equal meshes share a draw item. Drawing
// walks the tree once per pass of each effect.
//
// Node types: 1 instance nodes below, merged; 2 draw items below, merged; 3 instance nodes,
// never merged; 4 draw items, never merged; 5 a leaf.
class RenderQueue {
public:
    RenderQueue();
    ~RenderQueue();
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    // Queues one draw of the mesh's subset with the instance. An instance whose pass type at
    // depth 0 is not 1..5 queues nothing.
    void Add(RenderMeshPtr mesh, const MeshSubset& subset, EffectInstance& instance);
    // The same for a mesh that is not a render mesh (an instancing batch); the queue holds a
    // reference to its counted owner until it is cleared.
    void Add(MeshInterface& mesh, common::basic_counted& owner, const MeshSubset& subset,
             EffectInstance& instance);
    // Draws everything queued, effect by effect, pass by pass.
    void Draw();
    // Releases the queued effects and meshes and empties the pools, keeping their room; the
    // high-water marks keep the largest counts seen.
    void Clear();

    // What the pools hold now.
    std::size_t GetGroupCount() const { return groups_.size(); }
    std::size_t GetDrawItemCount() const { return items_.size(); }
    std::size_t GetInstanceNodeCount() const { return instances_.size(); }
    std::size_t GetBlockCount() const { return blocks_.size(); }
    // The largest element counts the pools held at a clear.
    float GetGroupHighWater() const { return groupHighWater_; }
    float GetDrawItemHighWater() const { return itemHighWater_; }
    float GetInstanceNodeHighWater() const { return instanceHighWater_; }
    float GetBlockHighWater() const { return blockHighWater_; }

private:
    static constexpr std::int32_t kNone = -1;
    static constexpr std::int32_t kBlockSize = 6;

    struct Group {
        BasicEffectPtr effect;
        std::int32_t type = 0;
        std::int32_t firstBlock = kNone;
    };
    // Up to six children of a node; a node's children are the chain of its blocks.
    struct Block {
        std::int32_t count = 0;
        std::int32_t children[kBlockSize] = {};
        std::int32_t next = kNone;
    };
    struct DrawItem {
        EffectInstance* instance = nullptr;
        MeshInterface* mesh = nullptr;
        boost::intrusive_ptr<common::basic_counted> owner; // keeps the mesh alive
        MeshSubset subset;
        std::int32_t depth = 0;
        std::int32_t type = 0;
        std::int32_t firstBlock = kNone;
    };
    struct InstanceNode {
        EffectInstance* instance = nullptr;
        std::int32_t type = 0;
        std::int32_t depth = 0;
        std::int32_t firstBlock = kNone;
    };

    // The draw being added.
    struct PendingDraw {
        EffectInstance& instance;
        MeshInterface* mesh;
        common::basic_counted* owner;
        const MeshSubset& subset;
    };

    // Adds the draw below a node of the given type whose children start at firstBlock (an
    // index member of the node, taken again after every pool growth).
    enum class Parent { Group, Item, Instance };
    void AddBelow(Parent parent, std::int32_t index, std::int32_t nodeType, std::int32_t depth,
                  const PendingDraw& draw);
    void ContinueBelowInstance(std::int32_t node, std::int32_t depth, const PendingDraw& draw);
    void ContinueBelowItem(std::int32_t item, std::int32_t depth, const PendingDraw& draw);
    std::int32_t& FirstBlockOf(Parent parent, std::int32_t index);
    void AppendChild(Parent parent, std::int32_t index, std::int32_t child);

    void AddDraw(MeshInterface* mesh, common::basic_counted* owner, const MeshSubset& subset,
                 EffectInstance& instance);
    void WalkInstances(std::int32_t firstBlock, MeshInterface* mesh, const MeshSubset& subset);
    void WalkItems(std::int32_t firstBlock);

    template <class T>
    static void Grow(std::vector<T>& pool);

    std::vector<Group> groups_;
    std::vector<Block> blocks_;
    std::vector<DrawItem> items_;
    std::vector<InstanceNode> instances_;
    float groupHighWater_ = 0.0f;
    float itemHighWater_ = 0.0f;
    float instanceHighWater_ = 0.0f;
    float blockHighWater_ = 0.0f;
};

} // namespace render
