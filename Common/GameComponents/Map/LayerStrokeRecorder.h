#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace map {

struct MapLeaf;

// The layer states one merge stroke of the editor touches, leaf by leaf, so that the stroke
// can be undone: per leaf, the kind-1 undo string of every layer the stroke changed or removed,
// taken before the stroke reached it, and whether the stroke gave the leaf's patch the target
// layer. Not persistent.
class LayerStrokeRecorder {
public:
    struct LeafState {
        std::map<std::int32_t, std::string> Layers; // by layer id
        bool TargetAdded = false;
    };
    using States = std::map<const MapLeaf*, LeafState>;

    explicit LayerStrokeRecorder(std::int32_t targetLayer) : targetLayer_(targetLayer) {}

    // The leaf whose patch the next merge edits.
    void SetLeaf(const MapLeaf* leaf) { leaf_ = leaf; }
    std::int32_t GetTargetLayer() const { return targetLayer_; }

    // Keeps the layer's undo string from the current leaf's patch, unless one is kept for it
    // already: later calls keep the first state. For the target layer the added mark is
    // cleared.
    void KeepLayerState(std::int32_t layerId);
    // The stroke gave the current leaf's patch the target layer.
    void MarkTargetAdded();
    // Drops the layer's kept string (and, for the target, the added mark) of the current leaf.
    void ForgetLayerState(std::int32_t layerId);

    // The current leaf's entry; null when the stroke has not touched the leaf.
    const LeafState* GetLeafState() const;
    const States& GetStates() const { return states_; }

private:
    States states_;
    const MapLeaf* leaf_ = nullptr;
    std::int32_t targetLayer_;
};

} // namespace map
