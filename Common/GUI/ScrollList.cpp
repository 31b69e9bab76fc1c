/*
 * Shows a row or column of image items with text and handles their hovering and selection. Layout
 * places the items from first_ on and sets endVisible_; drawing and hit testing walk only that
 * span, so Layout has to run again after items, images or first_ change. An item's Flags hold its
 * hovered, selected and disabled bits, and the same number is passed to the image and picks the
 * text colour. The parent is notified with 5 for a press and 6 for a double click.
 */
#include "Common/GUI/ScrollList.h"

#include <algorithm>

#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GUI/ControlInput.h"

namespace gui {

namespace {

const MessageMapEntry kScrollListMap[] = {
    {MsgMouseMove, 0, 0, Handler(&ScrollList::OnMouseMove)},
    {MsgLeftDown, 0, 0, Handler(&ScrollList::OnMouseDown)},
    {MsgLeftDoubleClick, 0, 0, Handler(&ScrollList::OnDoubleClick)},
    {0, 0, 0, nullptr},
};

} // namespace

const ClassInfo ScrollList::kClassInfo = {&Window::kClassInfo, kScrollListMap};

const ClassInfo* ScrollList::GetClassInfo() const {
    return &kClassInfo;
}

const StateImage* ScrollList::ImageOf(const ScrollItem& item) const {
    // Null stands for no image, so callers check for it.
    if (item.Image < 0 || item.Image >= static_cast<std::int32_t>(images_.size())) return nullptr;
    return &images_[item.Image];
}

void ScrollList::Layout() {
    endVisible_ = first_;
    const bool vertical = HasStyle(ScrollListVertical);
    const float limit = vertical ? GetClientHeight() : GetClientWidth();
    float sum = 0.0f;
    for (std::int32_t i = std::max(first_, 0); i < GetCount(); ++i) {
        ScrollItem& item = items_[i];
        item.X = vertical ? 0.0f : sum;
        item.Y = vertical ? sum : 0.0f;
        const StateImage* image = ImageOf(item);
        // An item without an image takes no room, so the next one lands on the same place.
        if (image != nullptr) sum += vertical ? image->GetHeight() : image->GetWidth();
        // Leaves before the item is counted, so only items that fit whole are visible: in a column
        // with a limit of 100 and images 30 high, three are.
        if (sum > limit) break;
        endVisible_ = i + 1;
    }
}

std::int32_t ScrollList::ItemAtPoint(const math::vec2& p) const {
    for (std::int32_t i = std::max(first_, 0); i < endVisible_ && i < GetCount(); ++i) {
        const ScrollItem& item = items_[i];
        const StateImage* image = ImageOf(item);
        if (image == nullptr) continue;
        // Both edges count as inside; on an edge shared by two items the lower index wins, being
        // tested first.
        if (item.X <= p.x && p.x <= item.X + image->GetWidth() && item.Y <= p.y &&
            p.y <= item.Y + image->GetHeight()) {
            return i;
        }
    }
    return -1;
}

void ScrollList::DrawItem(const math::vec2& origin, float depth, std::int32_t index) const {
    if (!IsValid(index)) return;
    const ScrollItem& item = items_[index];
    if (const StateImage* image = ImageOf(item)) {
        image->Draw(origin.x + item.X, origin.y + item.Y, depth, item.Flags);
    }
    // Flags doubles as the index into the five colours, so a value of 5 or more has no colour and
    // its text is not drawn.
    if (item.Text.empty() || item.Flags >= 5) return;
    if (render::Renderer* renderer = ::GetRenderer()) {
        renderer->DrawTextDepth(item.Text,
                                static_cast<std::int32_t>(origin.x + item.X + item.TextX + 1.0f),
                                static_cast<std::int32_t>(origin.y + item.Y + item.TextY + 1.0f),
                                depth, colors_[item.Flags].ToARGB());
    }
}

void ScrollList::Draw(float depthScale) {
    const math::vec2 origin = ClientToScreen(math::vec2(0.0f, 0.0f));
    const float depth = static_cast<float>(GetZOrder()) * depthScale;
    for (std::int32_t i = std::max(first_, 0); i < endVisible_ && i < GetCount(); ++i)
        DrawItem(origin, depth, i);
}

void ScrollList::CopyProperties(Window* source) {
    Window::CopyProperties(source);
    // Beside the window part only the text colours are taken; items, images and selection stay as
    // they were.
    if (auto* list = dynamic_cast<ScrollList*>(source)) {
        for (int i = 0; i < 5; ++i)
            colors_[i] = list->colors_[i];
    }
}

void ScrollList::SetHoverBit(std::int32_t index, bool on) {
    if (!IsValid(index) || (items_[index].Flags & ScrollItemDisabled)) return;
    if (on) {
        items_[index].Flags |= ScrollItemHovered;
    } else {
        items_[index].Flags &= ~static_cast<std::uint32_t>(ScrollItemHovered);
    }
}

void ScrollList::OnHover(bool entered) {
    if (!entered) SetHoverBit(hover_, false);
}

void ScrollList::Refresh() {
    Layout();
    UpdateTextureIfNeeded();
}

void ScrollList::ReleaseResources() {
    // first_ and endVisible_ keep their values, but the loops also stop at GetCount(), so an
    // emptied list draws and hits nothing.
    items_.clear();
    images_.clear();
}

void ScrollList::SetItemSelected(std::int32_t index, bool selected) {
    if (!IsValid(index) || (items_[index].Flags & ScrollItemDisabled)) return;
    if (selected) {
        items_[index].Flags |= ScrollItemSelected;
    } else {
        items_[index].Flags &= ~static_cast<std::uint32_t>(ScrollItemSelected);
    }
}

void ScrollList::SetRangeSelected(std::int32_t from, std::int32_t to, bool selected) {
    for (std::int32_t i = std::max(from, 0); i < to && i < GetCount(); ++i)
        SetItemSelected(i, selected);
}

void ScrollList::OnMouseDown(const Message& message) {
    const std::int32_t a = ItemAtPoint(ScreenToClient(MessageMouse(message)));
    const std::uint32_t flags = MessageFlags(message);
    if (!HasStyle(ScrollListMultiSelect)) {
        // Without multiple selection the anchor is the item to deselect. A press beside the items
        // gives -1, so the old item is cleared and no new one is set.
        SetItemSelected(anchor_, false);
        SetItemSelected(a, true);
    } else if (flags & ModControl) {
        if (IsValid(a)) SetItemSelected(a, !(items_[a].Flags & ScrollItemSelected));
    } else if ((flags & ModShift) && anchor_ != -1) {
        SetRangeSelected(0, GetCount(), false);
        // The end is exclusive, hence the + 1: anchor 5 and a press on 2 select items 2 to 5,
        // leaving out disabled ones.
        if (a != -1) SetRangeSelected(std::min(anchor_, a), std::max(anchor_, a) + 1, true);
    } else {
        SetRangeSelected(0, GetCount(), false);
        SetItemSelected(a, true);
    }
    // Moves on every press, also with Shift, so the next range starts from the item pressed last.
    anchor_ = a;
    NotifyParent(5, nullptr);
}

void ScrollList::OnMouseMove(const Message& message) {
    if (!HasStyle(ScrollListHover)) return;
    // The old item has to lose its bit before hover_ is overwritten, or it would stay marked.
    SetHoverBit(hover_, false);
    hover_ = ItemAtPoint(ScreenToClient(MessageMouse(message)));
    SetHoverBit(hover_, true);
}

void ScrollList::OnDoubleClick(const Message& message) {
    // Sets the anchor alone; the selection bits are left as they are.
    anchor_ = ItemAtPoint(ScreenToClient(MessageMouse(message)));
    NotifyParent(6, nullptr);
}

} // namespace gui
