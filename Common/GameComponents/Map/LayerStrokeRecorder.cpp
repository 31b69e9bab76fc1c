/*
 * Keeps the first undo string of each layer a stroke touches, grouped by leaf. SetLeaf must name
 * the leaf first, because keeping, marking and forgetting all act on that leaf's entry.
 */
#include "Common/GameComponents/Map/LayerStrokeRecorder.h"

#include "Common/GameComponents/Map/BasePatch.h"
#include "Common/GameComponents/Map/MapLeaf.h"

namespace map {

void LayerStrokeRecorder::KeepLayerState(std::int32_t layerId) {
    // Indexing creates the leaf's entry even when nothing is kept below, so GetLeafState returns
    // non-null from here on.
    LeafState& state = states_[leaf_];
    if (layerId == targetLayer_) state.TargetAdded = false;
    if (state.Layers.count(layerId) != 0 || leaf_ == nullptr || !leaf_->Patch) return;
    std::string data;
    leaf_->Patch->SaveUndoData(1, data, layerId);
    state.Layers.emplace(layerId, std::move(data));
}

void LayerStrokeRecorder::MarkTargetAdded() {
    states_[leaf_].TargetAdded = true;
}

void LayerStrokeRecorder::ForgetLayerState(std::int32_t layerId) {
    const auto found = states_.find(leaf_);
    if (found == states_.end()) return;
    if (layerId == targetLayer_) found->second.TargetAdded = false;
    found->second.Layers.erase(layerId);
}

const LayerStrokeRecorder::LeafState* LayerStrokeRecorder::GetLeafState() const {
    const auto found = states_.find(leaf_);
    return found == states_.end() ? nullptr : &found->second;
}

} // namespace map
