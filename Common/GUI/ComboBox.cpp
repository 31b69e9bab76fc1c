/*
 * Joins an edit box, a toggle button and a popup list into one control. The button's notification
 * 4 opens the list, which then holds the capture; a release in the list sends 15 back, and
 * PickSelection copies the chosen text and closes. Every way out goes through CloseDropDown, which
 * may run more than once for a single action and so has to work on a list that is already hidden.
 * CopyProperties wires the parts together before any of this can happen.
 */
#include "Common/GUI/ComboBox.h"

#include "Common/GUI/ControlInput.h"
#include "Common/GUI/WindowManager.h"

namespace gui {

namespace {

constexpr std::int32_t kComboButtonId = 4;
constexpr std::int32_t kComboListId = 6;
constexpr std::int32_t kComboEnterKey = 28;

// Notifications are told apart by code and by the sender's id, so code 4 from the button never
// mixes with codes from the list.
const MessageMapEntry kComboBoxMap[] = {
    {MsgNotify, 4, kComboButtonId, Handler(&ComboBox::ToggleDropDown)},
    {MsgNotify, 16, kComboListId, Handler(&ComboBox::PickSelection)},
    {MsgNotify, 3, kComboButtonId, Handler(&ComboBox::OnButtonUp)},
    {MsgNotify, 9, kComboListId, Handler(&ComboBox::OnCloseMessage)},
    {MsgNotify, 15, kComboListId, Handler(&ComboBox::PickSelection)},
    {MsgLeftDown, 0, 0, Handler(&ComboBox::OnMouseDown)},
    {MsgKeyDown, 0, 0, Handler(&ComboBox::OnKeyDown)},
    {0, 0, 0, nullptr},
};

const MessageMapEntry kComboListBoxMap[] = {
    {MsgLeftUp, 0, 0, Handler(&ComboListBox::OnMouseUp)},
    {MsgLeftDown, 0, 0, Handler(&ComboListBox::OnMouseDown)},
    {0, 0, 0, nullptr},
};

} // namespace

// ---- ComboListBox ----

const ClassInfo ComboListBox::kClassInfo = {&ListBox::kClassInfo, kComboListBoxMap};

const ClassInfo* ComboListBox::GetClassInfo() const {
    return &kClassInfo;
}

void ComboListBox::OnActivated() {
    Activate();
}

void ComboListBox::OnDeactivated() {
    ShowByCode(1);
    // With the mouse over the button the pressed bit is left alone, so a click there flips it to
    // up. Clearing it first would make that press turn the button down and open the list again.
    if (owner_ != nullptr && WindowManager::Instance().GetHover() != &owner_->GetButton()) {
        owner_->GetButton().Release(false);
    }
}

void ComboListBox::OnMouseDown(const Message& message) {
    // The list holds the capture while open, so presses elsewhere arrive here too and serve to
    // close it.
    if (HitTest(MessageMouse(message))) {
        ListBox::OnMouseDown(message);
    } else if (owner_ != nullptr) {
        owner_->CloseDropDown();
    }
}

void ComboListBox::OnMouseUp(const Message& message) {
    // The list handles the release first, so its selection is current when the owner reads it.
    ListBox::OnMouseUp(message);
    if (owner_ == nullptr) return;
    SendMessage(owner_, Message{MsgNotify, 15, GetId(), nullptr});
    WindowManager::Instance().SetActiveEx(owner_, false);
}

// ---- ComboBox ----

const ClassInfo ComboBox::kClassInfo = {&EditBox::kClassInfo, kComboBoxMap};

ComboBox::ComboBox() {
    SetTag(0xffff);
}

// The button and the list, members, leave the tree as they are destroyed.
ComboBox::~ComboBox() = default;

const ClassInfo* ComboBox::GetClassInfo() const {
    return &kClassInfo;
}

void ComboBox::OnCloseMessage(const Message&) {
    CloseDropDown();
}

void ComboBox::CloseDropDown() {
    WindowManager& manager = WindowManager::Instance();
    list_.ReleaseCapture();
    list_.ShowByCode(1);
    if (!HasStyle(ComboDropDownList)) list_.SetCurSel(-1);
    if (!button_.IsDisabled()) {
        // Enabled again with the pressed bit cleared: the button is up.
        button_.OnEnable(true);
        button_.SetState(manager.GetHover() == &button_ ? ButtonHovered : 0u);
    }
    manager.SetActiveEx(GetParent(), false);
}

void ComboBox::ToggleDropDown(const Message&) {
    // FixedButton flips the bit in Press, before it sends 4, so the bit already shows the new
    // position here.
    if (button_.GetState() & ButtonPressed) {
        list_.ShowByCode(2);
        TakeCapture(&list_);
        list_.Activate();
    } else {
        CloseDropDown();
    }
}

void ComboBox::PickSelection(const Message&) {
    // The text is read first because closing clears the selection unless the list style keeps it.
    // Release(true) then sends 4 with the button up, which already closes the list once through
    // ToggleDropDown.
    SetTextAtEnd(list_.GetSelectedText());
    button_.Release(true);
    CloseDropDown();
    NotifyParent(8, nullptr);
}

void ComboBox::OnButtonUp(const Message&) {
    WindowManager::Instance().SetActiveEx(this, false);
    CloseDropDown();
}

void ComboBox::OnMouseDown(const Message& message) {
    CloseDropDown();
    EditBox::OnMouseDown(message);
}

void ComboBox::OnKeyDown(const Message& message) {
    SaveKey(message);
    // Added before the edit box handles the key, so the list holds the new entry when the parent
    // hears notification 7.
    if (MessageValue(message) == kComboEnterKey && !IsReadOnly()) AddCurrentText();
    EditBox::OnKeyDown(message);
}

void ComboBox::OnFocusGained() {
    EditBox::OnFocusGained();
    SetFocusPath(nullptr);
}

void ComboBox::ReleaseResources() {
    list_.Close();
}

void ComboBox::AddCurrentText() {
    list_.AddItem(GetText(), -1);
    button_.Enable(list_.GetCount() > 0);
}

void ComboBox::PositionParts() {
    const Rect& screen = GetScreenRect();
    const Rect& border = GetBorder();
    // The list is placed in screen coordinates, the button relative to the field. With the field
    // at 100, its border 4, the list's border 2 and an indent of 3, the list goes to 99, so both
    // text columns start at 104.
    list_.Move(0,
               screen.Left + border.Left -
                   (static_cast<float>(static_cast<std::int32_t>(list_.GetBorder().Left)) +
                    static_cast<float>(list_.GetItemIndent())),
               screen.Bottom, 0);
    const Rect& button = button_.GetScreenRect();
    button_.Move(0, screen.Width() - button.Width() - border.Left,
                 screen.Height() * 0.5f - button.Height() * 0.5f - border.Top, 0);
}

void ComboBox::CopyProperties(Window* source) {
    EditBox::CopyProperties(source);
    auto* combo = dynamic_cast<ComboBox*>(source);
    // The source's own parts are replaced in the window tree and lose their handles below, so
    // copying from itself has to stop here.
    if (combo == nullptr || combo == this) return;
    list_.CopyProperties(&combo->list_);
    ReplaceChildWindow(&combo->list_, &list_);
    combo->list_.SetHandle(0);
    button_.CopyProperties(&combo->button_);
    ReplaceChildWindow(&combo->button_, &button_);
    combo->button_.SetHandle(0);
    list_.Detach();
    list_.SetOwner(this);
    list_.ShowByCode(1);
    PositionParts();
    const std::uint32_t old = GetStyle();
    // The read-only bit is derived from the list style each time, whatever the source had; the
    // other bits are kept.
    const std::uint32_t style =
        (old & ~kEditReadOnly) | ((old & ComboDropDownList) ? kEditReadOnly : 0u);
    if (style != old) SetStyle(style);
    // The button starts disabled; AddCurrentText enables it once the list has an item.
    button_.Enable(false);
}

} // namespace gui
