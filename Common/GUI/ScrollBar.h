#pragma once
#include <cstdint>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GUI/Button.h"
#include "Common/GUI/Window.h"

namespace gui {

// Style bit of the scroll bar: the position runs along x.
inline constexpr std::uint32_t kScrollBarHorizontal = 0x100000;

// An integer position between a minimum and a maximum with a page size: two repeat buttons
// (ids 2 and 3) step by one, the track pages with auto-repeat, the thumb drags. Every change
// is notified to the parent as 10, with ScrollData or without data after a range clamp.
class ScrollBar : public Window {
public:
    // Notification 10's data: 0 line up/left, 1 line down/right, 2 page up/left, 3 page
    // down/right, 4 thumb dragged or wheel.
    class ScrollData : public BaseMsgData {
    public:
        explicit ScrollData(std::int32_t code) : Code(code) {}
        std::int32_t Code = 0;
    };

    ScrollBar();
    ~ScrollBar() override;

    const ClassInfo* GetClassInfo() const override;
    // Track, then the thumb when visible; the window texture itself is not drawn.
    void Draw(float depthScale) override;
    // Also the geometry, texture coordinates and the arrow buttons (which take the source's
    // places among the children); not the position or range.
    void CopyProperties(Window* source) override;
    void OnMouseDown(const Message& message) override;
    void OnTimer(const Message& message) override;
    void OnMouseMove(const Message& message) override;
    virtual void OnLineUp(const Message& message);
    virtual void OnLineDown(const Message& message);
    // Scrolls by the negated wheel delta of the message; no map entry routes to it.
    virtual void OnWheel(const Message& message);
    virtual void OnMouseUp(const Message& message);

    // The arrow buttons' looks (left half the first button's, right half the second's), the
    // thumb's and the track's pixel rectangles of the window texture.
    void SetTextures(const Rect& buttonsPixels, const Rect& thumbPixels, const Rect& trackPixels);
    // Track from the bar's size, thumb, then the arrow buttons.
    void Layout();
    void UpdateThumb();
    // Clamped into [Min, Max].
    void SetPos(std::int32_t pos);
    // Moves by delta, lands on Min when the page covers the range, notifies 10 with the code
    // (without data for -1).
    void Scroll(std::int32_t delta, std::int32_t code);
    // Into [Min, Max - Page] (Min when the page covers the range); notifies 10 without data.
    void ClampPosition();
    // A page toward the point along the axis; nothing on the thumb.
    void PageAt(const math::vec2& point);

    bool IsHorizontal() const { return HasStyle(kScrollBarHorizontal); }
    std::int32_t GetPos() const { return pos_; }
    std::int32_t GetPage() const { return page_; }
    std::int32_t GetMin() const { return min_; }
    std::int32_t GetMax() const { return max_; }
    void SetPage(std::int32_t page) { page_ = page; }
    // The range alone; the position is not clamped.
    void SetRange(std::int32_t min, std::int32_t max) {
        min_ = min;
        max_ = max;
    }
    // The position alone, not clamped, the thumb not moved.
    void SetRawPos(std::int32_t pos) { pos_ = pos; }
    bool IsThumbVisible() const { return thumbVisible_; }
    bool IsDragging() const { return dragging_; }
    const math::vec2& GetTrackPos() const { return trackPos_; }
    const math::vec2& GetTrackSize() const { return trackSize_; }
    const math::vec2& GetThumbPos() const { return thumbPos_; }
    const math::vec2& GetThumbSize() const { return thumbSize_; }
    const Rect& GetThumbUV() const { return thumbUV_; }
    const Rect& GetTrackUV() const { return trackUV_; }
    const Rect& GetButtonsPixels() const { return buttonsPixels_; }
    RepeatButton& GetUpButton() { return upButton_; }
    RepeatButton& GetDownButton() { return downButton_; }
    float GetRepeatInterval() const { return repeatInterval_; }

    static const ClassInfo kClassInfo;

private:
    void CreateButtons();
    // Along the bar's axis.
    float Along(const math::vec2& v) const { return IsHorizontal() ? v.x : v.y; }
    float& Along(math::vec2& v) const { return IsHorizontal() ? v.x : v.y; }

    Rect buttonsPixels_;
    Rect thumbUV_;
    Rect trackUV_;
    math::vec2 trackSize_;
    math::vec2 thumbSize_;
    RepeatButton upButton_;
    RepeatButton downButton_;
    math::vec2 trackPos_;
    math::vec2 thumbPos_;
    std::int32_t pos_ = 0;
    std::int32_t page_ = 5;
    std::int32_t min_ = 0;
    std::int32_t max_ = 40;
    float grabOffset_ = 0.0f;
    bool dragging_ = false;
    float repeatInterval_ = 0.2f;
    std::int32_t repeatTimer_ = 0;
    math::vec2 lastMouse_;
    bool thumbVisible_ = false;
};

} // namespace gui
