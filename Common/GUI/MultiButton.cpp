/*
 * Steps a button through a list of entries, each pointing at an image by index. AddItem fills both
 * lists, OnClick hands over to Advance, and Advance moves the current_ index that Draw and
 * GetToolTipText read. Both readers check that index first and otherwise draw nothing or fall back
 * to the window's tooltip.
 */
#include "Common/GUI/MultiButton.h"

#include "Common/GUI/WindowManager.h"

namespace gui {

void MultiButton::Draw(float depthScale) {
    if (!HasCurrent()) return;
    const Entry& entry = entries_[current_];
    if (entry.Image < 0 || entry.Image >= static_cast<std::int32_t>(images_.size())) return;
    const math::vec2 origin = ClientToScreen(math::vec2(0.0f, 0.0f));
    images_[entry.Image].Draw(origin.x, origin.y, static_cast<float>(GetZOrder()) * depthScale,
                              state_ & 0x3);
}

void MultiButton::CopyProperties(Window* source) {
    Window::CopyProperties(source);
    // current_ is not copied and may lie past a shorter list: with current_ 3 and two copied
    // entries, nothing is drawn until Advance wraps it to 0.
    if (auto* button = dynamic_cast<MultiButton*>(source)) {
        entries_ = button->entries_;
        images_ = button->images_;
    }
}

std::wstring MultiButton::GetToolTipText() const {
    if (!HasCurrent() || entries_[current_].ToolTipId == -1) return Window::GetToolTipText();
    return WindowManager::LookUpToolTip(entries_[current_].ToolTipId);
}

void MultiButton::OnClick() {
    if (!entries_.empty()) Advance(true);
    state_ &= ~static_cast<std::uint32_t>(ButtonPressed);
}

std::int32_t MultiButton::AddItem(std::int32_t value, const StateImage& image,
                                  std::int32_t toolTipId) {
    // The image goes in first because the entry stores the new size minus one: the third image
    // gets index 2.
    images_.push_back(image);
    entries_.push_back(Entry{value, static_cast<std::int32_t>(images_.size()) - 1, toolTipId});
    return static_cast<std::int32_t>(entries_.size()) - 1;
}

void MultiButton::Advance(bool notify) {
    if (entries_.empty()) return;
    ++current_;
    // A single entry wraps onto itself, and its value is still posted.
    if (current_ >= static_cast<std::int32_t>(entries_.size())) current_ = 0;
    PostBroadcast(entries_[current_].Value);
    if (notify) NotifyParent(0, nullptr);
    WindowManager& manager = WindowManager::Instance();
    manager.UpdateHover(manager.GetMousePosition());
}

} // namespace gui
