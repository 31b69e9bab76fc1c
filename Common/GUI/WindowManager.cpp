#include "Common/GUI/WindowManager.h"

#include <algorithm>

#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/BaseComponents/Locale/StringTable.h"
#include "Common/GUI/Window.h"

namespace gui {

namespace {

WindowManager* living = nullptr;

bool IsTimerMessageOf(const Message& message, std::int32_t id) {
    if (message.Code != MsgTimer) return false;
    const auto* data = dynamic_cast<const TimerData*>(message.Data.get());
    return data != nullptr && data->TimerId == id;
}

} // namespace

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
    for (auto& entry : registry_)
        entry.second->SetHandle(0);
    living = nullptr;
}

void WindowManager::Reset() {
    for (auto& entry : registry_)
        entry.second->SetHandle(0);
    keyMap_.clear();
    flag_ = true;
    queue_.clear();
    topLevel_.clear();
    active_ = nullptr;
    registry_.clear();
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
    if (registry_.count(window->GetHandle()) != 0) return;
    std::int32_t handle;
    if (!freeHandles_.empty()) {
        handle = freeHandles_.back();
        freeHandles_.pop_back();
    } else {
        handle = nextHandle_++;
    }
    window->SetHandle(handle);
    registry_[handle] = window;
}

void WindowManager::Unregister(Window* window) {
    auto it = registry_.find(window->GetHandle());
    if (it != registry_.end() && it->second == window) {
        freeHandles_.push_back(it->first);
        registry_.erase(it);
        for (auto key = keyMap_.begin(); key != keyMap_.end();) {
            key = key->second == window ? keyMap_.erase(key) : std::next(key);
        }
    }
    window->SetHandle(0);
}

Window* WindowManager::FindWindow(std::int32_t handle) const {
    auto it = registry_.find(handle);
    return it != registry_.end() ? it->second : nullptr;
}

void WindowManager::ReplaceWindow(Window* old, Window* replacement) {
    auto it = registry_.find(old->GetHandle());
    if (it != registry_.end()) it->second = replacement;
    auto top = std::find(topLevel_.begin(), topLevel_.end(), old);
    if (top != topLevel_.end()) *top = replacement;
}

// ---- Top-level list and z order ----

void WindowManager::InsertTopLevel(Window* window, std::int32_t, Window*) {
    if (!window->HasStyle(StyleChild)) {
        if (window->HasStyle(StyleTopmost)) {
            topLevel_.push_front(window);
        } else {
            auto it = std::find_if(topLevel_.begin(), topLevel_.end(),
                                   [](Window* w) { return !w->HasStyle(StyleTopmost); });
            topLevel_.insert(it, window);
        }
    }
    RenumberZOrder();
}

void WindowManager::UnlinkTopLevel(Window* window) {
    auto it = std::find(topLevel_.begin(), topLevel_.end(), window);
    if (it != topLevel_.end()) topLevel_.erase(it);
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
    if (Window* previous = active_) {
        previous->OnDeactivating();
        previous->ClearFocusIn();
        previous->OnDeactivated();
    }
    UnlinkTopLevel(window);
    InsertTopLevel(window, 1, nullptr);
    active_ = window;
    window->OnActivated();
}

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
    if (active_ != nullptr && active_->HasStyle(StyleModal)) {
        found = active_->HitTestTree(point, 0, active_->GetZOrder());
    } else {
        found = TopLevelFromPoint(point, 0);
    }
    SetHover(found);
}

Window* WindowManager::TopLevelFromPoint(const math::vec2& point, std::uint32_t flags) {
    Window* best = nullptr;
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
    const float scale = count != 0 ? 0.1f / static_cast<float>(count) : 0.0f;
    for (Window* window : topLevel_) {
        if (window->IsVisible() && !window->HasStyle(StyleDrawOverParent)) window->DrawTree(scale);
    }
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

void WindowManager::ForgetWindow(Window* window) {
    if (focus_ == window) focus_ = nullptr;
    if (hover_ == window) hover_ = nullptr;
    if (capture_ == window) capture_ = nullptr;
    if (active_ == window) active_ = nullptr;
    if (toolTipWindow_ == window) toolTipWindow_ = nullptr;
    modalList_.remove(window);
}

} // namespace gui
