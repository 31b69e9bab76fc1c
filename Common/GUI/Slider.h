#pragma once
#include <cstdint>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GUI/Window.h"

namespace gui {

// Style bits of the slider: vertical (else horizontal), and stepped (values snap to
// Min + k * Step and a press beside the thumb moves one step toward the mouse, repeating).
enum SliderStyle : std::uint32_t {
    SliderVertical = 0x200000,
    SliderStepped = 0x400000,
};

// A float value between a minimum and a maximum, drawn as a line and a thumb; notifies 11 on
// press, 12 when the thumb is placed, 13 on release. It is hit only on its line and thumb.
// A step of 0 or less is not stepped, and an empty range or line keeps the value at Min with
// the thumb at the line's start.
class Slider : public Window {
public:
    Slider() = default;

    const ClassInfo* GetClassInfo() const override;
    void Draw(float depthScale) override;
    bool HitTestAlphaMask(const math::vec2& point) const override;
    void CopyProperties(Window* source) override;
    void OnMouseDown(const Message& message) override;
    void OnTimer(const Message& message) override;
    void OnMouseMove(const Message& message) override;
    // The value at the client point's place along the axis.
    virtual float PointToValue(const math::vec2& point) const;
    virtual void OnMouseUp(const Message& message);

    // The line's and the thumb's pixel rectangles of the window texture; the border becomes
    // the margins of the active line.
    void SetTextures(const Rect& linePixels, const Rect& thumbPixels);
    // The thumb's centre to the value's place; notifies 12.
    void UpdateThumb();
    // Clamped (and snapped when stepped); by step it moves one step toward the value.
    void SetValue(float value, bool byStep);
    bool IsOutsideThumb(const math::vec2& point) const;

    bool IsVertical() const { return HasStyle(SliderVertical); }
    bool IsStepped() const { return HasStyle(SliderStepped) && step_ > 0.0f; }
    float GetMin() const { return min_; }
    float GetMax() const { return max_; }
    float GetValue() const { return value_; }
    float GetStep() const { return step_; }
    // The range alone (the value is not moved); the value per pixel follows it.
    void SetRange(float min, float max);
    void SetStep(float step) { step_ = step; }
    bool IsDragging() const { return dragging_; }
    const math::vec2& GetLineSize() const { return lineSize_; }
    const math::vec2& GetLinePos() const { return linePos_; }
    const math::vec2& GetThumbSize() const { return thumbSize_; }
    const math::vec2& GetThumbPos() const { return thumbPos_; }
    const Rect& GetLineRect() const { return lineRect_; }
    const Rect& GetLineUV() const { return lineUV_; }
    const Rect& GetThumbUV() const { return thumbUV_; }
    float GetMarginLeft() const { return marginLeft_; }
    float GetMarginRight() const { return marginRight_; }
    float GetValuePerPixel() const { return valuePerPixel_; }

    static const ClassInfo kClassInfo;

private:
    float Along(const math::vec2& v) const { return IsVertical() ? v.y : v.x; }
    float& Along(math::vec2& v) { return IsVertical() ? v.y : v.x; }
    bool InsideLine(const math::vec2& point) const;
    float ActiveLength() const { return Along(lineSize_); }
    void UpdateValuePerPixel();

    float min_ = 0.0f;
    float max_ = 100.0f;
    float value_ = 0.0f;
    float step_ = 1.0f;
    bool dragging_ = false;
    math::vec2 lineSize_;
    math::vec2 thumbSize_;
    math::vec2 linePos_;
    math::vec2 thumbPos_;
    float marginLeft_ = 0.0f;
    float marginRight_ = 0.0f;
    math::vec2 lastMouse_;
    Rect lineRect_;
    float repeatInterval_ = 0.2f;
    std::int32_t repeatTimer_ = 0;
    Rect lineUV_;
    Rect thumbUV_;
    float valuePerPixel_ = 0.0f;
};

} // namespace gui
