/*
 * Lays out, draws and scrolls rows whose count, heights, gap and selectability are asked of the
 * owner each time, so the list stores no items itself. Layout turns first_ into count_, maxFirst_
 * and itemsArea_, and Draw, ItemAtPoint and the scroll handlers work from those results. A change
 * of first_ therefore needs a Layout after it, as the wheel and button handlers do. A press goes
 * through ItemAtPoint to the owner's Select, which hides the list and lays it out from the top
 * again.
 */
#include "Common/GUI/SelectorList.h"

#include "Common/GUI/ControlInput.h"
#include "Common/GUI/SelectorBase.h"

namespace gui {

namespace {

// The map below tells the two buttons' notifications apart by these ids, so each button must carry
// its own.
constexpr std::int32_t kSelectorUpId = 1;
constexpr std::int32_t kSelectorDownId = 2;

const MessageMapEntry kSelectorListMap[] = {
    {MsgLeftDown, 0, 0, Handler(&SelectorList::OnMouseDown)},
    {MsgMouseWheel, 0, 0, Handler(&SelectorList::OnWheel)},
    {MsgNotify, 0, kSelectorUpId, Handler(&SelectorList::OnUp)},
    {MsgNotify, 0, kSelectorDownId, Handler(&SelectorList::OnDown)},
    {0, 0, 0, nullptr},
};

} // namespace

const ClassInfo SelectorList::kClassInfo = {&Window::kClassInfo, kSelectorListMap};

const ClassInfo* SelectorList::GetClassInfo() const {
    return &kClassInfo;
}

bool SelectorList::NormalizeFlags(std::uint32_t& style) {
    Window::NormalizeFlags(style);
    // Done after the base call, so a style asking for a visible child still ends as a hidden
    // detached window; the owner shows it on a press.
    style = (style & ~static_cast<std::uint32_t>(StyleChild | StyleVisible)) | StyleDetached;
    return true;
}

// Without an owner the count, heights and gap are all 0, so Measure counts nothing.
std::int32_t SelectorList::ItemCount() const {
    return owner_ != nullptr ? owner_->GetItemCount() : 0;
}

float SelectorList::ItemHeight(std::int32_t index) const {
    return owner_ != nullptr ? owner_->GetItemSize(index).y : 0.0f;
}

float SelectorList::Gap() const {
    return owner_ != nullptr ? owner_->GetItemInterval() : 0.0f;
}

float SelectorList::Measure(float a) {
    count_ = 0;
    float total = 0.0f;
    const float g = Gap();
    for (std::int32_t i = first_; i < ItemCount(); ++i) {
        const float h = ItemHeight(i);
        if (a > 0.0f) {
            // An item exactly as high as the room left does not fit; some room must remain below
            // it.
            if (a - h <= 0.0f) break;
            a -= h + g;
        }
        ++count_;
        // Each item brings its gap, the last one too: three items of 20 with a gap of 2 give 66.
        total += h + g;
    }
    return total;
}

// Walks back from the last item until the room is used up, then steps forward once. With 10 items
// of 20, a gap of 2 and room for 66, each step takes 24: the room falls to 42, 18 and -6 while the
// index goes from 9 to 6, and the result is 7.
void SelectorList::UpdateMaxFirst(float a) {
    const float g = Gap();
    maxFirst_ = ItemCount() - 1;
    while (a > 0.0f) {
        const float step = ItemHeight(maxFirst_) + 2.0f * g;
        // Items without height would never use the room up.
        if (step <= 0.0f) break;
        a -= step;
        --maxFirst_;
    }
    ++maxFirst_;
    // A First below 0 names no item.
    if (maxFirst_ < 0) maxFirst_ = 0;
}

// Looks at the height only, so the caller must check the sides. Both edges belong to an item, and
// a point in the gap between two items gives -1.
std::int32_t SelectorList::ItemAtPoint(const math::vec2& p) const {
    float y = itemsArea_.Top;
    for (std::int32_t i = first_; i < first_ + count_; ++i) {
        const float h = ItemHeight(i);
        if (y <= p.y && p.y <= y + h) return i;
        y += h + Gap();
    }
    return -1;
}

void SelectorList::EnableButtons() {
    upButton_.Enable(first_ != 0);
    downButton_.Enable(maxFirst_ != first_);
}

// Uses owner_ unchecked; Layout returns early when there is none. With keepSize the height is
// ignored.
void SelectorList::PlaceBelowOwner(float height, bool keepSize) {
    const Rect& owner = owner_->GetScreenRect();
    if (keepSize) {
        Move(0, owner.Left, owner.Bottom, 0);
    } else {
        SetPos(0, owner.Left, owner.Bottom, owner.Width(), height, 0);
    }
}

void SelectorList::Layout() {
    if (owner_ == nullptr) return;
    const std::int32_t n = ItemCount();
    const float half = Gap() * 0.5f;
    const float cw = GetClientWidth();
    const float ch = GetClientHeight();
    const bool buttons = HasStyle(SelectorListButtons);
    if (HasStyle(SelectorListAutoHeight)) {
        const float t = Measure(maxHeight_);
        float buttonHeights = 0.0f;
        // Everything fits from the first item on, so the buttons are hidden and maxFirst_ equals
        // first_, which stops the wheel and OnDown from scrolling.
        if (first_ == 0 && first_ + count_ >= n) {
            upButton_.ShowByCode(1);
            downButton_.ShowByCode(1);
            itemsArea_ = Rect(0.0f, half, cw, t);
            maxFirst_ = first_;
        } else {
            if (buttons) {
                upButton_.SetPos(0, 0.0f, 0.0f, 0.0f, 0.0f, PosKeepSize);
                const float u = upButton_.GetRect().Height();
                // The items start below the up button and half a gap, and the down button follows
                // half a gap after their end.
                itemsArea_ = Rect(0.0f, u + half, cw, u + half + t - half);
                downButton_.Move(0, 0.0f, itemsArea_.Bottom + half, 0);
                upButton_.ShowByCode(2);
                downButton_.ShowByCode(2);
                buttonHeights = u + downButton_.GetRect().Height();
            } else {
                upButton_.ShowByCode(1);
                downButton_.ShowByCode(1);
                itemsArea_ = Rect(0.0f, half, cw, t);
            }
            UpdateMaxFirst(t);
            // The buttons follow this layout's MaxFirst, not the previous one's.
            if (buttons) EnableButtons();
        }
        const Rect& border = GetBorder();
        PlaceBelowOwner(border.Top + border.Bottom + t + buttonHeights, false);
        return;
    }
    Measure(ch);
    if (first_ == 0 && first_ + count_ >= n) {
        upButton_.ShowByCode(1);
        downButton_.ShowByCode(1);
        itemsArea_ = Rect(0.0f, half, cw, ch - half);
        maxFirst_ = first_;
        PlaceBelowOwner(0.0f, true);
        return;
    }
    if (buttons) {
        upButton_.ShowByCode(2);
        downButton_.ShowByCode(2);
        upButton_.SetPos(0, 0.0f, 0.0f, 0.0f, 0.0f, PosKeepSize);
        const float u = upButton_.GetRect().Height();
        const float d = downButton_.GetRect().Height();
        itemsArea_ = Rect(0.0f, u + half, cw, ch - d - half);
        downButton_.Move(0, 0.0f, ch - d, 0);
        // The buttons take room from the fixed height, so the count made for the whole client area
        // is replaced. A height of 100 with buttons of 10 and a gap of 2 leaves 11 to 89, or 78
        // for the items.
        Measure(itemsArea_.Bottom - itemsArea_.Top);
    } else {
        upButton_.ShowByCode(1);
        downButton_.ShowByCode(1);
        itemsArea_ = Rect(0.0f, half, cw, ch - half);
    }
    UpdateMaxFirst(itemsArea_.Bottom - itemsArea_.Top);
    if (buttons) EnableButtons();
    PlaceBelowOwner(0.0f, true);
}

void SelectorList::Draw(float depthScale) {
    DrawTexture(depthScale);
    if (owner_ == nullptr) return;
    const math::vec2 origin = ClientToScreen(math::vec2(itemsArea_.Left, itemsArea_.Top));
    const float w = owner_->GetClientWidth();
    const float h = owner_->GetClientHeight();
    const float depth = static_cast<float>(GetZOrder()) * depthScale;
    float y = origin.y;
    for (std::int32_t i = first_; i < first_ + count_; ++i) {
        owner_->DrawItem(i, Rect(origin.x, y, origin.x + w, y + h), depth,
                         owner_->IsItemSelectable(i) ? 1 : 0);
        // Rows advance by the owner's client height here but by ItemHeight in ItemAtPoint, so the
        // two must agree for a press to reach the item drawn under it.
        y += Gap() + h;
    }
}

void SelectorList::CopyProperties(Window* source) {
    Window::CopyProperties(source);
    auto* list = dynamic_cast<SelectorList*>(source);
    // Copying from itself must stop here, or the loop below would zero the handles of the list's
    // own buttons. The owner is not copied; SelectorBase sets it afterwards.
    if (list == nullptr || list == this) return;
    for (auto [own, theirs] :
         {std::pair<RepeatButton*, RepeatButton*>{&upButton_, &list->upButton_},
          {&downButton_, &list->downButton_}}) {
        own->CopyProperties(theirs);
        ReplaceChildWindow(theirs, own);
        theirs->SetHandle(0);
    }
    maxHeight_ = list->maxHeight_;
}

void SelectorList::OnDeactivated() {
    ShowByCode(1);
    // The next opening starts at the top again.
    first_ = 0;
    Layout();
}

void SelectorList::OnMouseDown(const Message& message) {
    const math::vec2 p = ScreenToClient(MessageMouse(message));
    const Rect& area = itemsArea_;
    // This is the check of the sides that ItemAtPoint leaves out.
    if (p.x < area.Left || p.x > area.Right || p.y < area.Top || p.y > area.Bottom) return;
    const std::int32_t i = ItemAtPoint(p);
    if (i != -1 && owner_ != nullptr && owner_->IsItemSelectable(i)) owner_->Select(i);
}

void SelectorList::OnWheel(const Message& message) {
    const std::int32_t delta = MessageValue(message);
    if (delta < 0 && first_ != maxFirst_) {
        ++first_;
    } else if (delta > 0 && first_ > 0) {
        --first_;
    } else {
        // At either end, or with a delta of 0, nothing moved and no new layout is needed.
        return;
    }
    Layout();
}

void SelectorList::OnUp(const Message&) {
    if (first_ <= 0) return;
    --first_;
    Layout();
}

void SelectorList::OnDown(const Message&) {
    if (first_ == maxFirst_) return;
    ++first_;
    Layout();
}

} // namespace gui
