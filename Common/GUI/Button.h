#pragma once
#include <cstdint>

#include "Common/GUI/ButtonBase.h"

namespace gui {

// A push button: notifies 0 when released over itself after a press on it.
class Button : public ButtonBase {
public:
    void OnClick() override;
};

// A toggle button: each click toggles the pressed bit, which stays between clicks, and
// notifies 4, then 2 (now down) or 3 (now up).
class FixedButton : public ButtonBase {
public:
    const ClassInfo* GetClassInfo() const override;
    bool IsClickPending() const override { return pressPending_; }
    void Press() override;
    void OnClick() override;
    void OnCancel(const math::vec2& point) override;

    // Brings a pressed button up, notifying 4 when asked; forgets a pending press either way.
    void Release(bool notify);
    bool IsPressPending() const { return pressPending_; }

    static const ClassInfo kClassInfo;

private:
    bool pressPending_ = false;
};

// An auto-repeat button: notifies 0 at the press, after three intervals, then every interval
// while pressed and hovered, and once again on re-entering while pressed.
class RepeatButton : public ButtonBase {
public:
    const ClassInfo* GetClassInfo() const override;
    void OnHover(bool entered) override;
    void OnTimer(const Message& message) override;
    void Press() override;
    void OnClick() override;
    void OnCancel(const math::vec2& point) override;

    float GetRepeatInterval() const { return repeatInterval_; }
    void SetRepeatInterval(float seconds) { repeatInterval_ = seconds; }
    std::int32_t GetRepeatTimer() const { return repeatTimer_; }

    static const ClassInfo kClassInfo;

private:
    std::int32_t repeatTimer_ = 0;
    float repeatInterval_ = 0.2f;
};

} // namespace gui
