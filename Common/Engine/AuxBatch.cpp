#include "Common/Engine/AuxBatch.h"

namespace render {

void AuxBatch::PushAuxState() {
    saved_.push_back(state_);
}

void AuxBatch::PopAuxState() {
    if (saved_.empty()) return;
    state_ = saved_.back();
    saved_.pop_back();
}

void AuxBatch::Clear() {
    state_ = AuxState();
    saved_.clear();
}

} // namespace render
