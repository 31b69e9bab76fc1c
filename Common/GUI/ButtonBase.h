#pragma once
#include <cstdint>

#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GUI/Window.h"

namespace gui {

// Bits of a button's State.
enum ButtonState : std::uint32_t {
    ButtonHovered = 0x1,
    ButtonPressed = 0x2,
};

// The look drawn while the button is disabled; looks 0..3 are the State itself.
inline constexpr std::uint32_t kDisabledLook = 4;

// The pressable controls' common part: five looks (normal, hovered, pressed with the mouse
// outside, pressed and hovered, disabled), the caption laid out in the default font, and the
// press/release protocol of the left mouse button. A click is a release over the button after
// a press on it; any other release cancels.
class ButtonBase : public Window {
public:
    struct Look {
        math::color4 TextColor;
        math::vec2 UV0;
        math::vec2 UV1;
    };

    ButtonBase() = default;

    const ClassInfo* GetClassInfo() const override;
    void Draw(float depthScale) override;
    void CopyProperties(Window* source) override;
    bool OnCreate() override;
    void OnTextChanged() override;
    void OnHover(bool entered) override;
    void Refresh() override;
    void ReleaseResources() override;
    void OnMouseDown(const Message& message) override;

    // Disabling also clears State; enabling keeps only the pressed bit. The hovered bit comes
    // back while the button is the hover window.
    virtual void Enable(bool enable);
    virtual void OnMouseUp(const Message& message);
    virtual void OnDoubleClick(const Message& message);
    virtual bool IsClickPending() const;
    virtual void Press();
    virtual void OnClick();
    virtual void OnCancel(const math::vec2& point);

    // The caption's screen position, centred (or aligned by the text bits) in the whole Rect.
    void UpdateTextLayout();
    // The five looks' texture coordinates from a pixel rectangle of the window texture that
    // holds them side by side; the window's own coordinates become look 0's.
    void SetStateCoords(const Rect& pixels);

    std::uint32_t GetState() const { return state_; }
    void SetState(std::uint32_t state) { state_ = state; }
    const Look& GetLook(std::int32_t index) const { return looks_[index]; }
    void SetLookTextColor(std::int32_t index, const math::color4& color) {
        looks_[index].TextColor = color;
    }
    const math::vec2& GetTextPos() const { return textPos_; }

    static const ClassInfo kClassInfo;

protected:
    std::uint32_t state_ = 0;

private:
    math::vec2 textPos_;
    Look looks_[5]{};
};

} // namespace gui
