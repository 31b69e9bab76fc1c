#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GUI/StateImage.h"
#include "Common/GUI/Window.h"

namespace gui {

// Style bits of the scroll list.
enum ScrollListStyle : std::uint32_t {
    ScrollListMultiSelect = 0x100000,
    ScrollListVertical = 0x200000,
    ScrollListHover = 0x400000,
};

// Bits of a scroll item's flags; the flags are also the item's look (0..4).
enum ScrollItemFlags : std::uint32_t {
    ScrollItemHovered = 0x1,
    ScrollItemSelected = 0x2,
    ScrollItemDisabled = 0x4,
};

// One image item of a scroll list.
struct ScrollItem {
    // Index into the list's images.
    std::int32_t Image = 0;
    std::wstring Text;
    std::uint32_t Flags = 0;
    float TextX = 0.0f;
    float TextY = 0.0f;
    // Position in the client area, set by the layout.
    float X = 0.0f;
    float Y = 0.0f;
};

// A strip of image items from a first one, stacked downward or rightward; only the items that
// fit entirely are drawn and hit. Selection by mouse (single, or multiple with control and
// shift), optional hover tracking. It has no scroll bar: the owner fills the items and moves
// First, then calls Refresh. Notifies 5 on every click (also outside the items) and 6 on a
// double click.
class ScrollList : public Window {
public:
    const ClassInfo* GetClassInfo() const override;
    void Draw(float depthScale) override;
    void CopyProperties(Window* source) override;
    void OnHover(bool entered) override;
    void Refresh() override;
    void ReleaseResources() override;
    void OnMouseDown(const Message& message) override;
    void OnMouseMove(const Message& message) override;
    virtual void OnDoubleClick(const Message& message);

    std::int32_t GetCount() const { return static_cast<std::int32_t>(items_.size()); }
    void Layout();
    std::int32_t ItemAtPoint(const math::vec2& point) const;
    void DrawItem(const math::vec2& origin, float depth, std::int32_t index) const;
    // Disabled items are left unchanged; -1 names none.
    void SetItemSelected(std::int32_t index, bool selected);
    // The items from `from` up to but excluding `to`.
    void SetRangeSelected(std::int32_t from, std::int32_t to, bool selected);

    std::vector<ScrollItem>& GetItems() { return items_; }
    const std::vector<ScrollItem>& GetItems() const { return items_; }
    std::vector<StateImage>& GetImages() { return images_; }
    std::int32_t GetFirst() const { return first_; }
    void SetFirst(std::int32_t first) { first_ = first; }
    std::int32_t GetEndVisible() const { return endVisible_; }
    std::int32_t GetAnchor() const { return anchor_; }
    std::int32_t GetHover() const { return hover_; }
    // The text colour of each look.
    const math::color4& GetColor(std::int32_t look) const { return colors_[look]; }
    void SetColor(std::int32_t look, const math::color4& color) { colors_[look] = color; }

    static const ClassInfo kClassInfo;

private:
    bool IsValid(std::int32_t index) const { return index >= 0 && index < GetCount(); }
    const StateImage* ImageOf(const ScrollItem& item) const;
    void SetHoverBit(std::int32_t index, bool on);

    math::color4 colors_[5]{};
    std::vector<StateImage> images_;
    std::vector<ScrollItem> items_;
    std::int32_t first_ = 0;
    std::int32_t endVisible_ = 0;
    std::int32_t anchor_ = -1;
    std::int32_t hover_ = -1;
};

} // namespace gui
