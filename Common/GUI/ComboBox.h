#pragma once
#include <cstdint>

#include "Common/GUI/Button.h"
#include "Common/GUI/EditBox.h"
#include "Common/GUI/ListBox.h"

namespace gui {

class ComboBox;

// Style bits of the combo box: editable text with a drop-down list, or a read-only text whose
// list keeps its selection when closed.
enum ComboBoxStyle : std::uint32_t {
    ComboDropDown = 0x400000,
    ComboDropDownList = 0x800000,
};

// The drop-down list of a combo box (id 6). As a popup it knows its combo box: a press outside
// it closes the drop-down, a release sends the pick (notification 15) to the owner. Without
// owner it ignores presses outside and sends nothing on release.
class ComboListBox : public ListBox {
public:
    const ClassInfo* GetClassInfo() const override;
    void OnActivated() override;
    void OnDeactivated() override;
    void OnMouseDown(const Message& message) override;
    void OnMouseUp(const Message& message) override;

    ComboBox* GetOwner() const { return owner_; }
    void SetOwner(ComboBox* owner) { owner_ = owner; }

    static const ClassInfo kClassInfo;

private:
    ComboBox* owner_ = nullptr;
};

// An edit box with a drop-down list (id 6) and a toggle button (id 4): the button opens the
// list, a pick copies its text into the field, Enter adds the typed text to the list. Its
// parent hears the edit box's notifications 8 and 7.
class ComboBox : public EditBox {
public:
    ComboBox();
    ~ComboBox() override;

    const ClassInfo* GetClassInfo() const override;
    void CopyProperties(Window* source) override;
    // Keeps the focus path out of the list and the button.
    void OnFocusGained() override;
    void ReleaseResources() override;
    void OnMouseDown(const Message& message) override;
    void OnKeyDown(const Message& message) override;
    // The button's notification 4: opens the list while the button is down, else closes it.
    virtual void ToggleDropDown(const Message& message);
    // The list's end of selection (16) or pick (15).
    virtual void PickSelection(const Message& message);
    // The button's notification 3.
    virtual void OnButtonUp(const Message& message);
    // Hides the list, clears its selection unless a drop-down list, brings the button up.
    virtual void CloseDropDown();
    // The list's notification 9, which nothing sends: closes the drop-down.
    void OnCloseMessage(const Message& message);

    // Appends the text to the list; the button is enabled while the list has items.
    void AddCurrentText();
    // The list below the field with its text column under the field's; the button at the
    // field's right end, vertically centred.
    void PositionParts();

    ComboListBox& GetList() { return list_; }
    FixedButton& GetButton() { return button_; }

    static const ClassInfo kClassInfo;

private:
    ComboListBox list_;
    FixedButton button_;
};

} // namespace gui
