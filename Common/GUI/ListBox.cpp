/*
 * Keeps a list of text items with optional images, and measures, scrolls, selects and draws them.
 * Adding or removing items measures them, resizes the window where the style asks, sets the scroll
 * bars and recomputes the visible range from first_ up to endVisible_, which drawing and hit
 * testing walk. Scrolling goes by whole items: first_ is converted to a pixel offset for the
 * vertical bar and back. Two records must follow each change of the items: offsets_, the running
 * heights, and flaggedAlone_, which tells what item carries the selected flag.
 */
#include "Common/GUI/ListBox.h"

#include <algorithm>
#include <cmath>

#include "Common/BaseComponents/Common/StringHelpers.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/Engine/FontTable.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GUI/BufferManager.h"
#include "Common/GUI/ControlInput.h"
#include "Common/GUI/WindowManager.h"

namespace gui {

namespace {

enum ListKey : std::int32_t {
    ListKeyHome = 199,
    ListKeyUp = 200,
    ListKeyPageUp = 201,
    ListKeyEnd = 207,
    ListKeyDown = 208,
    ListKeyPageDown = 209,
};

// The row with the null handler ends the table. Scroll notifications from the bars arrive as
// MsgNotify with code 10.
const MessageMapEntry kListBoxMap[] = {
    {MsgLeftDown, 0, 0, Handler(&ListBox::OnMouseDown)},
    {MsgLeftUp, 0, 0, Handler(&ListBox::OnMouseUp)},
    {MsgMouseMove, 0, 0, Handler(&ListBox::OnMouseMove)},
    {MsgKeyDown, 0, 0, Handler(&ListBox::OnKeyDown)},
    {MsgKeyUp, 0, 0, Handler(&ListBox::OnKeyUp)},
    {MsgMouseWheel, 0, 0, Handler(&ListBox::OnWheel)},
    {MsgNotify, 10, 0, Handler(&ListBox::OnScroll)},
    {MsgLeftDoubleClick, 0, 0, Handler(&ListBox::OnDoubleClick)},
    {0, 0, 0, nullptr},
};

} // namespace

const ClassInfo ListBox::kClassInfo = {&Window::kClassInfo, kListBoxMap};

ListBox::ListBox() {
    SetTag(0xffff);
}

// The bars, members, leave the list's children as they are destroyed.
ListBox::~ListBox() = default;

const ClassInfo* ListBox::GetClassInfo() const {
    return &kClassInfo;
}

// ---- Geometry ----

const StateImage* ListBox::ImageOf(const ListItem& item) const {
    // An index outside images_ means no image. The pointer leads into the vector, so it must not
    // be kept across a push_back to images_.
    if (item.Image < 0 || item.Image >= static_cast<std::int32_t>(images_.size())) return nullptr;
    return &images_[item.Image];
}

// offsets_[k] is the height of the first k items: heights 10, 20 and 30 give 0, 10, 30 and 60. An
// index past the end gives the total height. The leading 0 must always be there, as the loop
// starts from back().
float ListBox::HeightsBefore(std::int32_t index) const {
    if (index <= 0) return 0.0f;
    const auto end = static_cast<std::size_t>(std::min(index, GetCount()));
    // Extends the sums just as far as asked. With two entries known, the next is offsets_[1] plus
    // items_[1].Height.
    while (offsets_.size() <= end)
        offsets_.push_back(offsets_.back() + items_[offsets_.size() - 1].Height);
    return offsets_[end];
}

// The sums up to and including offsets_[index] cover items before index and stay valid; later ones
// are dropped and rebuilt on demand. The + 1 also keeps the leading 0 when index is 0 or negative.
void ListBox::HeightsChangedFrom(std::int32_t index) {
    offsets_.resize(std::min(offsets_.size(), static_cast<std::size_t>(std::max(index, 0)) + 1));
}

std::int32_t ListBox::ContentOffsetOfFirst() const {
    return static_cast<std::int32_t>(HeightsBefore(first_));
}

// Counts the items that start before the offset, so an offset inside an item rounds up to the
// next. With items 20 high, 0 gives 0, 1 and 20 give 1, and 21 gives 2.
std::int32_t ListBox::IndexAtOffset(std::int32_t pixels) const {
    float p = static_cast<float>(pixels);
    std::int32_t walked = 0;
    while (p > 0.0f && walked < GetCount()) {
        p -= items_[walked].Height;
        ++walked;
    }
    return walked;
}

// An item that is partly in view counts as visible. A client height of 50 with items 20 high takes
// three: the room goes 50, 30, 10, -10. Call it after a change to first_, to the heights or to the
// client height.
void ListBox::UpdateVisibleRange() {
    endVisible_ = first_;
    float room = GetClientHeight();
    while (room > 0.0f && endVisible_ < GetCount()) {
        room -= items_[endVisible_].Height;
        ++endVisible_;
    }
}

// Adds heights upwards from item a until they no longer fit. With a client height of 50, items 20
// high and a = 4, the third item brings the sum to 60 at index 2, so the answer is 3. An index out
// of range stands for the last item, which makes FirstIndexToShow(-1) the furthest scroll
// position.
std::int32_t ListBox::FirstIndexToShow(std::int32_t a) const {
    if (items_.empty()) return 0;
    if (a < 0 || a >= GetCount()) a = GetCount() - 1;
    const float ch = GetClientHeight();
    float sum = 0.0f;
    for (std::int32_t i = a; i >= 0; --i) {
        sum += items_[i].Height;
        if (sum > ch) return i + 1;
    }
    return 0;
}

// In client coordinates: an item scrolled off above has a negative top. An invalid index gives an
// empty rectangle.
Rect ListBox::GetItemRect(std::int32_t index) const {
    const float y = HeightsBefore(index) - HeightsBefore(first_);
    if (!IsValid(index)) return Rect(0.0f, y, 0.0f, y);
    return Rect(0.0f, y, items_[index].Width, y + items_[index].Height);
}

// The point is in client coordinates. During a drag, selecting_ lifts the horizontal test, so the
// selection still follows a pointer that has strayed sideways. A point exactly on the edge between
// two items hits neither.
std::int32_t ListBox::ItemAtPoint(const math::vec2& point) const {
    float y0 = 0.0f;
    for (std::int32_t i = first_; i < endVisible_ && i < GetCount(); ++i) {
        const ListItem& item = items_[i];
        if (y0 < point.y && point.y < y0 + item.Height &&
            (selecting_ || (point.x >= 0.0f && point.x < item.Width))) {
            return i;
        }
        y0 += item.Height;
    }
    return -1;
}

std::int32_t ListBox::InsertPosition(std::int32_t pos, const std::wstring& text) const {
    // Sorting overrides the position asked for. The comparison is strict and case-sensitive, so
    // equal texts keep their order of insertion: a second "a" put into "a", "c" goes to index 1.
    if (HasStyle(ListSort)) {
        for (std::int32_t i = 0; i < GetCount(); ++i) {
            if (items_[i].Text > text) return i;
        }
        return GetCount();
    }
    // Any position outside the list, -1 included, appends.
    if (pos < 0 || pos >= GetCount()) return GetCount();
    return pos;
}

// ---- Measuring and size ----

void ListBox::MeasureItem(ListItem& item, float available, float textX) {
    // The style decides the size: auto width takes it from the text, wrapping fixes the width and
    // takes the height of the broken text, and otherwise the width is fixed and the height is the
    // text's. ListAutoWidth wins over ListWrapText when both are set.
    render::Renderer* renderer = ::GetRenderer();
    item.DisplayText = item.Text;
    item.TextY = static_cast<float>(itemInterval_);
    math::vec2 extent;
    if (HasStyle(ListAutoWidth)) {
        if (renderer != nullptr) renderer->GetTextExtentFontF(item.Text, GetFontName(), extent);
        item.Width = extent.x + textX;
        item.Height = extent.y;
    } else if (HasStyle(ListWrapText)) {
        item.Width = available + textX;
        std::int32_t height = 0;
        if (renderer != nullptr) {
            renderer->WrapText(item.DisplayText, item.Text, GetFontName(),
                               static_cast<std::int32_t>(available), height, L'\n');
        }
        item.Height = static_cast<float>(height);
    } else {
        if (renderer != nullptr) renderer->GetTextExtentFontF(item.Text, GetFontName(), extent);
        item.Height = extent.y;
        item.Width = available + textX;
    }
    item.TextX = textX;
    // The smaller of text and image is centred on the larger: a text 12 high beside an image 16
    // high gets TextY 2 and ImageY 0. Height must still hold the text height for these sums, so it
    // is replaced last.
    if (const StateImage* image = ImageOf(item)) {
        const float ih = image->GetHeight();
        const float d = std::max(item.Height, ih);
        item.TextY = (d - item.Height) * 0.5f;
        item.ImageY = (d - ih) * 0.5f;
        item.ImageX = 0.0f;
        item.Height = d;
    }
    item.Height += 2.0f * static_cast<float>(itemInterval_);
    // Completes a fixed-width item to the client width. For a client width of 200, an indent of 4
    // and a 16 wide image, textX is 20 and available 176, and 176 + 20 + 4 is 200 again, so such
    // items ask for no horizontal scrolling.
    item.Width += static_cast<float>(itemIndent_);
}

void ListBox::MeasureAll() {
    contentSize_ = math::vec2();
    // Cleared first because the owner-draw branch records no context; the next insertion then
    // measures everything.
    measured_ = false;
    HeightsChangedFrom(0);
    const float cw = GetClientWidth();
    if (HasStyle(ListOwnerDraw)) {
        for (std::int32_t j = 0; j < GetCount(); ++j) {
            math::vec2 size;
            MeasureItemHook(size, j, cw, itemInterval_, itemIndent_, IsSelected(j), j == curSel_);
            items_[j].Width = size.x;
            items_[j].Height = size.y;
            contentSize_.x = std::max(contentSize_.x, size.x);
            contentSize_.y += size.y;
        }
    } else {
        // The widest image in use sets one text column for all items, so it has to be known before
        // the first item is measured.
        float iw = 0.0f;
        for (const ListItem& item : items_) {
            if (const StateImage* image = ImageOf(item)) iw = std::max(iw, image->GetWidth());
        }
        const float textX = static_cast<float>(itemIndent_) + iw;
        const float available = cw - textX - static_cast<float>(itemIndent_);
        highestImage_ = -1;
        for (ListItem& item : items_) {
            MeasureItem(item, available, textX);
            contentSize_.x = std::max(contentSize_.x, item.Width);
            contentSize_.y += item.Height;
            highestImage_ = std::max(highestImage_, item.Image);
        }
        // Records the conditions of this pass. MeasureInserted may reuse the results just while
        // they still hold.
        measured_ = GetMeasureContext(measuredWith_, textX, available);
        measuredImages_ = images_.size();
        imageWidth_ = iw;
        // Keeps the sum of the measured heights before the step below may replace contentSize_.y.
        heightSum_ = contentSize_.y;
    }
    float tallest = 0.0f;
    for (const ListItem& item : items_)
        tallest = std::max(tallest, item.Height);
    tallest_ = tallest;
    // Without ListVariableHeight, items of 12, 16 and 14 all become 16 high and the content 48.
    if (!HasStyle(ListVariableHeight) && !items_.empty()) {
        for (ListItem& item : items_)
            item.Height = tallest;
        contentSize_.y = tallest * static_cast<float>(items_.size());
    }
}

bool ListBox::MeasureContext::operator==(const MeasureContext& other) const {
    // The numbers are compared exactly, and a NaN differs even from itself, so doubtful values
    // lead to a full measurement.
    return renderer == other.renderer && fontStamp == other.fontStamp && font == other.font &&
           styles == other.styles && interval == other.interval && indent == other.indent &&
           available == other.available && textX == other.textX;
}

// Fills in what the size of an item depends on besides its own text and image. False means that
// the results can't be reused: the items are owner-drawn, or the font has no entry in the
// renderer's table.
bool ListBox::GetMeasureContext(MeasureContext& context, float textX, float available) const {
    if (HasStyle(ListOwnerDraw)) return false;
    render::Renderer* renderer = ::GetRenderer();
    if (renderer != nullptr) {
        const render::FontTable& fonts = renderer->GetFontTable();
        if (fonts.GetEntries().count(GetFontName()) == 0) return false;
    }
    context.renderer = renderer;
    context.fontStamp = render::FontTable::GetChangeStamp();
    context.font = GetFontName();
    context.styles =
        GetStyle() & (ListAutoWidth | ListWrapText | ListOwnerDraw | ListVariableHeight);
    context.interval = itemInterval_;
    context.indent = itemIndent_;
    context.available = available;
    context.textX = textX;
    return true;
}

// Measures just the new item when the others can't have changed, and otherwise falls back to
// MeasureAll. An older item may name an image that did not exist yet, say index 3 while there were
// two images. A later image could then change that item's size, which is why highestImage_ is
// compared with measuredImages_.
void ListBox::MeasureInserted(std::int32_t index) {
    ListItem& item = items_[index];
    const StateImage* image = ImageOf(item);
    // Images added since name none of the other items; the new item's is no wider than theirs.
    const bool others = measured_ && highestImage_ < static_cast<std::int32_t>(measuredImages_) &&
                        (image == nullptr || image->GetWidth() <= imageWidth_) &&
                        !std::isnan(contentSize_.x);
    const float textX = static_cast<float>(itemIndent_) + imageWidth_;
    const float available = GetClientWidth() - textX - static_cast<float>(itemIndent_);
    MeasureContext now;
    // A change of font, style, spacing, client width or renderer since the last full pass makes
    // the stored sizes useless.
    if (!others || !GetMeasureContext(now, textX, available) || !(now == measuredWith_)) {
        MeasureAll();
        return;
    }
    MeasureItem(item, available, textX);
    // The result of std::max with a NaN depends on the order of its arguments, so the full pass
    // decides.
    if (std::isnan(item.Width) || std::isnan(item.Height)) {
        MeasureAll();
        return;
    }
    measuredImages_ = images_.size();
    highestImage_ = std::max(highestImage_, item.Image);
    contentSize_.x = std::max(contentSize_.x, item.Width);
    const float tallest = std::max(tallest_, item.Height);
    if (HasStyle(ListVariableHeight)) {
        // Added in order, as measuring them all adds them.
        if (index == GetCount() - 1) {
            heightSum_ += item.Height;
        } else {
            // Float sums depend on the order of addition. Adding a middle item's height to the old
            // total could differ in the last bits from what MeasureAll gets.
            heightSum_ = 0.0f;
            for (const ListItem& each : items_)
                heightSum_ += each.Height;
        }
        contentSize_.y = heightSum_;
        tallest_ = tallest;
        HeightsChangedFrom(index);
        return;
    }
    // Every item as tall as the tallest.
    if (tallest != tallest_) {
        // A new tallest item, say 20 after 16, changes the height of all items and so all the
        // offsets.
        tallest_ = tallest;
        for (ListItem& each : items_)
            each.Height = tallest;
        HeightsChangedFrom(0);
    } else {
        // The others keep their height, so the offsets up to the new item stay valid.
        item.Height = tallest;
        HeightsChangedFrom(index);
    }
    contentSize_.y = tallest * static_cast<float>(items_.size());
}

// Width grows once the content is wider than maxSize_.x; height follows the content up to
// maxSize_.y. With content 300 high, a limit of 200 and borders of 2 and 2 the window becomes 204
// high. The bars come last because their ranges depend on the final client size.
void ListBox::AutoSize() {
    const Rect& border = GetBorder();
    if (HasStyle(ListAutoWidth) && contentSize_.x > maxSize_.x) {
        SetPos(0, 0.0f, 0.0f, border.Left + border.Right + contentSize_.x, GetRect().Height(),
               PosKeepPosition);
    }
    if (HasStyle(ListAutoHeight)) {
        SetPos(0, 0.0f, 0.0f, GetRect().Width(),
               border.Top + border.Bottom + std::min(contentSize_.y, maxSize_.y), PosKeepPosition);
    }
    UpdateScrollBars();
}

void ListBox::EnableBar(ScrollBar& bar, bool enable) {
    const std::uint32_t style = enable ? bar.GetStyle() & ~static_cast<std::uint32_t>(StyleDisabled)
                                       : bar.GetStyle() | StyleDisabled;
    // SetStyle tells OnEnable only on a change; the bar is told every time.
    if (style != bar.GetStyle()) {
        bar.SetStyle(style);
    } else {
        bar.OnEnable(enable);
    }
}

void ListBox::ConfigureBar(ScrollBar& bar, float range, std::int32_t pos) {
    // The range comes before the position, which is limited by it. The fraction of the range is
    // cut off: 60.7 becomes 60.
    bar.SetRange(0, static_cast<std::int32_t>(range));
    bar.ClampPosition();
    bar.UpdateThumb();
    // std::clamp requires its low bound not to exceed its high one; the inner max sees to that.
    bar.SetRawPos(std::clamp(pos, bar.GetMin(), std::max(bar.GetMin(), bar.GetMax())));
    bar.UpdateThumb();
}

// A range is the part of the content that does not fit: 160 high in a client height of 100 gives
// 60. The horizontal bar goes back to 0 each time it is configured, while the vertical one takes
// its position from first_.
void ListBox::UpdateScrollBars() {
    const float cw = GetClientWidth();
    const float ch = GetClientHeight();
    if (HasStyle(ListAutoHideScrolls)) {
        // Only content that does not fit needs a bar: items as wide as the client area (the
        // usual case) leave the horizontal bar hidden.
        if (cw < contentSize_.x) {
            hScroll_.ShowByCode(2);
            ConfigureBar(hScroll_, contentSize_.x - cw, 0);
            EnableBar(hScroll_, true);
        } else {
            hScroll_.ShowByCode(1);
        }
        if (ch < contentSize_.y) {
            vScroll_.ShowByCode(2);
            ConfigureBar(vScroll_, contentSize_.y - ch, ContentOffsetOfFirst());
            EnableBar(vScroll_, true);
        } else {
            vScroll_.ShowByCode(1);
        }
        return;
    }
    // Without auto-hiding, a bar stays on show unless its style forbids it, and is disabled when
    // the content is smaller than the client area.
    if (HasStyle(ListNoHScroll)) {
        hScroll_.ShowByCode(1);
    } else {
        hScroll_.ShowByCode(2);
        ConfigureBar(hScroll_, std::max(contentSize_.x - cw, 0.0f), 0);
        EnableBar(hScroll_, cw <= contentSize_.x);
    }
    if (HasStyle(ListNoVScroll)) {
        vScroll_.ShowByCode(1);
    } else {
        vScroll_.ShowByCode(2);
        ConfigureBar(vScroll_, std::max(contentSize_.y - ch, 0.0f), ContentOffsetOfFirst());
        EnableBar(vScroll_, ch <= contentSize_.y);
    }
}

void ListBox::PositionBars() {
    // The bars start where the client area ends, so they take no room from the items.
    vScroll_.Move(0, GetClientWidth(), 0.0f, 0);
    hScroll_.Move(0, 0.0f, GetClientHeight(), 0);
}

// Writes first_ back to the bar. With five items 20 high in a client height of 50 the range is 50,
// but the last first_ is 3, at offset 60, hence the clamp. IndexAtOffset(50) gives 3 again, so the
// end position survives the round trip.
void ListBox::SyncVScroll() {
    const std::int32_t offset = ContentOffsetOfFirst();
    vScroll_.SetRawPos(
        std::clamp(offset, vScroll_.GetMin(), std::max(vScroll_.GetMin(), vScroll_.GetMax())));
    vScroll_.UpdateThumb();
}

// ---- Items ----

std::int32_t ListBox::InsertAt(std::int32_t index, const std::wstring& text, std::int32_t image) {
    // The index must lie from 0 to the item count. The item goes in before it is measured, since
    // MeasureInserted finds it by index, and AutoSize needs the new content size.
    ListItem item;
    item.Image = image;
    item.Text = text;
    items_.insert(items_.begin() + index, item);
    NoteItemInserted(index);
    MeasureInserted(index);
    AutoSize();
    // Keeps the selection on the same item: with 2 selected, an insertion at 1 makes it 3. With
    // nothing selected, -1 stays.
    if (curSel_ >= index) ++curSel_;
    UpdateVisibleRange();
    return index;
}

// Measures and resizes once after the loop rather than once for each text. In a sorted list each
// position takes account of the texts already added.
void ListBox::AddItems(const std::vector<std::wstring>& texts) {
    for (const std::wstring& text : texts) {
        const std::int32_t index = InsertPosition(-1, text);
        ListItem item;
        item.Text = text;
        items_.insert(items_.begin() + index, item);
        NoteItemInserted(index);
        if (curSel_ >= index) ++curSel_;
    }
    MeasureAll();
    AutoSize();
    UpdateVisibleRange();
}

std::int32_t ListBox::AddItemWithImage(const std::wstring& text, const StateImage& image) {
    // The image must be in images_ before InsertAt runs, as measuring looks it up by its index,
    // the last one.
    images_.push_back(image);
    return InsertAt(InsertPosition(-1, text), text, static_cast<std::int32_t>(images_.size()) - 1);
}

std::int32_t ListBox::AddItem(const std::wstring& text, std::int32_t image) {
    return InsertAt(InsertPosition(-1, text), text, image);
}

std::int32_t ListBox::InsertItemWithImage(std::int32_t pos, const std::wstring& text,
                                          const StateImage& image) {
    images_.push_back(image);
    return InsertAt(InsertPosition(pos, text), text, static_cast<std::int32_t>(images_.size()) - 1);
}

std::int32_t ListBox::InsertItem(std::int32_t pos, const std::wstring& text, std::int32_t image) {
    return InsertAt(InsertPosition(pos, text), text, image);
}

// Removes the first item with exactly this text, case included; without a match nothing changes.
void ListBox::RemoveItem(const std::wstring& text) {
    auto it = std::find_if(items_.begin(), items_.end(),
                           [&text](const ListItem& item) { return item.Text == text; });
    if (it == items_.end()) return;
    const auto i = static_cast<std::int32_t>(it - items_.begin());
    items_.erase(it);
    NoteItemRemoved(i);
    MeasureAll();
    AutoSize();
    // A shorter list may have to scroll back to fill the view. With items 20 high and a client
    // height of 50, going from five items to four lowers the furthest first_ from 3 to 2. AutoSize
    // has to come before, since it can change the client height.
    first_ = std::min(first_, FirstIndexToShow(-1));
    // The selection follows its item up by one place, or is dropped with it; the parent gets no
    // notification from here.
    if (i < curSel_) {
        --curSel_;
        EnsureVisible(curSel_);
    } else if (i == curSel_) {
        curSel_ = -1;
    }
    UpdateVisibleRange();
}

void ListBox::Clear() {
    items_.clear();
    // No item is left to carry the flag, so the record is reset together with the selection and
    // the scroll position, before anything is measured.
    flaggedAlone_ = -1;
    curSel_ = -1;
    first_ = 0;
    MeasureAll();
    AutoSize();
    UpdateScrollBars();
    UpdateVisibleRange();
}

bool ListBox::Contains(const std::wstring& text) const {
    return std::any_of(items_.begin(), items_.end(),
                       [&text](const ListItem& item) { return item.Text == text; });
}

void ListBox::SetItemData(std::int32_t index, std::int32_t value) {
    if (IsValid(index)) items_[index].Data = value;
}

// Ignores case, unlike Contains and RemoveItem, and takes the first match. The parent is not
// notified.
std::int32_t ListBox::SelectByText(const std::wstring& text) {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        if (common::CompareNoCase(items_[i].Text, text) == 0) {
            SetCurSel(i);
            return i;
        }
    }
    return -1;
}

// Owner-drawn lists override this and DrawItemHook. By default an item has no size and nothing is
// drawn.
void ListBox::MeasureItemHook(math::vec2& size, std::int32_t, float, std::int32_t, std::int32_t,
                              bool, bool) {
    size = math::vec2();
}

void ListBox::DrawItemHook(std::int32_t, float, const Rect&, const Rect&, bool, bool) {}

void ListBox::SetColors(const math::color4& text, const math::color4& selection,
                        const math::color4& focus, const math::color4& selectedText) {
    textColor_ = text;
    selectionColor_ = selection;
    focusColor_ = focus;
    selectTextColor_ = selectedText;
}

std::wstring ListBox::GetSelectedText() const {
    if (!IsValid(curSel_)) return std::wstring();
    return items_[curSel_].Text;
}

bool ListBox::IsSelected(std::int32_t index) const {
    if (!IsValid(index)) return false;
    // With multiple selection the item's flag decides; otherwise curSel_ does, whatever the flag
    // says.
    return IsMulti() ? (items_[index].Flags & kItemSelected) != 0 : index == curSel_;
}

// ---- Selection and scrolling ----

void ListBox::SetCurSel(std::int32_t index) {
    // Below -1 would name no item (and wrote before them).
    if (index < -1 || index >= GetCount() || index == curSel_) return;
    // An index of -1 clears the selection. The parent is not notified, unlike with a change by key
    // or mouse.
    const std::int32_t old = curSel_;
    curSel_ = index;
    if (index != -1) EnsureVisible(index);
    // Moves the flag from the old item to the new one. With multiple selection the flags stay, and
    // just the current item changes.
    if (!IsMulti()) {
        if (IsValid(old)) items_[old].Flags &= ~kItemSelected;
        if (IsValid(index)) items_[index].Flags |= kItemSelected;
        // flaggedAlone_ is -1 when no item has the flag, an index when that item alone has it, and
        // kFlagsUnknown when there may be several. If no item but the old one had it, the new one
        // is now alone; if another still has it, there are two.
        if (flaggedAlone_ == -1 || flaggedAlone_ == old) {
            flaggedAlone_ = IsValid(index) ? index : -1;
        } else if (IsValid(index) && index != flaggedAlone_) {
            flaggedAlone_ = kFlagsUnknown;
        }
    }
    // The measuring hook is told which item is selected and current, so sizes may change with the
    // selection.
    if (HasStyle(ListOwnerDraw)) MeasureAll();
    UpdateVisibleRange();
}

// Scrolls no more than needed: an item above the view becomes the first one, and an item that
// reaches below it becomes the last that fits. An item fully in view leaves first_ alone.
void ListBox::EnsureVisible(std::int32_t index) {
    const Rect r = GetItemRect(index);
    if (r.Top < 0.0f) {
        first_ = index;
    } else if (r.Bottom > GetClientHeight()) {
        first_ = FirstIndexToShow(index);
    }
    UpdateVisibleRange();
    SyncVScroll();
}

void ListBox::SelectWithModifiers(std::uint32_t flags) {
    // Works on curSel_, which the caller has already set.
    if (!IsValid(curSel_)) return;
    EnsureVisible(curSel_);
    if (IsMulti()) {
        // Shift leaves the anchor where the range began; without it the current item becomes the
        // start of the next range.
        if (!(flags & ModShift)) anchor_ = curSel_;
        // Control toggles one item and is tested first, so with Control and Shift together the
        // range is not applied.
        if (flags & ModControl) {
            items_[curSel_].Flags ^= kItemSelected;
            if (flaggedAlone_ == -1) {
                flaggedAlone_ = curSel_;
            } else if (flaggedAlone_ == curSel_) {
                flaggedAlone_ = -1;
            } else {
                // Other items may be flagged too, and they are not counted, so the record stays
                // unknown even if one is left.
                flaggedAlone_ = kFlagsUnknown;
            }
            return;
        }
        if (flags & ModShift) {
            // The range runs either way: anchor 5 and current item 2 select 2 to 5, and the rest
            // lose the flag.
            const std::int32_t low = std::min(anchor_, curSel_);
            const std::int32_t high = std::max(anchor_, curSel_);
            for (std::int32_t i = 0; i < GetCount(); ++i) {
                if (i >= low && i <= high) {
                    items_[i].Flags |= kItemSelected;
                } else {
                    items_[i].Flags &= ~kItemSelected;
                }
            }
            flaggedAlone_ = low == high ? low : kFlagsUnknown;
            return;
        }
    }
    // A plain selection, or any in a single-selection list, leaves exactly one item flagged.
    ClearSelectedFlags();
    items_[curSel_].Flags |= kItemSelected;
    flaggedAlone_ = curSel_;
}

// Walks the whole list just when several items may be flagged; otherwise it clears one item at
// most. That relies on flaggedAlone_ being right: a flag set without updating it would survive
// here.
void ListBox::ClearSelectedFlags() {
    if (flaggedAlone_ == kFlagsUnknown) {
        for (ListItem& item : items_)
            item.Flags &= ~kItemSelected;
    } else if (flaggedAlone_ >= 0) {
        items_[flaggedAlone_].Flags &= ~kItemSelected;
    }
    flaggedAlone_ = -1;
}

void ListBox::NoteItemInserted(std::int32_t index) {
    // Keeps the record on the same item as the indices move up. The negative values stay as they
    // are.
    if (flaggedAlone_ >= index) ++flaggedAlone_;
}

void ListBox::NoteItemRemoved(std::int32_t index) {
    if (flaggedAlone_ == index) {
        flaggedAlone_ = -1;
    } else if (flaggedAlone_ > index) {
        --flaggedAlone_;
    }
}

// Shared by key presses and timer repeats; startRepeat is true for a press. Keys other than those
// in ListKey are ignored, and so is any key in an empty list.
void ListBox::KeyNavigate(const Message& message, bool startRepeat) {
    if (items_.empty()) return;
    const std::int32_t key = MessageValue(message);
    if (key != ListKeyHome && key != ListKeyUp && key != ListKeyPageUp && key != ListKeyEnd &&
        key != ListKeyDown && key != ListKeyPageDown) {
        return;
    }
    const std::uint32_t flags = MessageFlags(message);
    if (!(flags & ModShift)) anchor_ = curSel_;
    if (startRepeat) {
        // A keyTimer_ of -1 means that no timer runs. The first repeat waits three intervals;
        // OnTimer then goes on at one.
        if (keyTimer_ == -1) {
            keyTimer_ = SetTimer(3.0f * repeatInterval_);
        } else {
            ResetTimer(keyTimer_, 3.0f * repeatInterval_);
        }
    }
    const std::int32_t old = curSel_;
    switch (key) {
        case ListKeyHome:
            curSel_ = 0;
            break;
        case ListKeyUp:
            if (curSel_ > 0) --curSel_;
            break;
        case ListKeyEnd:
            curSel_ = GetCount() - 1;
            break;
        case ListKeyDown:
            // With nothing selected, -1, Down selects item 0, while Up has no effect.
            if (curSel_ < GetCount() - 1) ++curSel_;
            break;
        default:
            break;
    }
    if (IsValid(curSel_)) {
        EnsureVisible(curSel_);
        SelectWithModifiers(flags);
    }
    SyncVScroll();
    if (curSel_ != old) NotifyParent(14, nullptr);
}

// Moves one item per call, however large the delta: positive scrolls up, negative down as far as
// FirstIndexToShow(-1). Content that fits does not scroll.
void ListBox::Wheel(std::int32_t delta) {
    if (delta == 0 || contentSize_.y <= GetClientHeight()) return;
    if (delta > 0 && first_ > 0) {
        --first_;
    } else if (delta < 0 && first_ < FirstIndexToShow(-1)) {
        ++first_;
    }
    UpdateVisibleRange();
    SyncVScroll();
}

// ---- Messages ----

void ListBox::OnMouseDown(const Message& message) {
    const std::int32_t index = ItemAtPoint(ScreenToClient(MessageMouse(message)));
    if (index != -1) {
        // Saved before curSel_ changes, so that OnMouseUp can tell whether the whole press and
        // drag changed the selection.
        selAtPress_ = curSel_;
        selecting_ = true;
        curSel_ = index;
        SelectWithModifiers(MessageFlags(message));
        // The capture keeps the mouse messages coming here when a drag leaves the list.
        if (!HasStyle(ListComboStyle)) TakeCapture(this);
    }
    Window::OnMouseDown(message);
}

void ListBox::OnMouseUp(const Message&) {
    ReleaseCapture();
    if (selecting_) {
        // A drag over many items thus gives a single change notification, 14, on release.
        // Notification 16 follows after any press that hit an item, changed or not.
        if (selAtPress_ != curSel_) NotifyParent(14, nullptr);
        NotifyParent(16, nullptr);
    }
    selecting_ = false;
}

void ListBox::OnMouseMove(const Message& message) {
    if (HasStyle(ListComboStyle) || !selecting_) return;
    const math::vec2 p = ScreenToClient(MessageMouse(message));
    // Dragging past the top or bottom scrolls one item for each move message. A point above the
    // client area hits no item, so there the list scrolls while the selection waits for the
    // pointer to return.
    if (p.y < 0.0f) {
        Wheel(1);
    } else if (p.y > GetClientHeight() && GetClientHeight() < contentSize_.y) {
        if (first_ < FirstIndexToShow(-1)) ++first_;
        UpdateVisibleRange();
        SyncVScroll();
    }
    const std::int32_t index = ItemAtPoint(p);
    if (index != -1) {
        curSel_ = index;
        SelectWithModifiers(MessageFlags(message));
    }
}

void ListBox::OnKeyDown(const Message& message) {
    KeyNavigate(message, true);
    // Saves any key, not just those that navigate. Pressing some other key while an arrow is held
    // therefore ends the movement, because the repeat then replays a key that KeyNavigate ignores.
    savedKey_ = message;
}

void ListBox::OnKeyUp(const Message&) {
    KillTimer(keyTimer_);
    keyTimer_ = -1;
}

void ListBox::OnTimer(const Message&) {
    // Passing false keeps KeyNavigate from setting the long first delay again; the timer is then
    // set to the shorter interval.
    KeyNavigate(savedKey_, false);
    ResetTimer(keyTimer_, repeatInterval_);
}

void ListBox::OnWheel(const Message& message) {
    Wheel(MessageValue(message));
}

void ListBox::OnScroll(const Message& message) {
    const auto* data = dynamic_cast<const ScrollBar::ScrollData*>(message.Data.get());
    // With no scroll data in the message, the bar's own position decides, and it is then moved to
    // the start of an item.
    if (data == nullptr) {
        first_ = IndexAtOffset(vScroll_.GetPos());
        UpdateVisibleRange();
        SyncVScroll();
        return;
    }
    switch (data->Code) {
        case 0:
        case 2:
            if (first_ > 0) --first_;
            break;
        case 1:
        case 3:
            if (first_ < FirstIndexToShow(-1)) ++first_;
            break;
        case 4:
            // Here the bar leads and the list follows. Its position is not written back, which
            // would pull it to an item's edge.
            first_ = IndexAtOffset(vScroll_.GetPos());
            UpdateVisibleRange();
            return;
        default:
            return;
    }
    UpdateVisibleRange();
    vScroll_.SetPos(ContentOffsetOfFirst());
}

void ListBox::OnDoubleClick(const Message& message) {
    const std::int32_t index = ItemAtPoint(ScreenToClient(MessageMouse(message)));
    if (index != -1) NotifyParent(18, new ListBoxData(index));
}

// ---- Window ----

std::int32_t ListBox::AssignZOrder(std::int32_t first) {
    // Takes two numbers for the list's own layers and passes the rest on: from 10, the text gets
    // 10, the highlight 11 and the base class starts at 12. Draw multiplies them by its depth
    // scale.
    depthText_ = first;
    depthHighlight_ = first + 1;
    return Window::AssignZOrder(first + 2);
}

// Uses the heights already measured; it does not measure the items again.
void ListBox::Refresh() {
    UpdateTextureIfNeeded();
    UpdateVisibleRange();
    UpdateScrollBars();
}

void ListBox::CopyProperties(Window* source) {
    // Takes over the look, the size limits and the bars of another list, but not its items or
    // selection. A source that is not a list gets the base copy alone.
    Window::CopyProperties(source);
    auto* list = dynamic_cast<ListBox*>(source);
    if (list == nullptr || list == this) return;
    maxSize_ = list->maxSize_;
    for (auto [own, theirs] : {std::pair<ScrollBar*, ScrollBar*>{&vScroll_, &list->vScroll_},
                               {&hScroll_, &list->hScroll_}}) {
        own->CopyProperties(theirs);
        ReplaceChildWindow(theirs, own);
        // The copy took the source bar's registry entry.
        theirs->SetHandle(0);
    }
    // A limit of 0 counts as not set and is taken from the current client size: both limits if the
    // height is 0, the width alone if just that is.
    if (maxSize_.y == 0.0f) {
        maxSize_ = math::vec2(GetClientWidth(), GetClientHeight());
    } else if (maxSize_.x == 0.0f) {
        maxSize_.x = GetClientWidth();
    }
    hScroll_.ShowByCode(1);
    textColor_ = list->textColor_;
    selectionColor_ = list->selectionColor_;
    focusColor_ = list->focusColor_;
    selectTextColor_ = list->selectTextColor_;
    Refresh();
}

// ---- Drawing ----

float ListBox::DrawItem(const ListItem& item, const math::vec2& position, float depth,
                        const Rect& clip) const {
    if (const StateImage* image = ImageOf(item)) {
        // The item's flags go to the image as its state, so the image can look different when
        // selected.
        image->Draw(position.x + item.ImageX, position.y + item.ImageY, depth, item.Flags);
    }
    const math::color4& color = (item.Flags & kItemSelected) ? selectTextColor_ : textColor_;
    if (render::Renderer* renderer = ::GetRenderer()) {
        renderer->DrawTextFont(item.DisplayText, GetFontName(),
                               math::vec3(std::floor(position.x + item.TextX),
                                          std::floor(position.y + item.TextY), depth),
                               ToClipRect(clip), color.ToARGB());
    }
    return item.Height;
}

void ListBox::Draw(float depthScale) {
    DrawTexture(depthScale);
    if (items_.empty()) return;
    const Rect client = ClientToScreen(Rect(0.0f, 0.0f, GetClientWidth(), GetClientHeight()));
    float y = client.Top;
    const std::int32_t end = std::min(endVisible_, GetCount());
    // The hook gets the full item rectangle and the client area separately, so clipping is left to
    // it.
    if (HasStyle(ListOwnerDraw)) {
        for (std::int32_t i = first_; i < end; ++i) {
            const ListItem& item = items_[i];
            const bool selected = IsMulti() ? (item.Flags & kItemSelected) != 0 : i == curSel_;
            DrawItemHook(i, depthScale,
                         Rect(client.Left, y, client.Left + item.Width, y + item.Height), client,
                         selected, i == curSel_);
            y += item.Height;
        }
        return;
    }
    BufferManager& batches = WindowManager::Instance().GetBatches();
    const float textDepth = static_cast<float>(depthText_) * depthScale;
    const float highlightDepth = static_cast<float>(depthHighlight_) * depthScale;
    // A fully transparent colour turns the fill or the frame off.
    const bool fill = std::fabs(selectionColor_.a) > math::EPSILON;
    const bool frame = std::fabs(focusColor_.a) > math::EPSILON;
    for (std::int32_t i = first_; i < end; ++i) {
        const ListItem& item = items_[i];
        Rect r(client.Left, y, client.Left + item.Width, y + item.Height);
        // Kept to tell whether the client area cuts the item. With a client height of 50 and items
        // 20 high, the third covers 40 to 60: its highlight is filled to 50, but no frame is
        // drawn, as the frame would close at the cut.
        const Rect whole = r;
        r.Left = std::max(r.Left, client.Left);
        r.Top = std::max(r.Top, client.Top);
        r.Right = std::min(r.Right, client.Right);
        r.Bottom = std::min(r.Bottom, client.Bottom);
        const bool clipped = r != whole;
        const bool selected = IsMulti() ? (item.Flags & kItemSelected) != 0 : i == curSel_;
        if (selected && fill) batches.FillRect(r, highlightDepth, selectionColor_.ToARGB());
        if (i == curSel_ && frame && !clipped) {
            batches.FrameRect(r, highlightDepth, focusColor_.ToARGB());
        }
        // The text gets the uncut position and is clipped by the renderer instead, so a partly
        // visible item keeps its text in place.
        DrawItem(item, math::vec2(client.Left, y), textDepth, client);
        y += item.Height;
    }
}

} // namespace gui
