/*
 * Copies a selector's colours along with its base properties and draws an item as one solid
 * rectangle in the shared batches.
 */
#include "Common/GUI/ColorSelector.h"

#include "Common/GUI/WindowManager.h"

namespace gui {

void ColorSelector::CopyProperties(Window* source) {
    SelectorBase::CopyProperties(source);
    if (auto* selector = dynamic_cast<ColorSelector*>(source)) colors_ = selector->colors_;
}

void ColorSelector::DrawItem(std::int32_t index, const Rect& rect, float depth,
                             std::int32_t) const {
    // An index outside the list draws nothing.
    if (index < 0 || index >= GetItemCount()) return;
    WindowManager::Instance().GetBatches().FillRect(rect, depth, colors_[index]);
}

} // namespace gui
