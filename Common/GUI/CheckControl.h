#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GUI/Window.h"

namespace gui {

// One state of a check control: three looks (normal, hovered, disabled) and its tooltip.
struct CheckItem {
    math::vec2 UV0[3];
    math::vec2 UV1[3];
    // -1: the window's tooltip.
    std::int32_t ToolTipId = -1;
};

// A control stepping through its items with the left button (forward) and the right button
// (backward), with an extra "mixed" state (-1) that goes to the first item forward and to the
// last item backward. A release over the control notifies 4. Without items it draws nothing
// at item 0 and shows the window's tooltip.
class CheckControl : public Window {
public:
    CheckControl();

    const ClassInfo* GetClassInfo() const override;
    void Draw(float depthScale) override;
    void CopyProperties(Window* source) override;
    std::wstring GetToolTipText() const override;
    void OnMouseDown(const Message& message) override;
    void OnContextMenu(const Message& message) override;
    virtual void OnMouseUp(const Message& message);
    virtual void OnRightMouseUp(const Message& message);

    // New items have zero coordinates and the window's tooltip.
    void SetItemCount(std::int32_t count);
    // Index -1 sets the mixed state; indices past the items are ignored. The rectangle holds
    // the three looks side by side.
    void SetItemLook(std::int32_t index, const Rect& pixels, std::int32_t toolTipId);

    const std::vector<CheckItem>& GetItems() const { return items_; }
    const CheckItem& GetMixed() const { return mixed_; }
    std::int32_t GetCurrent() const { return current_; }
    // -1 for the mixed state.
    void SetCurrent(std::int32_t current) { current_ = current; }

    static const ClassInfo kClassInfo;

private:
    // The item shown, or null when Current names none.
    const CheckItem* CurrentItem() const;
    // Ends the capture; then, when the release was over the control, moves to the state and
    // notifies 4.
    void Step(bool forward);

    std::vector<CheckItem> items_;
    CheckItem mixed_;
    std::int32_t current_ = 0;
};

} // namespace gui
