/*
 * Implements what the pressable controls share: choosing a look, placing the caption, and turning
 * left-button messages into Press, OnClick and OnCancel. A mouse-down takes the capture and calls
 * Press; the matching mouse-up gives the capture back and asks IsClickPending, together with the
 * hover window, whether it counts as a click. Those steps are virtual, so derived buttons change
 * the outcome without touching the message handling. Drawing reads the cached caption position,
 * which the layout step must refresh after a change.
 */
#include "Common/GUI/ButtonBase.h"

#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GUI/ControlInput.h"
#include "Common/GUI/Label.h"
#include "Common/GUI/StateImage.h"
#include "Common/GUI/WindowManager.h"

namespace gui {

namespace {

const MessageMapEntry kButtonBaseMap[] = {
    {MsgLeftDown, 0, 0, Handler(&ButtonBase::OnMouseDown)},
    {MsgLeftUp, 0, 0, Handler(&ButtonBase::OnMouseUp)},
    {MsgLeftDoubleClick, 0, 0, Handler(&ButtonBase::OnDoubleClick)},
    {0, 0, 0, nullptr},
};

} // namespace

const ClassInfo ButtonBase::kClassInfo = {&Window::kClassInfo, kButtonBaseMap};

const ClassInfo* ButtonBase::GetClassInfo() const {
    return &kClassInfo;
}

void ButtonBase::Draw(float depthScale) {
    // The two state bits index the looks directly: hovered (1) plus pressed (2) gives look 3.
    // Disabled overrides both.
    const std::uint32_t look = IsDisabled() ? kDisabledLook : (state_ & 0x3);
    const float depth = static_cast<float>(GetZOrder()) * depthScale;
    const Look& l = looks_[look];
    WindowManager::Instance().GetBatches().DrawTexturedRect(GetScreenRect(), depth, GetTexture(),
                                                            l.UV0, l.UV1);
    if (render::Renderer* renderer = ::GetRenderer()) {
        renderer->DrawTextDepth(GetCaption(), static_cast<std::int32_t>(textPos_.x),
                                static_cast<std::int32_t>(textPos_.y), depth, l.TextColor.ToARGB());
    }
}

void ButtonBase::CopyProperties(Window* source) {
    Window::CopyProperties(source);
    if (auto* button = dynamic_cast<ButtonBase*>(source)) {
        // Only the looks are taken over; the pressed and hovered bits stay this button's own. The
        // layout is then redone because the cached position belongs to the old properties.
        for (int i = 0; i < 5; ++i)
            looks_[i] = button->looks_[i];
        UpdateTextLayout();
    }
}

bool ButtonBase::OnCreate() {
    UpdateTextLayout();
    return true;
}

void ButtonBase::OnTextChanged() {
    UpdateTextLayout();
}

void ButtonBase::OnHover(bool entered) {
    if (entered) {
        state_ |= ButtonHovered;
    } else {
        state_ &= ~static_cast<std::uint32_t>(ButtonHovered);
    }
}

void ButtonBase::Refresh() {
    UpdateTextLayout();
    UpdateTextureIfNeeded();
}

void ButtonBase::ReleaseResources() {
    SetTexture(nullptr);
    Window::ReleaseResources();
}

void ButtonBase::OnMouseDown(const Message&) {
    // The capture comes before Press, so the release is delivered here even if the mouse leaves,
    // and a notification sent from Press finds the capture already in place.
    TakeCapture(this);
    SelectInParent();
    Press();
}

void ButtonBase::Enable(bool enable) {
    const std::uint32_t style = enable ? GetStyle() & ~static_cast<std::uint32_t>(StyleDisabled)
                                       : GetStyle() | StyleDisabled;
    // SetStyle tells OnEnable only when the bit changes; the button tells it every time.
    if (style != GetStyle()) {
        SetStyle(style);
    } else {
        OnEnable(enable);
    }
    // Settled after the style change, so these bits have the last word over OnEnable. A pressed
    // and hovered button (3) that is disabled under the mouse ends at 1.
    state_ = enable ? state_ & ButtonPressed : 0;
    if (WindowManager::Instance().GetHover() == this) state_ |= ButtonHovered;
}

void ButtonBase::OnMouseUp(const Message& message) {
    WindowManager& manager = WindowManager::Instance();
    // Must precede OnClick: a click's handler may pass the capture on, as ComboBox::ToggleDropDown
    // does for its list, and releasing it afterwards would take it away again.
    if (manager.GetCapture() == this) ReleaseCapture();
    if (manager.GetHover() == this && IsClickPending()) {
        OnClick();
    } else {
        OnCancel(MessageMouse(message));
    }
}

void ButtonBase::OnDoubleClick(const Message&) {
    NotifyParent(1, nullptr);
}

bool ButtonBase::IsClickPending() const {
    // Both bits are required: 3 is a click, while 2, pressed with the mouse outside, is not.
    return (state_ & (ButtonHovered | ButtonPressed)) == (ButtonHovered | ButtonPressed);
}

void ButtonBase::Press() {
    state_ |= ButtonPressed;
}

void ButtonBase::OnClick() {
    state_ &= ~static_cast<std::uint32_t>(ButtonPressed);
}

void ButtonBase::OnCancel(const math::vec2& point) {
    // Cleared before the hover update, so a hover change raised from there finds the button up.
    state_ &= ~static_cast<std::uint32_t>(ButtonPressed);
    WindowManager::Instance().UpdateHover(point);
}

void ButtonBase::UpdateTextLayout() {
    math::vec2 extent;
    if (render::Renderer* renderer = ::GetRenderer())
        renderer->GetTextExtentF(GetCaption(), extent);
    const math::vec2 at = AlignInRect(GetRect().Width(), GetRect().Height(), extent.x, extent.y,
                                      GetStyle() & TextAlignMask);
    // Stored in screen coordinates, so it has to be computed again whenever the button moves, not
    // just when its caption or size changes.
    textPos_ = ClientToScreen(at);
}

void ButtonBase::SetStateCoords(const Rect& pixels) {
    // Slices the current texture, so the texture has to be set before this call.
    const LookCoords coords = SliceLooks(GetTexture(), pixels);
    for (int i = 0; i < 5; ++i) {
        looks_[i].UV0 = coords.UV0[i];
        looks_[i].UV1 = coords.UV1[i];
    }
    SetTexCoords(Rect(looks_[0].UV0.x, looks_[0].UV0.y, looks_[0].UV1.x, looks_[0].UV1.y));
    UpdateBorderTexCoords();
}

} // namespace gui
