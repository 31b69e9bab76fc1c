#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GUI/ScrollBar.h"
#include "Common/GUI/StateImage.h"
#include "Common/GUI/Window.h"

namespace gui {

// Style bits of the list box.
enum ListBoxStyle : std::uint32_t {
    ListAutoHeight = 0x1000,
    // Automatic width, and an item is as wide as its text.
    ListAutoWidth = 0x2000,
    ListMultiSelect = 0x100000,
    ListSort = 0x200000,
    ListWrapText = 0x800000,
    // No capture on press and no drag selection.
    ListComboStyle = 0x1000000,
    // Items measured and drawn by the owner hooks.
    ListOwnerDraw = 0x2000000,
    // Items keep their own heights; otherwise all take the tallest.
    ListVariableHeight = 0x4000000,
    ListAutoHideScrolls = 0x8000000,
    ListNoHScroll = 0x10000000,
    ListNoVScroll = 0x20000000,
};

// Bit of an item's flags.
inline constexpr std::uint32_t kItemSelected = 0x2;

// One item of a list box.
struct ListItem {
    // Index into the list's images; -1 none.
    std::int32_t Image = -1;
    std::wstring Text;
    std::uint32_t Flags = 0;
    float Width = 0.0f;
    float Height = 0.0f;
    // The text, word-wrapped for wrapping lists.
    std::wstring DisplayText;
    float TextX = 0.0f;
    float TextY = 0.0f;
    float ImageX = 0.0f;
    float ImageY = 0.0f;
    // The caller's value.
    std::int32_t Data = 0;
};

// A vertical list of text items (each optionally with an image), scrolled by whole items,
// with single or multiple selection, keys with repeat, mouse selection with drag scrolling,
// measured or wrapped item sizes, automatic size and two embedded scroll bars (both id 0).
// Notifies 14 when the current item changes, 16 when a mouse selection ends and 18 with
// ListBoxData on a double click over an item.
class ListBox : public Window {
public:
    // Notification 18's data.
    class ListBoxData : public BaseMsgData {
    public:
        explicit ListBoxData(std::int32_t index) : Index(index) {}
        std::int32_t Index = 0;
    };

    ListBox();
    ~ListBox() override;

    const ClassInfo* GetClassInfo() const override;
    void Draw(float depthScale) override;
    void CopyProperties(Window* source) override;
    void Refresh() override;
    void OnMouseDown(const Message& message) override;
    void OnKeyDown(const Message& message) override;
    void OnTimer(const Message& message) override;
    void OnMouseMove(const Message& message) override;
    // The item texts and images at n, the selection highlight at n + 1.
    std::int32_t AssignZOrder(std::int32_t first) override;

    virtual void Clear();
    virtual std::int32_t AddItemWithImage(const std::wstring& text, const StateImage& image);
    virtual std::int32_t AddItem(const std::wstring& text, std::int32_t image);
    virtual std::int32_t InsertItemWithImage(std::int32_t pos, const std::wstring& text,
                                             const StateImage& image);
    virtual std::int32_t InsertItem(std::int32_t pos, const std::wstring& text, std::int32_t image);
    // The texts inserted as AddItem inserts them one by one (without image), measured once at
    // the end instead of after each: the same list, for fillers of long lists.
    void AddItems(const std::vector<std::wstring>& texts);
    // The first item with exactly this text; nothing when none has it.
    virtual void RemoveItem(const std::wstring& text);
    virtual bool IsEmpty() const { return items_.empty(); }
    virtual bool Contains(const std::wstring& text) const;
    virtual void SetItemData(std::int32_t index, std::int32_t value);
    // The first item whose text equals ignoring case becomes current; its index or -1.
    virtual std::int32_t SelectByText(const std::wstring& text);
    virtual std::int32_t GetCount() const { return static_cast<std::int32_t>(items_.size()); }
    // Owner-measured lists: the item's size (0, 0 here).
    virtual void MeasureItemHook(math::vec2& size, std::int32_t index, float clientWidth,
                                 std::int32_t interval, std::int32_t indent, bool selected,
                                 bool focused);
    // Owner-drawn lists: draws the item (nothing here).
    virtual void DrawItemHook(std::int32_t index, float depthScale, const Rect& itemRect,
                              const Rect& clientRect, bool selected, bool focused);
    virtual void OnMouseUp(const Message& message);
    virtual void OnKeyUp(const Message& message);
    virtual void OnWheel(const Message& message);
    // Notification 10 of the bars.
    virtual void OnScroll(const Message& message);
    virtual void OnDoubleClick(const Message& message);

    void SetColors(const math::color4& text, const math::color4& selection,
                   const math::color4& focus, const math::color4& selectedText);
    // The current item's text; empty without one.
    std::wstring GetSelectedText() const;
    bool IsSelected(std::int32_t index) const;
    // -1 clears it; indices past the items or below -1 are ignored.
    void SetCurSel(std::int32_t index);
    void EnsureVisible(std::int32_t index);
    Rect GetItemRect(std::int32_t index) const;
    std::int32_t ItemAtPoint(const math::vec2& point) const;
    // The first index from which the items up to a (the last for a < 0) fit the client height.
    std::int32_t FirstIndexToShow(std::int32_t a) const;
    std::int32_t IndexAtOffset(std::int32_t pixels) const;
    std::int32_t ContentOffsetOfFirst() const;
    std::int32_t InsertPosition(std::int32_t pos, const std::wstring& text) const;
    void UpdateVisibleRange();
    void MeasureAll();
    void MeasureItem(ListItem& item, float available, float textX);
    void AutoSize();
    void UpdateScrollBars();
    // The vertical bar right of the items, the horizontal one below them.
    void PositionBars();
    void KeyNavigate(const Message& message, bool startRepeat);
    void SelectWithModifiers(std::uint32_t flags);
    void Wheel(std::int32_t delta);
    float DrawItem(const ListItem& item, const math::vec2& position, float depth,
                   const Rect& clip) const;

    const std::vector<ListItem>& GetItems() const { return items_; }
    const std::vector<StateImage>& GetImages() const { return images_; }
    ScrollBar& GetVScroll() { return vScroll_; }
    ScrollBar& GetHScroll() { return hScroll_; }
    std::int32_t GetCurSel() const { return curSel_; }
    std::int32_t GetAnchor() const { return anchor_; }
    std::int32_t GetFirst() const { return first_; }
    std::int32_t GetEndVisible() const { return endVisible_; }
    bool IsSelecting() const { return selecting_; }
    std::int32_t GetKeyTimer() const { return keyTimer_; }
    const math::vec2& GetContentSize() const { return contentSize_; }
    const math::vec2& GetMaxSize() const { return maxSize_; }
    void SetMaxSize(const math::vec2& size) { maxSize_ = size; }
    std::int32_t GetItemInterval() const { return itemInterval_; }
    void SetItemInterval(std::int32_t interval) { itemInterval_ = interval; }
    std::int32_t GetItemIndent() const { return itemIndent_; }
    void SetItemIndent(std::int32_t indent) { itemIndent_ = indent; }
    std::int32_t GetDepthText() const { return depthText_; }
    std::int32_t GetDepthHighlight() const { return depthHighlight_; }
    const math::color4& GetTextColor() const { return textColor_; }
    const math::color4& GetSelectionColor() const { return selectionColor_; }
    const math::color4& GetFocusColor() const { return focusColor_; }
    const math::color4& GetSelectTextColor() const { return selectTextColor_; }

    static const ClassInfo kClassInfo;

private:
    // What the items were measured with. While it stays the same, an item added is measured
    // alone: the others would measure as they did.
    struct MeasureContext {
        const void* renderer = nullptr;
        std::uint64_t fontStamp = 0;
        std::wstring font;
        std::uint32_t styles = 0;
        std::int32_t interval = 0;
        std::int32_t indent = 0;
        float available = 0.0f;
        float textX = 0.0f;
        bool operator==(const MeasureContext& other) const;
    };
    // The context measuring now would have; false when an item cannot be measured alone: its
    // font is not loaded yet (each measuring tries to load it again) or the owner measures.
    bool GetMeasureContext(MeasureContext& context, float textX, float available) const;
    // After the item at the index was inserted: it is measured, and the list's sizes follow, as
    // MeasureAll would have them.
    void MeasureInserted(std::int32_t index);
    // The heights of the items before the index (clamped to the items), added in order.
    float HeightsBefore(std::int32_t index) const;
    // The heights from the item at the index on changed (or items came or went there).
    void HeightsChangedFrom(std::int32_t index);
    // The selected flags of single selection: only the item left with one changes.
    void ClearSelectedFlags();
    void NoteItemInserted(std::int32_t index);
    void NoteItemRemoved(std::int32_t index);

    std::int32_t InsertAt(std::int32_t index, const std::wstring& text, std::int32_t image);
    // The item's image, or null when it has none (or names none).
    const StateImage* ImageOf(const ListItem& item) const;
    bool IsMulti() const { return HasStyle(ListMultiSelect); }
    bool IsValid(std::int32_t index) const { return index >= 0 && index < GetCount(); }
    // The vertical bar follows First.
    void SyncVScroll();
    void ConfigureBar(ScrollBar& bar, float range, std::int32_t pos);
    static void EnableBar(ScrollBar& bar, bool enable);

    std::vector<StateImage> images_;
    ScrollBar vScroll_;
    ScrollBar hScroll_;
    std::vector<ListItem> items_;
    std::int32_t depthHighlight_ = 0;
    std::int32_t depthText_ = 0;
    std::int32_t selAtPress_ = -1;
    std::int32_t curSel_ = -1;
    std::int32_t anchor_ = 0;
    bool selecting_ = false;
    std::int32_t keyTimer_ = -1;
    float repeatInterval_ = 0.2f;
    Message savedKey_;
    math::vec2 maxSize_;
    math::vec2 contentSize_;
    std::int32_t first_ = 0;
    std::int32_t endVisible_ = 0;
    math::color4 textColor_{0.0f, 0.0f, 0.0f, 1.0f};
    math::color4 selectionColor_{0.0f, 0.0f, 0.6f, 1.0f};
    math::color4 focusColor_{1.0f, 1.0f, 0.0f, 1.0f};
    math::color4 selectTextColor_{1.0f, 1.0f, 1.0f, 1.0f};
    std::int32_t itemInterval_ = 2;
    std::int32_t itemIndent_ = 2;

    // The last measuring of every item, while measuredWith_ holds for it.
    bool measured_ = false;
    MeasureContext measuredWith_;
    std::size_t measuredImages_ = 0; // the images there were
    float imageWidth_ = 0.0f;        // the widest image of an item
    std::int32_t highestImage_ = -1; // no item names a higher image (an upper bound)
    float tallest_ = 0.0f;           // the tallest item's own height, from 0
    float heightSum_ = 0.0f;         // the items' own heights, added in order
    // offsets_[i]: the heights of the items before i, added in order; as far as known.
    mutable std::vector<float> offsets_{0.0f};
    // The only item with the selected flag, -1 for none, kFlagsUnknown when not known.
    static constexpr std::int32_t kFlagsUnknown = -2;
    std::int32_t flaggedAlone_ = -1;
};

} // namespace gui
