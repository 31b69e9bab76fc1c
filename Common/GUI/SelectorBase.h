#pragma once
#include <cstdint>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GUI/SelectorList.h"
#include "Common/GUI/Window.h"

namespace gui {

// A control showing its selected item in its own client area; a press drops its list down
// below it (or closes it). Choosing an item notifies 20. The kinds give the items; every item
// has the size of the selector's client area.
class SelectorBase : public Window {
public:
    SelectorBase();

    const ClassInfo* GetClassInfo() const override;
    void Draw(float depthScale) override;
    void CopyProperties(Window* source) override;
    void ReleaseResources() override;
    void OnMouseDown(const Message& message) override;
    virtual std::int32_t GetItemCount() const { return 0; }
    virtual math::vec2 GetItemSize(std::int32_t index) const;
    // state: whether the item is selectable.
    virtual void DrawItem(std::int32_t index, const Rect& rect, float depth,
                          std::int32_t state) const;
    virtual bool IsItemSelectable(std::int32_t) const { return true; }

    // Selects the item, closes the list and notifies 20.
    void Select(std::int32_t index);

    std::int32_t GetSelected() const { return selected_; }
    float GetItemInterval() const { return itemInterval_; }
    void SetItemInterval(float interval) { itemInterval_ = interval; }
    SelectorList& GetList() { return list_; }

    static const ClassInfo kClassInfo;

private:
    std::int32_t selected_ = -1;
    float itemInterval_ = 2.0f;
    SelectorList list_;
};

} // namespace gui
