#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GUI/BufferManager.h"
#include "Common/GUI/Message.h"
#include "Common/GUI/TimerTable.h"

namespace gui {

class Window;

// The live windows by handle. Handles are small numbers, given out again once free, so they
// index a table: registering and closing a window costs the same however many there are.
class WindowRegistry {
public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    bool Contains(std::int32_t handle) const;
    // The window of the handle; null when none is.
    Window* Find(std::int32_t handle) const;
    // Enters or replaces the handle's window.
    void Set(std::int32_t handle, Window* window);
    void Erase(std::int32_t handle);
    void Clear();
    // Every registered window (null ones included), by rising handle.
    template <class Visit>
    void ForEach(Visit visit) const {
        for (const Slot& slot : slots_) {
            if (slot.used) visit(slot.window);
        }
    }

private:
    struct Slot {
        Window* window = nullptr;
        bool used = false;
    };
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// The one object behind all windows: handles and the registry of live windows, the top-level
// list in z order, activation, the modal list, the focus, hover and capture windows, the
// tooltip, the timers, the queue of posted messages and the draw batches. Single-threaded.
class WindowManager {
public:
    using WindowList = std::list<Window*>;

    // Made on first use, destroyed at exit; used afterwards it throws std::logic_error
    // "Dead Reference Detected".
    static WindowManager& Instance();
    // The manager while it lives, else null: for code that must not bring it back (windows
    // destroyed at exit).
    static WindowManager* Existing();
    // The string-table text of a tooltip id (empty when missing).
    static std::wstring LookUpToolTip(std::int32_t id);

    WindowManager();
    // Windows still registered become unregistered, so that their destructors do not reach a
    // dead manager.
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Back to the state after construction (a test's fresh start); registered windows become
    // unregistered and are forgotten, not closed.
    void Reset();

    // ---- Handles ----
    void Register(Window* window);
    // Erases the registry entry only when it names this window (a copy may have taken the
    // handle); the window's handle becomes 0 either way.
    void Unregister(Window* window);
    Window* FindWindow(std::int32_t handle) const;
    void ReplaceWindow(Window* old, Window* replacement);

    // ---- Top-level list and z order ----
    // The position codes and the window to insert after do not change the place: topmost
    // windows go to the front, the others before the first that is not topmost.
    void InsertTopLevel(Window* window, std::int32_t position, Window* after);
    void UnlinkTopLevel(Window* window);
    void RemoveTopLevel(Window* window);
    // The z numbers are recomputed before they are next read.
    void RenumberZOrder();
    void EnsureZOrder();
    std::int32_t GetZCount();

    // ---- Activation ----
    void SetActive(Window* window);
    void SetActiveEx(Window* window, bool renotify);
    bool CanActivate(Window* window) const;

    // ---- Hover and tooltip ----
    void SetHover(Window* window);
    void UpdateHover(const math::vec2& point);
    Window* TopLevelFromPoint(const math::vec2& point, std::uint32_t flags);

    // ---- Drawing ----
    void DrawAll();
    void Render();

    // ---- Timers and messages ----
    std::int32_t AddTimer(Window* window, float interval);
    void RemoveTimer(std::int32_t id);
    void RemoveTimerMessages(std::int32_t id);
    void PostMessage(const Message& message);

    // Clears every pointer of the manager to the window: focus, hover, capture, active,
    // tooltip window and modal list.
    void ForgetWindow(Window* window);

    // ---- State ----
    Window* GetFocus() const { return focus_; }
    void SetFocus(Window* window) { focus_ = window; }
    Window* GetHover() const { return hover_; }
    // Sets the pointer alone, without notifications (SetHover notifies).
    void SetHoverPointer(Window* window) { hover_ = window; }
    Window* GetCapture() const { return capture_; }
    void SetCapture(Window* window) { capture_ = window; }
    Window* GetActive() const { return active_; }
    const WindowList& GetTopLevel() const { return topLevel_; }
    const WindowRegistry& GetRegistry() const { return registry_; }
    const std::vector<std::int32_t>& GetFreeHandles() const { return freeHandles_; }
    std::map<std::int32_t, Window*>& GetKeyMap() { return keyMap_; }
    const std::list<Message>& GetQueue() const { return queue_; }
    std::list<Message>& GetQueue() { return queue_; }
    BufferManager& GetBatches() { return batches_; }
    TimerTable& GetTimers() { return timers_; }
    const std::wstring& GetToolTipText() const { return toolTipText_; }
    Window* GetToolTipWindow() const { return toolTipWindow_; }
    void SetToolTipWindow(Window* window) { toolTipWindow_ = window; }
    WindowList& GetModalList() { return modalList_; }
    const math::vec2& GetMousePosition() const { return mousePosition_; }
    void SetMousePosition(const math::vec2& point) { mousePosition_ = point; }
    bool GetFlag() const { return flag_; }

private:
    // Each window knows its first entry in the top-level list and how many it has (a window
    // created twice without being closed is listed twice): closing thousands of windows must
    // not search the list for each.
    void NoteLinked(Window* window, WindowList::iterator entry);
    void NoteUnlinked(Window* window);

    std::map<std::int32_t, Window*> keyMap_;
    bool flag_ = true;
    std::list<Message> queue_;
    BufferManager batches_;
    WindowList topLevel_;
    Window* active_ = nullptr;
    WindowRegistry registry_;
    math::vec2 mousePosition_;
    std::vector<std::int32_t> freeHandles_;
    std::int32_t nextHandle_ = 1;
    std::int32_t zCount_ = 0;
    bool zOrderDirty_ = false;
    TimerTable timers_;
    std::wstring toolTipText_;
    Window* toolTipWindow_ = nullptr;
    WindowList modalList_;
    Window* focus_ = nullptr;
    Window* hover_ = nullptr;
    Window* capture_ = nullptr;
};

} // namespace gui
