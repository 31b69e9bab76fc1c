/*
 * Turns mouse positions along a line into a float value and places a thumb to match. A press, a
 * drag or a repeat timer goes through PointToValue to a clamped and, when stepped, snapped value,
 * and a changed value reaches the parent through UpdateThumb. linePos_ and lineSize_ describe the
 * active line used for hits and values, while lineRect_ is the line as drawn. lastMouse_,
 * dragging_ and repeatTimer_ carry a press from OnMouseDown to OnMouseUp.
 */
#include "Common/GUI/Slider.h"

#include <cmath>

#include "Common/GUI/BufferManager.h"
#include "Common/GUI/ControlInput.h"
#include "Common/GUI/WindowManager.h"

namespace gui {

namespace {

const MessageMapEntry kSliderMap[] = {
    {MsgLeftDown, 0, 0, Handler(&Slider::OnMouseDown)},
    {MsgLeftUp, 0, 0, Handler(&Slider::OnMouseUp)},
    {MsgMouseMove, 0, 0, Handler(&Slider::OnMouseMove)},
    {0, 0, 0, nullptr},
};

float SliderClamp(float v, float low, float high) {
    return v < low ? low : (v > high ? high : v);
}

} // namespace

const ClassInfo Slider::kClassInfo = {&Window::kClassInfo, kSliderMap};

const ClassInfo* Slider::GetClassInfo() const {
    return &kClassInfo;
}

void Slider::Draw(float depthScale) {
    const float depth = static_cast<float>(GetZOrder()) * depthScale;
    BufferManager& batches = WindowManager::Instance().GetBatches();
    batches.DrawTexturedRect(ClientToScreen(lineRect_), depth, GetTexture(),
                             math::vec2(lineUV_.Left, lineUV_.Top),
                             math::vec2(lineUV_.Right, lineUV_.Bottom));
    const math::vec2 thumb = ClientToScreen(thumbPos_);
    batches.DrawTexturedRect(Rect(thumb.x, thumb.y, thumb.x + thumbSize_.x, thumb.y + thumbSize_.y),
                             depth, GetTexture(), math::vec2(thumbUV_.Left, thumbUV_.Top),
                             math::vec2(thumbUV_.Right, thumbUV_.Bottom));
}

bool Slider::HitTestAlphaMask(const math::vec2& point) const {
    const math::vec2 p = ScreenToClient(point);
    // True means a miss: the point is on neither the thumb nor the active line.
    return !PointInBox(p, thumbPos_, thumbSize_) && !InsideLine(p);
}

bool Slider::InsideLine(const math::vec2& point) const {
    return PointInBox(point, linePos_, lineSize_);
}

void Slider::CopyProperties(Window* source) {
    Window::CopyProperties(source);
    auto* slider = dynamic_cast<Slider*>(source);
    if (slider == nullptr) return;
    lineSize_ = slider->lineSize_;
    thumbSize_ = slider->thumbSize_;
    linePos_ = slider->linePos_;
    thumbPos_ = slider->thumbPos_;
    lineUV_ = slider->lineUV_;
    thumbUV_ = slider->thumbUV_;
    valuePerPixel_ = slider->valuePerPixel_;
    marginLeft_ = slider->marginLeft_;
    marginRight_ = slider->marginRight_;
    lineRect_ = slider->lineRect_;
    // The range and step are not copied, so the value restarts at this slider's own minimum.
    value_ = min_;
}

// Not clamped; the callers do that. With 0 to 100 on a line of 200 pixels each pixel is worth 0.5,
// so 30 pixels along gives 15.
float Slider::PointToValue(const math::vec2& point) const {
    return (Along(point) - Along(linePos_)) * valuePerPixel_ + min_;
}

void Slider::SetRange(float min, float max) {
    min_ = min;
    max_ = max;
    UpdateValuePerPixel();
}

void Slider::UpdateValuePerPixel() {
    const float length = ActiveLength();
    // A line without length gives 0, which makes PointToValue return the minimum for every point.
    valuePerPixel_ = length > 0.0f ? (max_ - min_) / length : 0.0f;
}

void Slider::SetTextures(const Rect& linePixels, const Rect& thumbPixels) {
    const float s = kUIScale;
    // The margins must be read before the border is cleared below; a later call needs the border
    // set anew to have margins.
    marginLeft_ = GetBorder().Left * s;
    marginRight_ = GetBorder().Right * s;
    SetBorder(Rect());
    lineSize_ = math::vec2(linePixels.Width() * s, linePixels.Height() * s);
    thumbSize_ = math::vec2(thumbPixels.Width() * s, thumbPixels.Height() * s);
    const float w = GetScreenRect().Width();
    const float h = GetScreenRect().Height();
    linePos_ = math::vec2(w / 2.0f - lineSize_.x / 2.0f, h / 2.0f - lineSize_.y / 2.0f);
    // Taken before the margin shifts linePos_, so the line is drawn whole.
    lineRect_ = Rect(linePos_.x, linePos_.y, linePos_.x + lineSize_.x, linePos_.y + lineSize_.y);
    if (IsVertical()) {
        linePos_.y += marginLeft_;
        thumbPos_.x = w / 2.0f - thumbSize_.x / 2.0f;
        lineSize_.y -= marginLeft_ - marginRight_;
        // The thumb's centre goes on the line's start, the place of the minimum, whatever value_
        // holds.
        thumbPos_.y = linePos_.y - thumbSize_.y / 2.0f;
    } else {
        linePos_.x += marginLeft_;
        thumbPos_.y = h / 2.0f - thumbSize_.y / 2.0f;
        lineSize_.x -= marginLeft_ - marginRight_;
        thumbPos_.x = linePos_.x - thumbSize_.x / 2.0f;
    }
    // Needs the final lineSize_, so it follows the margins.
    UpdateValuePerPixel();
    lineUV_ = PixelsToTexCoords(GetTexture(), linePixels);
    thumbUV_ = PixelsToTexCoords(GetTexture(), thumbPixels);
}

void Slider::UpdateThumb() {
    const float length = ActiveLength();
    float centre = Along(linePos_);
    // The guard avoids a division by zero. A value of 25 in 0 to 100 on 200 pixels puts the centre
    // 50 along, and a thumb of 20 then starts at 40.
    if (max_ != min_ && length > 0.0f) centre += (value_ - min_) * length / (max_ - min_);
    const float extent = Along(thumbSize_);
    Along(thumbPos_) = centre - extent / 2.0f;
    NotifyParent(12, nullptr);
}

void Slider::SetValue(float value, bool byStep) {
    float b = SliderClamp(value, min_, max_);
    if (IsStepped()) {
        // Adding 0.5 before the cut rounds to the nearest step: from 0 with a step of 10, 34 gives
        // index 3 and 36 gives 4.
        const auto target = static_cast<std::int32_t>((b - min_) / step_ + 0.5f);
        std::int32_t index = target;
        if (byStep) {
            const auto current = static_cast<std::int32_t>((value_ - min_) / step_);
            // By step, only the direction of the target counts: from 10 toward 36 the index goes
            // from 1 to 2, giving 20.
            index = target < current ? current - 1 : (target > current ? current + 1 : target);
        }
        b = static_cast<float>(index) * step_ + min_;
    }
    if (max_ == min_ || ActiveLength() <= 0.0f) b = min_;
    // An unchanged value sends no 12, so timer repeats that change nothing stay silent.
    if (b != value_) {
        value_ = b;
        UpdateThumb();
    }
}

bool Slider::IsOutsideThumb(const math::vec2& point) const {
    // A slider that is not stepped never steps, so a press anywhere on it jumps there and starts a
    // drag.
    if (!IsStepped()) return false;
    const float p = Along(point);
    const float start = Along(thumbPos_);
    return p < start || p > start + Along(thumbSize_);
}

void Slider::OnMouseDown(const Message& message) {
    lastMouse_ = ScreenToClient(MessageMouse(message));
    TakeCapture(this);
    bool byStep = false;
    if (IsStepped() && IsOutsideThumb(lastMouse_)) {
        byStep = true;
        // The first repeat waits three intervals, 0.6 by default, and OnTimer then continues at
        // 0.2.
        if (InsideLine(lastMouse_)) repeatTimer_ = SetTimer(3.0f * repeatInterval_);
    }
    // A 12 caused by the press reaches the parent before the 11, and before dragging_ is updated.
    SetValue(PointToValue(lastMouse_), byStep);
    dragging_ = !byStep;
    NotifyParent(11, nullptr);
    Window::OnMouseDown(message);
}

void Slider::OnMouseMove(const Message& message) {
    // Stored even when no drag is on, because OnTimer steps toward this point.
    lastMouse_ = ScreenToClient(MessageMouse(message));
    if (WindowManager::Instance().GetFocus() != this || !dragging_) return;
    float v = SliderClamp(PointToValue(lastMouse_), min_, max_);
    if (IsStepped()) {
        v = static_cast<float>(static_cast<std::int32_t>((v - min_) / step_ + 0.5f)) * step_ + min_;
    }
    if (v != value_) {
        value_ = v;
        UpdateThumb();
    }
}

void Slider::OnTimer(const Message&) {
    if (!InsideLine(lastMouse_)) return;
    const bool byStep = IsOutsideThumb(lastMouse_);
    SetValue(PointToValue(lastMouse_), byStep);
    // Once the thumb has reached the mouse the stepping turns into a drag.
    dragging_ = !byStep;
    ResetTimer(repeatTimer_, repeatInterval_);
}

void Slider::OnMouseUp(const Message&) {
    dragging_ = false;
    ReleaseCapture();
    KillTimer(repeatTimer_);
    NotifyParent(13, nullptr);
}

} // namespace gui
