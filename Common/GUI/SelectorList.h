#pragma once
#include <cstdint>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GUI/Button.h"
#include "Common/GUI/Window.h"

namespace gui {

class SelectorBase;

// Style bits of the selector list.
enum SelectorListStyle : std::uint32_t {
    // Automatic height, up to MaxHeight.
    SelectorListAutoHeight = 0x1000,
    SelectorListButtons = 0x1000000,
};

// The drop-down of a selector: a hidden popup below its owner showing the owner's items one
// under the other from First, with optional up (id 1) and down (id 2) repeat buttons. A press
// on a selectable item chooses it; losing activation closes the list.
class SelectorList : public Window {
public:
    const ClassInfo* GetClassInfo() const override;
    void Draw(float depthScale) override;
    void CopyProperties(Window* source) override;
    // Every list is a hidden popup.
    bool NormalizeFlags(std::uint32_t& style) override;
    void OnDeactivated() override;
    void OnMouseDown(const Message& message) override;
    // One item toward the wheel delta's sign (negative: further down).
    virtual void OnWheel(const Message& message);
    virtual void OnUp(const Message& message);
    virtual void OnDown(const Message& message);

    void SetOwner(SelectorBase* owner) { owner_ = owner; }
    SelectorBase* GetOwner() const { return owner_; }
    void SetMaxHeight(float height) { maxHeight_ = height; }
    float GetMaxHeight() const { return maxHeight_; }
    // Counts the items from First that fit the height (all of them for a height <= 0);
    // returns their height with the gaps.
    float Measure(float available);
    void UpdateMaxFirst(float available);
    std::int32_t ItemAtPoint(const math::vec2& point) const;
    // Buttons, items area, MaxFirst, and the list's place below its owner.
    void Layout();

    std::int32_t GetFirst() const { return first_; }
    void SetFirst(std::int32_t first) { first_ = first; }
    std::int32_t GetCount() const { return count_; }
    std::int32_t GetMaxFirst() const { return maxFirst_; }
    const Rect& GetItemsArea() const { return itemsArea_; }
    RepeatButton& GetUpButton() { return upButton_; }
    RepeatButton& GetDownButton() { return downButton_; }

    static const ClassInfo kClassInfo;

private:
    std::int32_t ItemCount() const;
    float ItemHeight(std::int32_t index) const;
    float Gap() const;
    void PlaceBelowOwner(float height, bool keepSize);
    void EnableButtons();

    std::int32_t first_ = 0;
    std::int32_t count_ = 0;
    std::int32_t maxFirst_ = 0;
    SelectorBase* owner_ = nullptr;
    RepeatButton upButton_;
    RepeatButton downButton_;
    float maxHeight_ = 0.0f;
    Rect itemsArea_;
};

} // namespace gui
