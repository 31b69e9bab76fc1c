/*
 * Declares a selector that holds a list of strings and one shared colour, and supplies the item
 * count and item drawing its base asks for.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Common/GUI/SelectorBase.h"

namespace gui {

// A selector of texts, each item its text centred in one colour.
class TextSelector : public SelectorBase {
public:
    void CopyProperties(Window* source) override;
    // DrawItem checks its index against this count, so valid indices run from 0 to the count less
    // one.
    std::int32_t GetItemCount() const override { return static_cast<std::int32_t>(texts_.size()); }
    void DrawItem(std::int32_t index, const Rect& rect, float depth,
                  std::int32_t state) const override;

    void AddText(const std::wstring& text) { texts_.push_back(text); }
    const std::vector<std::wstring>& GetTexts() const { return texts_; }
    std::uint32_t GetTextColor() const { return textColor_; }
    void SetTextColor(std::uint32_t color) { textColor_ = color; }

private:
    std::vector<std::wstring> texts_;
    std::uint32_t textColor_ = 0;
};

} // namespace gui
