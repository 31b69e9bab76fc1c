/*
 * A control that cycles through a list of items, each with its own picture and tooltip. A press of
 * either button takes the capture, and the release runs Step, which changes current_ and notifies
 * the parent if the mouse is still over the control. Drawing and tooltips look the item up from
 * current_ each time, so changing the index is enough to change what is shown.
 */
#include "Common/GUI/CheckControl.h"

#include "Common/GUI/BufferManager.h"
#include "Common/GUI/ControlInput.h"
#include "Common/GUI/WindowManager.h"

namespace gui {

namespace {

const MessageMapEntry kCheckControlMap[] = {
    {MsgLeftUp, 0, 0, Handler(&CheckControl::OnMouseUp)},
    {MsgLeftDown, 0, 0, Handler(&CheckControl::OnMouseDown)},
    {MsgRightUp, 0, 0, Handler(&CheckControl::OnRightMouseUp)},
    {MsgRightDown, 0, 0, Handler(&CheckControl::OnContextMenu)},
    {0, 0, 0, nullptr},
};

// The single-precision value nearest to a third.
constexpr float kCheckThird = 1.0f / 3.0f;

} // namespace

const ClassInfo CheckControl::kClassInfo = {&Window::kClassInfo, kCheckControlMap};

CheckControl::CheckControl() {
    mixed_.ToolTipId = -1;
}

const ClassInfo* CheckControl::GetClassInfo() const {
    return &kClassInfo;
}

const CheckItem* CheckControl::CurrentItem() const {
    if (current_ == -1) return &mixed_;
    // The range is checked on every lookup because SetItemCount can shrink the list without
    // adjusting current_.
    if (current_ < 0 || current_ >= static_cast<std::int32_t>(items_.size())) return nullptr;
    return &items_[current_];
}

void CheckControl::Draw(float depthScale) {
    const CheckItem* item = CurrentItem();
    if (item == nullptr) return;
    WindowManager& manager = WindowManager::Instance();
    // Disabled wins over hovered, so a disabled control shows no reaction to the mouse.
    const int look = IsDisabled() ? 2 : (manager.GetHover() == this ? 1 : 0);
    manager.GetBatches().DrawTexturedRect(GetScreenRect(),
                                          static_cast<float>(GetZOrder()) * depthScale,
                                          GetTexture(), item->UV0[look], item->UV1[look]);
}

void CheckControl::CopyProperties(Window* source) {
    Window::CopyProperties(source);
    if (auto* check = dynamic_cast<CheckControl*>(source)) {
        // The items are copied but current_ is not: the copy keeps its own position.
        items_ = check->items_;
        mixed_ = check->mixed_;
    }
}

std::wstring CheckControl::GetToolTipText() const {
    if (current_ >= 0 && current_ < static_cast<std::int32_t>(items_.size()) &&
        items_[current_].ToolTipId != -1) {
        return WindowManager::LookUpToolTip(items_[current_].ToolTipId);
    }
    return Window::GetToolTipText();
}

void CheckControl::OnMouseDown(const Message& message) {
    Window::OnMouseDown(message);
    TakeCapture(this);
}

void CheckControl::OnContextMenu(const Message& message) {
    Window::OnContextMenu(message);
    TakeCapture(this);
}

void CheckControl::Step(bool forward) {
    // Released before the hover test, so a release outside the control also ends the capture.
    ReleaseCapture();
    WindowManager& manager = WindowManager::Instance();
    if (manager.GetHover() != this) return;
    const std::int32_t count = static_cast<std::int32_t>(items_.size());
    if (forward) {
        // With three items forward runs 0, 1, 2, 0 and backward runs 0, 2, 1, 0. With none,
        // forward gives 0 and backward gives -1, the mixed state.
        current_ = (current_ == -1 || current_ + 1 >= count) ? 0 : current_ + 1;
    } else {
        current_ = (current_ == -1 || current_ - 1 < 0) ? count - 1 : current_ - 1;
    }
    // Sent after current_ has changed, so the parent can read the new state from its handler.
    NotifyParent(4, nullptr);
    manager.UpdateHover(manager.GetMousePosition());
}

void CheckControl::OnMouseUp(const Message&) {
    Step(true);
}

void CheckControl::OnRightMouseUp(const Message&) {
    Step(false);
}

void CheckControl::SetItemCount(std::int32_t count) {
    // A negative count empties the list; converted directly to an unsigned size it would become
    // enormous. Items below the new count keep their looks.
    items_.resize(count > 0 ? static_cast<std::size_t>(count) : 0u);
}

void CheckControl::SetItemLook(std::int32_t index, const Rect& pixels, std::int32_t toolTipId) {
    CheckItem* item = nullptr;
    if (index == -1) {
        item = &mixed_;
    } else if (index >= 0 && index < static_cast<std::int32_t>(items_.size())) {
        item = &items_[index];
    }
    if (item == nullptr) return;
    *item = CheckItem{};
    const render::TexturePtr texture = GetTexture();
    if (texture) {
        const render::TextureDesc desc = texture->GetDescription();
        // A texture without size would divide by zero. The item then keeps the zero coordinates it
        // was just reset to, but still gets its tooltip.
        if (desc.Width != 0 && desc.Height != 0) {
            const float w = static_cast<float>(desc.Width);
            const float h = static_cast<float>(desc.Height);
            const float s = (pixels.Right - pixels.Left) * kCheckThird;
            for (int k = 0; k < 3; ++k) {
                const float fk = static_cast<float>(k);
                // Each look is a third of the strip, shifted by half a texel. For a strip from 0
                // to 96 on a texture 256 wide, look 1 starts at 32/256 + 1/512, about 0.127, and
                // ends at 64/256 + 1/512, about 0.252.
                item->UV0[k] = math::vec2((pixels.Left + fk * s) / w + 1.0f / (2.0f * w),
                                          pixels.Top / h + 1.0f / (2.0f * h));
                item->UV1[k] = math::vec2((pixels.Left + (fk + 1.0f) * s) / w + 1.0f / (2.0f * w),
                                          pixels.Bottom / h + 1.0f / (2.0f * h));
            }
        }
    }
    item->ToolTipId = toolTipId;
}

} // namespace gui
