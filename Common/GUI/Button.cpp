/*
 * Three button behaviours built on ButtonBase's press/release protocol. The base calls Press when
 * the mouse goes down, then OnClick or OnCancel when it comes up, and the overrides here decide
 * what the pressed bit in state_ means and which notifications reach the parent. FixedButton keeps
 * the bit between clicks, while RepeatButton keeps a timer running as long as it is held.
 */
#include "Common/GUI/Button.h"

#include "Common/GUI/WindowManager.h"

namespace gui {

namespace {

const MessageMapEntry kFixedButtonMap[] = {
    {MsgLeftUp, 0, 0, Handler(&ButtonBase::OnMouseUp)},
    {0, 0, 0, nullptr},
};

const MessageMapEntry kRepeatButtonMap[] = {
    {MsgTimer, 0, 0, Handler(&RepeatButton::OnTimer)},
    {0, 0, 0, nullptr},
};

constexpr std::uint32_t kButtonNotPressed = ~static_cast<std::uint32_t>(ButtonPressed);

} // namespace

// ---- Button ----

void Button::OnClick() {
    // The bit is cleared before the notification, so a parent that reads the state from its
    // handler finds the button up.
    state_ &= kButtonNotPressed;
    NotifyParent(0, nullptr);
}

// ---- FixedButton ----

const ClassInfo FixedButton::kClassInfo = {&ButtonBase::kClassInfo, kFixedButtonMap};

const ClassInfo* FixedButton::GetClassInfo() const {
    return &kClassInfo;
}

// The bit flips at the press, not at the click. A button that is down (2) goes to 0 here, which is
// why a separate flag has to record that a click may follow.
void FixedButton::Press() {
    state_ ^= ButtonPressed;
    pressPending_ = true;
}

void FixedButton::OnClick() {
    NotifyParent(4, nullptr);
    // The bit was already flipped by Press, so it tells the new position: 2 for down, 3 for up.
    NotifyParent((state_ & ButtonPressed) ? 2 : 3, nullptr);
    pressPending_ = false;
}

void FixedButton::OnCancel(const math::vec2&) {
    state_ ^= ButtonPressed;
}

void FixedButton::Release(bool notify) {
    if (state_ & ButtonPressed) {
        state_ &= kButtonNotPressed;
        if (notify) NotifyParent(4, nullptr);
    }
    pressPending_ = false;
}

// ---- RepeatButton ----

const ClassInfo RepeatButton::kClassInfo = {&ButtonBase::kClassInfo, kRepeatButtonMap};

const ClassInfo* RepeatButton::GetClassInfo() const {
    return &kClassInfo;
}

void RepeatButton::OnHover(bool entered) {
    if (state_ & ButtonPressed) {
        if (entered) {
            NotifyParent(0, nullptr);
            repeatTimer_ = SetTimer(repeatInterval_);
        } else {
            KillTimer(repeatTimer_);
        }
    }
    ButtonBase::OnHover(entered);
}

void RepeatButton::OnTimer(const Message&) {
    // The timer is not rearmed while the mouse is elsewhere; re-entering starts a new one in
    // OnHover.
    if (WindowManager::Instance().GetHover() != this) return;
    ResetTimer(repeatTimer_, repeatInterval_);
    NotifyParent(0, nullptr);
}

void RepeatButton::Press() {
    state_ |= ButtonPressed;
    // With the default interval of 0.2 the first repeat comes after 0.6, later ones after 0.2
    // each.
    repeatTimer_ = SetTimer(3.0f * repeatInterval_);
    NotifyParent(0, nullptr);
}

// No notification here: the press and the timer ticks have already sent theirs.
void RepeatButton::OnClick() {
    state_ &= kButtonNotPressed;
    KillTimer(repeatTimer_);
}

void RepeatButton::OnCancel(const math::vec2& point) {
    KillTimer(repeatTimer_);
    state_ &= kButtonNotPressed;
    WindowManager::Instance().UpdateHover(point);
}

} // namespace gui
