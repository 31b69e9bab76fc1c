/*
 * A selector whose items are plain colours held in a vector. The item count comes straight from
 * that vector, so an added colour is selectable at once.
 */
#pragma once
#include <cstdint>
#include <vector>

#include "Common/GUI/SelectorBase.h"

namespace gui {

// A selector of colours (0xAARRGGBB), each item a filled rectangle.
class ColorSelector : public SelectorBase {
public:
    void CopyProperties(Window* source) override;
    std::int32_t GetItemCount() const override { return static_cast<std::int32_t>(colors_.size()); }
    void DrawItem(std::int32_t index, const Rect& rect, float depth,
                  std::int32_t state) const override;
    // Virtual, so a derived selector can size its swatches apart from its items.
    virtual math::vec2 GetSwatchSize(std::int32_t index) const { return GetItemSize(index); }

    void AddColor(std::uint32_t color) { colors_.push_back(color); }
    const std::vector<std::uint32_t>& GetColors() const { return colors_; }

private:
    std::vector<std::uint32_t> colors_;
};

} // namespace gui
