/*
 * Turns button, mouse and timer messages into an integer position and shows it with a thumb on a
 * track. UpdateThumb derives the thumb's place from position and range; during a drag it is the
 * other way round, and the position follows the thumb. The window's texture has to be set first,
 * then SetTextures and then Layout, because each step uses what the one before stored. Scrolling,
 * dragging and ClampPosition notify the parent, while the plain setters stay silent.
 */
#include "Common/GUI/ScrollBar.h"

#include "Common/GUI/BufferManager.h"
#include "Common/GUI/ControlInput.h"
#include "Common/GUI/WindowManager.h"

namespace gui {

namespace {

constexpr std::int32_t kUpButtonId = 2;
constexpr std::int32_t kDownButtonId = 3;

const MessageMapEntry kScrollBarMap[] = {
    {MsgNotify, 0, kUpButtonId, Handler(&ScrollBar::OnLineUp)},
    {MsgNotify, 0, kDownButtonId, Handler(&ScrollBar::OnLineDown)},
    {MsgLeftDown, 0, 0, Handler(&ScrollBar::OnMouseDown)},
    {MsgLeftUp, 0, 0, Handler(&ScrollBar::OnMouseUp)},
    {MsgMouseMove, 0, 0, Handler(&ScrollBar::OnMouseMove)},
    {MsgTimer, 0, 0, Handler(&ScrollBar::OnTimer)},
    {0, 0, 0, nullptr},
};

} // namespace

const ClassInfo ScrollBar::kClassInfo = {&Window::kClassInfo, kScrollBarMap};

ScrollBar::ScrollBar() = default;

// The arrow buttons, members, are destroyed (and leave the bar's children) before the bar.
ScrollBar::~ScrollBar() = default;

const ClassInfo* ScrollBar::GetClassInfo() const {
    return &kClassInfo;
}

void ScrollBar::Draw(float depthScale) {
    const float depth = static_cast<float>(GetZOrder()) * depthScale;
    BufferManager& batches = WindowManager::Instance().GetBatches();
    const math::vec2 track = ClientToScreen(trackPos_);
    batches.DrawTexturedRect(Rect(track.x, track.y, track.x + trackSize_.x, track.y + trackSize_.y),
                             depth, GetTexture(), math::vec2(trackUV_.Left, trackUV_.Top),
                             math::vec2(trackUV_.Right, trackUV_.Bottom));
    if (!thumbVisible_) return;
    const math::vec2 thumb = ClientToScreen(thumbPos_);
    batches.DrawTexturedRect(Rect(thumb.x, thumb.y, thumb.x + thumbSize_.x, thumb.y + thumbSize_.y),
                             depth, GetTexture(), math::vec2(thumbUV_.Left, thumbUV_.Top),
                             math::vec2(thumbUV_.Right, thumbUV_.Bottom));
}

void ScrollBar::CopyProperties(Window* source) {
    Window::CopyProperties(source);
    auto* bar = dynamic_cast<ScrollBar*>(source);
    if (bar == nullptr) return;
    trackSize_ = bar->trackSize_;
    thumbSize_ = bar->thumbSize_;
    trackPos_ = bar->trackPos_;
    thumbPos_ = bar->thumbPos_;
    buttonsPixels_ = bar->buttonsPixels_;
    thumbUV_ = bar->thumbUV_;
    trackUV_ = bar->trackUV_;
    thumbVisible_ = bar->thumbVisible_;
    // Copying a bar onto itself must stop here, or the buttons would replace themselves and lose
    // their handles.
    if (bar == this) return;
    for (auto [own, theirs] : {std::pair<RepeatButton*, RepeatButton*>{&upButton_, &bar->upButton_},
                               {&downButton_, &bar->downButton_}}) {
        own->CopyProperties(theirs);
        ReplaceChildWindow(theirs, own);
        // The source's button no longer names the registry entry the copy took.
        theirs->SetHandle(0);
    }
}

void ScrollBar::OnMouseDown(const Message& message) {
    lastMouse_ = ScreenToClient(MessageMouse(message));
    // The thumb lies within the track, so it is tested first; with the track first, a press on it
    // would not start a drag.
    if (thumbVisible_ && PointInBox(lastMouse_, thumbPos_, thumbSize_)) {
        TakeCapture(this);
        dragging_ = true;
        // Keeps the grabbed spot under the pointer: a press at 34 on a thumb starting at 30 stores
        // 4.
        grabOffset_ = Along(lastMouse_) - Along(thumbPos_);
        Window::OnMouseDown(message);
        return;
    }
    if (PointInBox(lastMouse_, trackPos_, trackSize_)) {
        TakeCapture(this);
        // The first repeat waits three intervals, 0.6 with the default of 0.2, so a short click
        // moves one page only; OnTimer then goes on with the single interval.
        repeatTimer_ = SetTimer(3.0f * repeatInterval_);
        PageAt(lastMouse_);
    }
    Window::OnMouseDown(message);
}

void ScrollBar::OnTimer(const Message&) {
    if (!PointInBox(lastMouse_, trackPos_, trackSize_)) return;
    ResetTimer(repeatTimer_, repeatInterval_);
    PageAt(lastMouse_);
}

void ScrollBar::OnMouseMove(const Message& message) {
    lastMouse_ = ScreenToClient(MessageMouse(message));
    if (!dragging_) return;
    const float trackStart = Along(trackPos_);
    const float room = Along(trackSize_) - Along(thumbSize_);
    float start = Along(lastMouse_) - grabOffset_;
    // The lower bound is applied last, so a thumb longer than its track, which makes room
    // negative, rests at the track's start.
    if (start > trackStart + room) start = trackStart + room;
    if (start < trackStart) start = trackStart;
    Along(thumbPos_) = start;
    const std::int32_t range = max_ - min_;
    if (room <= 0.0f || range <= 0) {
        // A thumb that fills its track (or an empty range) has no place to tell positions by.
        pos_ = min_;
    } else {
        // Half a step is added so that the cast rounds to the nearest position. With a range of 40
        // and a room of 80, half a step is 1: an offset of 3 gives (1 + 3) / 80 * 40 = 2, and the
        // far end gives 40.5, cut to 40.
        const float halfStep = room / (static_cast<float>(range) * 2.0f);
        pos_ = min_ + static_cast<std::int32_t>((halfStep + (start - trackStart)) / room *
                                                static_cast<float>(range));
    }
    // Sent on each move of a drag, even when the position is the same. The thumb stays where the
    // pointer put it and does not snap to the position.
    NotifyParent(10, new ScrollData(4));
}

void ScrollBar::OnLineUp(const Message&) {
    if (pos_ > min_) {
        --pos_;
        NotifyParent(10, new ScrollData(0));
    }
    // Runs after the notification, so a position or range the parent sets while handling it is
    // shown too.
    UpdateThumb();
}

void ScrollBar::OnLineDown(const Message&) {
    if (pos_ < max_) {
        ++pos_;
        NotifyParent(10, new ScrollData(1));
    }
    UpdateThumb();
}

void ScrollBar::OnWheel(const Message& message) {
    Scroll(-MessageValue(message), 4);
}

void ScrollBar::OnMouseUp(const Message&) {
    dragging_ = false;
    KillTimer(repeatTimer_);
    ReleaseCapture();
}

void ScrollBar::SetTextures(const Rect& buttonsPixels, const Rect& thumbPixels,
                            const Rect& trackPixels) {
    // Kept in pixels, since CreateButtons still has to split the rectangle between the two arrows.
    buttonsPixels_ = buttonsPixels;
    thumbUV_ = PixelsToTexCoords(GetTexture(), thumbPixels);
    trackUV_ = PixelsToTexCoords(GetTexture(), trackPixels);
    thumbSize_ = math::vec2(thumbPixels.Width(), thumbPixels.Height());
}

// The arrows are squares with the bar's thickness as their side, and the track gets the rest: a
// horizontal bar of 200 by 16 has its track from 16 with a length of 168.
void ScrollBar::Layout() {
    const float w = GetScreenRect().Width();
    const float h = GetScreenRect().Height();
    if (IsHorizontal()) {
        trackPos_ = math::vec2(h, 0.0f);
        trackSize_ = math::vec2(w - 2.0f * h, h);
    } else {
        trackPos_ = math::vec2(0.0f, w);
        trackSize_ = math::vec2(w, h - 2.0f * w);
    }
    UpdateThumb();
    CreateButtons();
}

void ScrollBar::CreateButtons() {
    const float w = GetScreenRect().Width();
    const float s = IsHorizontal() ? GetScreenRect().Height() : w;
    const float rectHeight = GetRect().Height();
    upButton_.Create(StyleChild | StyleVisible, Rect(0.0f, 0.0f, s, s), this, kUpButtonId);
    downButton_.Create(StyleChild | StyleVisible,
                       IsHorizontal() ? Rect(w - s, 0.0f, w, s)
                                      : Rect(0.0f, rectHeight - s, s, rectHeight),
                       this, kDownButtonId);
    upButton_.SetTexture(GetTexture());
    downButton_.SetTexture(GetTexture());
    const Rect& b = buttonsPixels_;
    const float half = (b.Right - b.Left) * 0.5f;
    upButton_.SetStateCoords(Rect(b.Left, b.Top, b.Left + half, b.Bottom));
    downButton_.SetStateCoords(Rect(b.Right - half, b.Top, b.Right, b.Bottom));
}

void ScrollBar::UpdateThumb() {
    const std::int32_t range = max_ - min_;
    if (range <= 0) {
        thumbVisible_ = false;
        return;
    }
    const float room = Along(trackSize_) - Along(thumbSize_);
    // Position 10 in 0 to 40, with a track from 16 of length 168 and a thumb of 8, gives 10 * 160
    // / 40 + 16 = 56.
    Along(thumbPos_) =
        static_cast<float>(pos_ - min_) * room / static_cast<float>(range) + Along(trackPos_);
    thumbVisible_ = true;
}

void ScrollBar::SetPos(std::int32_t pos) {
    // The top limit is the maximum itself, not the maximum less a page as in ClampPosition.
    pos_ = pos < min_ ? min_ : (pos > max_ ? max_ : pos);
    UpdateThumb();
}

void ScrollBar::Scroll(std::int32_t delta, std::int32_t code) {
    pos_ += delta;
    // In a range of 0 to 40 with page 5, a page down from 38 stops at 40. The parent is notified
    // even when the position did not change.
    if (pos_ < min_ || page_ >= max_ - min_) {
        pos_ = min_;
    } else if (pos_ > max_) {
        pos_ = max_;
    }
    NotifyParent(10, code == -1 ? nullptr : new ScrollData(code));
    UpdateThumb();
}

void ScrollBar::ClampPosition() {
    if (pos_ < min_ || page_ >= max_ - min_) {
        pos_ = min_;
    } else if (pos_ + page_ > max_) {
        // In a range of 0 to 40 with page 5, 38 becomes 35. The thumb is not moved here, so the
        // caller has to run UpdateThumb.
        pos_ = max_ - page_;
    }
    NotifyParent(10, nullptr);
}

void ScrollBar::PageAt(const math::vec2& point) {
    const float start = Along(thumbPos_);
    const float p = Along(point);
    // Once repeated paging has brought the thumb under the pointer, neither branch runs and the
    // bar stays there.
    if (start > p) {
        Scroll(-page_, 2);
    } else if (p >= start + Along(thumbSize_)) {
        Scroll(page_, 3);
    }
}

} // namespace gui
