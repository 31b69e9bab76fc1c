/*
 * Keeps the shared state behind all windows and applies the order in which it may change.
 * Registration gives a window its handle; the top-level list, front window first, decides the z
 * numbers, which are recomputed lazily: changes to the list set a flag and the next reader pays
 * for one walk. Activation moves a window within that list, while hover search and drawing ask for
 * the z count first and so work on settled numbers. Windows are held by plain pointers and not
 * owned, so a closing window has to be taken out of each structure that names it.
 */
#include "Common/GUI/WindowManager.h"

#include <algorithm>

#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/BaseComponents/Locale/StringTable.h"
#include "Common/GUI/Window.h"

namespace gui {

namespace {

// Set by the constructor and cleared by the destructor, so Existing can answer without creating a
// manager.
WindowManager* living = nullptr;

// The cast gives null both for a message without data and for data of another type, so neither
// matches.
bool IsTimerMessageOf(const Message& message, std::int32_t id) {
    if (message.Code != MsgTimer) return false;
    const auto* data = dynamic_cast<const TimerData*>(message.Data.get());
    return data != nullptr && data->TimerId == id;
}

} // namespace

bool WindowRegistry::Contains(std::int32_t handle) const {
    return handle >= 0 && static_cast<std::size_t>(handle) < slots_.size() && slots_[handle].used;
}

Window* WindowRegistry::Find(std::int32_t handle) const {
    return Contains(handle) ? slots_[handle].window : nullptr;
}

// The table grows just far enough: handle 5 on a table of 3 slots makes it 6, with slots 3 and 4
// unused. The count rises only for a slot that was free, so replacing a window leaves it alone. A
// null window still occupies its slot: Contains is then true although Find gives null.
void WindowRegistry::Set(std::int32_t handle, Window* window) {
    if (handle < 0) return;
    if (static_cast<std::size_t>(handle) >= slots_.size()) slots_.resize(handle + 1);
    Slot& slot = slots_[handle];
    if (!slot.used) ++count_;
    slot = {window, true};
}

void WindowRegistry::Erase(std::int32_t handle) {
    if (!Contains(handle)) return;
    slots_[handle] = Slot();
    --count_;
}

void WindowRegistry::Clear() {
    slots_.clear();
    count_ = 0;
}

WindowManager& WindowManager::Instance() {
    return common::Singleton<WindowManager>::Instance();
}

WindowManager* WindowManager::Existing() {
    return living;
}

std::wstring WindowManager::LookUpToolTip(std::int32_t id) {
    return StringTable::Instance().GetString(id);
}

WindowManager::WindowManager() {
    living = this;
}

WindowManager::~WindowManager() {
    registry_.ForEach([](Window* window) {
        if (window != nullptr) window->SetHandle(0);
    });
    living = nullptr;
}

void WindowManager::Reset() {
    registry_.ForEach([](Window* window) {
        if (window != nullptr) window->SetHandle(0);
    });
    keyMap_.clear();
    flag_ = true;
    queue_.clear();
    // The entry counts must reach 0 before the list is cleared, since each window keeps an
    // iterator into it. With a count of 0, UnlinkTopLevel returns before touching that iterator.
    for (Window* window : topLevel_) {
        if (window != nullptr) window->topLevelEntries_ = 0;
    }
    topLevel_.clear();
    active_ = nullptr;
    registry_.Clear();
    mousePosition_ = math::vec2();
    freeHandles_.clear();
    nextHandle_ = 1;
    zCount_ = 0;
    zOrderDirty_ = false;
    timers_.Clear();
    toolTipText_.clear();
    toolTipWindow_ = nullptr;
    modalList_.clear();
    focus_ = nullptr;
    hover_ = nullptr;
    capture_ = nullptr;
}

// ---- Handles ----

void WindowManager::Register(Window* window) {
    if (registry_.Contains(window->GetHandle())) return;
    std::int32_t handle;
    // The handle freed last is reused first: after 1, 2 and 3 are given out and 2 and then 1 are
    // freed, the next windows get 1, 2 and 4. Numbering starts at 1, so 0 can mean "not
    // registered".
    if (!freeHandles_.empty()) {
        handle = freeHandles_.back();
        freeHandles_.pop_back();
    } else {
        handle = nextHandle_++;
    }
    window->SetHandle(handle);
    registry_.Set(handle, window);
}

void WindowManager::Unregister(Window* window) {
    const std::int32_t handle = window->GetHandle();
    // The handle is freed only when the entry still names this window. Otherwise another window
    // lives under the same number, and freeing it would hand the number out twice.
    if (registry_.Find(handle) == window) {
        freeHandles_.push_back(handle);
        registry_.Erase(handle);
        for (auto key = keyMap_.begin(); key != keyMap_.end();) {
            key = key->second == window ? keyMap_.erase(key) : std::next(key);
        }
    }
    window->SetHandle(0);
}

Window* WindowManager::FindWindow(std::int32_t handle) const {
    return registry_.Find(handle);
}

void WindowManager::ReplaceWindow(Window* old, Window* replacement) {
    if (registry_.Contains(old->GetHandle())) registry_.Set(old->GetHandle(), replacement);
    if (old->topLevelEntries_ > 0) {
        // The entry is overwritten in place, which keeps the position in the list. This has to
        // come before NoteUnlinked, whose search for a remaining entry of the old window would
        // otherwise find this one again.
        const WindowList::iterator entry = old->topLevelEntry_;
        *entry = replacement;
        NoteUnlinked(old);
        NoteLinked(replacement, entry);
    }
}

// ---- Top-level list and z order ----

void WindowManager::NoteLinked(Window* window, WindowList::iterator entry) {
    if (window == nullptr) return;
    // A second entry of the window: its first is looked for again (no window has two but
    // by mistake).
    window->topLevelEntry_ = window->topLevelEntries_ == 0
                                 ? entry
                                 : std::find(topLevel_.begin(), topLevel_.end(), window);
    ++window->topLevelEntries_;
}

// Call it after the entry has been erased or overwritten; the search then finds the window's next
// remaining entry. At a count of 0 the stored iterator is stale and must not be used.
void WindowManager::NoteUnlinked(Window* window) {
    if (--window->topLevelEntries_ > 0)
        window->topLevelEntry_ = std::find(topLevel_.begin(), topLevel_.end(), window);
}

// A child window is not listed, but the numbers are still marked for recomputing, since it takes
// its number through its parent's tree.
void WindowManager::InsertTopLevel(Window* window, std::int32_t, Window*) {
    if (!window->HasStyle(StyleChild)) {
        WindowList::iterator entry;
        if (window->HasStyle(StyleTopmost)) {
            entry = topLevel_.insert(topLevel_.begin(), window);
        } else {
            auto it = std::find_if(topLevel_.begin(), topLevel_.end(),
                                   [](Window* w) { return !w->HasStyle(StyleTopmost); });
            entry = topLevel_.insert(it, window);
        }
        NoteLinked(window, entry);
    }
    RenumberZOrder();
}

// Erases through the stored iterator, which stays valid while other entries of the std::list come
// and go. It does not mark the z numbers as outdated; RemoveTopLevel and SetActiveEx do so
// afterwards.
void WindowManager::UnlinkTopLevel(Window* window) {
    if (window->topLevelEntries_ == 0) return;
    topLevel_.erase(window->topLevelEntry_);
    NoteUnlinked(window);
}

void WindowManager::RemoveTopLevel(Window* window) {
    if (active_ == window) active_ = nullptr;
    UnlinkTopLevel(window);
    RenumberZOrder();
}

void WindowManager::RenumberZOrder() {
    // Numbering walks every window; it is done once before the numbers are next read.
    zOrderDirty_ = true;
}

// Each window gets the first free number and returns the next one: if the first tree takes 0 to 2,
// it returns 3 and the second starts there. The last value returned is therefore the total count.
void WindowManager::EnsureZOrder() {
    if (!zOrderDirty_) return;
    zOrderDirty_ = false;
    std::int32_t next = 0;
    for (Window* window : topLevel_)
        next = window->AssignZOrder(next);
    zCount_ = next;
}

std::int32_t WindowManager::GetZCount() {
    EnsureZOrder();
    return zCount_;
}

// ---- Activation ----

void WindowManager::SetActive(Window* window) {
    SetActiveEx(window, false);
}

void WindowManager::SetActiveEx(Window* window, bool renotify) {
    if (window == nullptr || window->HasStyle(StyleChild)) return;
    if (window == active_) {
        if (renotify) window->OnActivated();
        return;
    }
    if (!CanActivate(window)) return;
    // The previous window is still the active one while it receives these three calls; active_
    // changes just before the new window's OnActivated.
    if (Window* previous = active_) {
        previous->OnDeactivating();
        previous->ClearFocusIn();
        previous->OnDeactivated();
    }
    // Unlinking first avoids a second entry. In a list of topmost T and ordinary A and B,
    // activating B gives T, B, A: it passes A but stays behind T.
    UnlinkTopLevel(window);
    InsertTopLevel(window, 1, nullptr);
    active_ = window;
    window->OnActivated();
}

// Refuses a window that is an ancestor of an open modal window, at any depth. The walk starts at
// the modal window's parent, so the modal window does not block itself.
bool WindowManager::CanActivate(Window* window) const {
    for (Window* modal : modalList_) {
        for (Window* up = modal->GetParent(); up != nullptr; up = up->GetParent()) {
            if (up == window) return false;
        }
    }
    return true;
}

// ---- Hover and tooltip ----

void WindowManager::SetHover(Window* window) {
    // The text is refreshed before the check for an unchanged window, so a tooltip that changes
    // under a resting mouse is still shown.
    toolTipText_ = window != nullptr ? window->GetToolTipText() : std::wstring();
    if (toolTipWindow_ != nullptr) {
        toolTipWindow_->SetCaption(toolTipText_);
        toolTipWindow_->OnTextChanged();
    }
    if (window == hover_) return;
    Window* old = hover_;
    if (old != nullptr) old->OnHover(false);
    hover_ = window;
    if (window != nullptr) window->OnHover(true);
}

void WindowManager::UpdateHover(const math::vec2& point) {
    Window* found;
    // While a modal window is active, only its own tree is searched, so other top-level windows
    // get no hover.
    if (active_ != nullptr && active_->HasStyle(StyleModal)) {
        found = active_->HitTestTree(point, 0, active_->GetZOrder());
    } else {
        found = TopLevelFromPoint(point, 0);
    }
    SetHover(found);
}

Window* WindowManager::TopLevelFromPoint(const math::vec2& point, std::uint32_t flags) {
    Window* best = nullptr;
    // The search starts with the total count as limit. Each hit passes its own z number as the
    // limit for the following trees and replaces the earlier hit.
    std::int32_t limit = GetZCount();
    for (Window* window : topLevel_) {
        if (Window* hit = window->HitTestTree(point, flags, limit)) {
            best = hit;
            limit = hit->GetZOrder();
        }
    }
    return best;
}

// ---- Drawing ----

void WindowManager::DrawAll() {
    const std::int32_t count = GetZCount();
    // All windows share a depth range of 0.1: 50 numbers give steps of 0.002. An empty count would
    // divide by zero.
    const float scale = count != 0 ? 0.1f / static_cast<float>(count) : 0.0f;
    for (Window* window : topLevel_) {
        if (window->IsVisible() && !window->HasStyle(StyleDrawOverParent)) window->DrawTree(scale);
    }
    // Windows drawn over their parent come in a second pass, from back to front, so the frontmost
    // is submitted last.
    for (auto it = topLevel_.rbegin(); it != topLevel_.rend(); ++it) {
        Window* window = *it;
        if (window->IsVisible() && window->HasStyle(StyleDrawOverParent)) window->DrawTree(scale);
    }
}

void WindowManager::Render() {
    DrawAll();
    batches_.Flush();
}

// ---- Timers and messages ----

std::int32_t WindowManager::AddTimer(Window* window, float interval) {
    return timers_.Add(window, interval);
}

// Messages the timer has already posted are dropped too, or they would still be delivered after
// its removal.
void WindowManager::RemoveTimer(std::int32_t id) {
    timers_.Remove(id);
    RemoveTimerMessages(id);
}

void WindowManager::RemoveTimerMessages(std::int32_t id) {
    queue_.remove_if([id](const Message& message) { return IsTimerMessageOf(message, id); });
}

void WindowManager::PostMessage(const Message& message) {
    queue_.push_back(message);
}

// The registry, key map, top-level list and timers are left alone; Unregister, RemoveTopLevel and
// RemoveTimer deal with those.
void WindowManager::ForgetWindow(Window* window) {
    if (focus_ == window) focus_ = nullptr;
    if (hover_ == window) hover_ = nullptr;
    if (capture_ == window) capture_ = nullptr;
    if (active_ == window) active_ = nullptr;
    if (toolTipWindow_ == window) toolTipWindow_ = nullptr;
    modalList_.remove(window);
}

} // namespace gui
