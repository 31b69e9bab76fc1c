/*
 * Checks the window manager's bookkeeping: handles, top-level order, activation, focus, capture,
 * hover, tool tips, timers, the message queue and the key map. Most tests build a small window
 * tree, trigger one change and compare the manager's pointers with what they expect. Where the
 * order of notifications matters, LoggingWindow objects share one log that is cleared after the
 * setup steps. GuiDriver supplies mouse moves and timer ticks, and the fixture resets the manager
 * around each test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Common/BaseComponents/Locale/StringTable.h"
#include "Common/GUI/Support/EventLog.h"
#include "Common/GUI/Support/GuiDriver.h"
#include "Common/GUI/Support/GuiTestFixture.h"
#include "Common/GUI/Window.h"
#include "Common/GUI/WindowManager.h"

namespace {

using gui::Rect;
using gui::Window;
using gui::WindowManager;
using gui_test::LoggingWindow;
using Log = std::vector<std::string>;

constexpr std::uint32_t kManagerChild = gui::StyleChild | gui::StyleVisible;

using WindowManagerTest = gui_test::GuiTest;

TEST_F(WindowManagerTest, HandlesStartAtOneAndTheLastFreedIsReusedFirst) {
    auto a = std::make_unique<Window>();
    auto b = std::make_unique<Window>();
    ASSERT_TRUE(a->Create(0, Rect(), nullptr, 1));
    ASSERT_TRUE(b->Create(0, Rect(), nullptr, 2));
    EXPECT_EQ(a->GetHandle(), 1);
    EXPECT_EQ(b->GetHandle(), 2);
    // Handle 1 is freed first and handle 2 second, so the next window gets 2 and the one after it
    // gets 1.
    a->Close();
    b->Close();
    Window c, d;
    ASSERT_TRUE(c.Create(0, Rect(), nullptr, 3));
    ASSERT_TRUE(d.Create(0, Rect(), nullptr, 4));
    EXPECT_EQ(c.GetHandle(), 2);
    EXPECT_EQ(d.GetHandle(), 1);
    // The last argument of Create is not the handle: c was created with 3 but has handle 2, so
    // looking up 3 finds nothing.
    EXPECT_EQ(WindowManager::Instance().FindWindow(1), &d);
    EXPECT_EQ(WindowManager::Instance().FindWindow(3), nullptr);
}

TEST_F(WindowManagerTest, TopmostWindowsStayInFrontInInsertionOrder) {
    Window normal1, topmost1, normal2, topmost2;
    ASSERT_TRUE(normal1.Create(0, Rect(), nullptr, 1));
    ASSERT_TRUE(topmost1.Create(gui::StyleTopmost, Rect(), nullptr, 2));
    ASSERT_TRUE(normal2.Create(0, Rect(), nullptr, 3));
    ASSERT_TRUE(topmost2.Create(gui::StyleTopmost, Rect(), nullptr, 4));
    // Each window goes to the front of its own group, and the topmost group precedes the normal
    // one. Creating normal2 thus places it behind topmost1 but ahead of normal1.
    const std::list<Window*> expected = {&topmost2, &topmost1, &normal2, &normal1};
    EXPECT_EQ(WindowManager::Instance().GetTopLevel(), expected);
}

TEST_F(WindowManagerTest, SetActiveIgnoresChildrenTheActiveWindowAndAncestorsOfModals) {
    Log log;
    LoggingWindow first(log, "first"), second(log, "second");
    ASSERT_TRUE(first.Create(0, Rect(), nullptr, 1));
    ASSERT_TRUE(second.Create(0, Rect(), nullptr, 2));
    LoggingWindow child(log, "child");
    ASSERT_TRUE(child.Create(gui::StyleChild, Rect(), &first, 3));
    WindowManager& manager = WindowManager::Instance();

    manager.SetActive(&first);
    EXPECT_EQ(manager.GetActive(), &first);
    // Activation also reorders the list: second was created later and stood in front of first
    // until now.
    EXPECT_EQ(manager.GetTopLevel().front(), &first);
    EXPECT_EQ(log, Log{"first:activated"});

    log.clear();
    // Three calls without effect: the window is already active, is a child, or is null.
    manager.SetActive(&first);
    manager.SetActive(&child);
    manager.SetActive(nullptr);
    EXPECT_TRUE(log.empty());
    // With true as its second argument, SetActiveEx notifies the window again although it is
    // already active. No deactivation is logged, as no other window loses its place.
    manager.SetActiveEx(&first, true);
    EXPECT_EQ(log, Log{"first:activated"});

    // A modal window below second keeps second from becoming active.
    LoggingWindow modal(log, "modal");
    ASSERT_TRUE(modal.Create(gui::StyleChild, Rect(), &second, 4));
    // The window was created as a plain child, so the test enters it in the modal list by hand.
    // That entry blocks its ancestor second, while first, which has no modal window below it, can
    // still be activated.
    manager.GetModalList().push_back(&modal);
    log.clear();
    manager.SetActive(&second);
    EXPECT_EQ(manager.GetActive(), &first);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(manager.CanActivate(&second));
    EXPECT_TRUE(manager.CanActivate(&first));
}

TEST_F(WindowManagerTest, ActivatingAChildFocusesItAlongThePathAndActivatesItsRoot) {
    Log log;
    LoggingWindow top(log, "top"), other(log, "other");
    ASSERT_TRUE(other.Create(gui::StyleVisible, Rect(), nullptr, 1));
    ASSERT_TRUE(top.Create(gui::StyleVisible, Rect(), nullptr, 2));
    LoggingWindow panel(log, "panel"), button(log, "button"), sibling(log, "sibling");
    ASSERT_TRUE(panel.Create(kManagerChild, Rect(), &top, 3));
    ASSERT_TRUE(button.Create(kManagerChild, Rect(), &panel, 4));
    ASSERT_TRUE(sibling.Create(kManagerChild, Rect(), &panel, 5));
    WindowManager& manager = WindowManager::Instance();
    // Making other active first gives the later activation a window to deactivate. Its own
    // messages are then cleared from the log.
    manager.SetActive(&other);
    log.clear();

    button.Activate();
    EXPECT_EQ(manager.GetActive(), &top);
    EXPECT_EQ(manager.GetFocus(), &button);
    // Each parent remembers only its direct child on the way to the focus: top points to panel,
    // and panel to button.
    EXPECT_EQ(panel.GetFocusedChild(), &button);
    EXPECT_EQ(top.GetFocusedChild(), &panel);
    EXPECT_TRUE(button.IsActive());
    EXPECT_TRUE(panel.IsActive());
    EXPECT_FALSE(sibling.IsActive());
    EXPECT_FALSE(other.IsActive());
    // The old root is told before the new one, and the focus moves last. Panel lies on the path
    // but gets no notification of its own.
    const Log expected = {"other:deactivating", "other:deactivated", "top:activated",
                          "button:focus-gained"};
    EXPECT_EQ(log, expected);

    log.clear();
    sibling.Activate();
    EXPECT_EQ(manager.GetFocus(), &sibling);
    // The root is already active, so only the focus moves. The new window hears of it before the
    // old one does.
    EXPECT_EQ(log, (Log{"sibling:focus-gained", "button:focus-lost"}));

    // Deactivating the top window clears the focus inside it.
    log.clear();
    manager.SetActive(&other);
    EXPECT_EQ(manager.GetFocus(), nullptr);
    // The focus is lost between the two deactivation messages, so a handler for the second already
    // runs after the focused child was told.
    const Log deactivation = {"top:deactivating", "sibling:focus-lost", "top:deactivated",
                              "other:activated"};
    EXPECT_EQ(log, deactivation);
}

TEST_F(WindowManagerTest, ReleaseCaptureNotifiesAndUpdatesHoverAtTheMouse) {
    Log log;
    LoggingWindow top(log, "top");
    ASSERT_TRUE(top.Create(gui::StyleVisible, Rect(0, 0, 100, 100), nullptr, 1));
    LoggingWindow child(log, "child");
    ASSERT_TRUE(child.Create(kManagerChild, Rect(10, 10, 20, 20), &top, 2));
    WindowManager& manager = WindowManager::Instance();
    manager.SetCapture(&top);
    // Setting the position directly leaves the hover window alone, unlike a driver move. The
    // release is therefore what finds child, whose rectangle contains (15, 15).
    manager.SetMousePosition(math::vec2(15, 15));
    top.ReleaseCapture();
    EXPECT_EQ(manager.GetCapture(), nullptr);
    EXPECT_EQ(manager.GetHover(), &child);
    EXPECT_EQ(log, (Log{"top:capture-lost", "child:hover-in"}));
}

TEST_F(WindowManagerTest, HidingReleasesFocusHoverAndCapture) {
    Log log;
    LoggingWindow top(log, "top");
    ASSERT_TRUE(top.Create(gui::StyleVisible, Rect(0, 0, 100, 100), nullptr, 1));
    LoggingWindow child(log, "child");
    ASSERT_TRUE(child.Create(kManagerChild, Rect(10, 10, 20, 20), &top, 2));
    child.Activate();
    WindowManager& manager = WindowManager::Instance();
    manager.SetHover(&child);
    manager.SetCapture(&child);
    // The point lies outside child but inside top, so the hover search after hiding has to end at
    // top.
    manager.SetMousePosition(math::vec2(50, 50));
    ASSERT_EQ(top.GetFocusedChild(), &child);
    log.clear();

    // Showing a window that is already visible sends nothing.
    child.Show(true);
    EXPECT_TRUE(log.empty());
    child.Show(false);
    EXPECT_EQ(manager.GetFocus(), nullptr);
    EXPECT_EQ(manager.GetCapture(), nullptr);
    EXPECT_EQ(manager.GetHover(), &top);
    EXPECT_EQ(top.GetFocusedChild(), nullptr);
    // Child loses focus, hover and capture in that order, and only then does top gain the hover.
    const Log expected = {"child:focus-lost", "child:hover-out", "child:capture-lost",
                          "top:hover-in"};
    EXPECT_EQ(log, expected);
}

TEST_F(WindowManagerTest, ClosingAHiddenWindowClearsEveryManagerPointerToIt) {
    WindowManager& manager = WindowManager::Instance();
    auto window = std::make_unique<Window>();
    ASSERT_TRUE(window->Create(gui::StyleModal, Rect(0, 0, 10, 10), nullptr, 1));
    auto child = std::make_unique<Window>();
    ASSERT_TRUE(child->Create(gui::StyleChild, Rect(0, 0, 10, 10), window.get(), 2));
    // Hidden all along: hiding clears nothing, closing must.
    manager.SetFocus(child.get());
    manager.SetHoverPointer(child.get());
    manager.SetCapture(child.get());
    manager.SetToolTipWindow(child.get());
    manager.GetModalList().push_back(child.get());
    manager.GetModalList().push_back(window.get());
    // Only the parent is closed explicitly, while most of the manager's pointers refer to its
    // child. Both windows are destroyed before the checks, so a pointer left behind would dangle.
    window->Close();
    child.reset();
    window.reset();
    EXPECT_EQ(manager.GetFocus(), nullptr);
    EXPECT_EQ(manager.GetHover(), nullptr);
    EXPECT_EQ(manager.GetCapture(), nullptr);
    EXPECT_EQ(manager.GetActive(), nullptr);
    EXPECT_EQ(manager.GetToolTipWindow(), nullptr);
    // The list held both the child and its parent, so both entries must be gone.
    EXPECT_TRUE(manager.GetModalList().empty());
    // Under the sanitizers these would read freed windows.
    manager.UpdateHover(math::vec2(5, 5));
    manager.Render();
}

TEST_F(WindowManagerTest, HoverTracksTheWindowUnderTheMouseAndFillsTheToolTipWindow) {
    Log log;
    LoggingWindow top(log, "top");
    ASSERT_TRUE(top.Create(gui::StyleVisible, Rect(0, 0, 100, 100), nullptr, 1));
    LoggingWindow child(log, "child");
    ASSERT_TRUE(child.Create(kManagerChild, Rect(10, 10, 20, 20), &top, 2));
    struct ToolTip : Window {
        int changes = 0;
        void OnTextChanged() override { ++changes; }
    } tip;
    tip.SetCaption(L"old");
    WindowManager& manager = WindowManager::Instance();
    manager.SetToolTipWindow(&tip);
    gui_test::GuiDriver driver;
    driver.MoveMouse(math::vec2(15, 15));
    driver.MoveMouse(math::vec2(16, 16));
    driver.MoveMouse(math::vec2(50, 50));
    driver.MoveMouse(math::vec2(500, 500));
    // The first move enters child. The second stays inside it and logs only a move. The third
    // leaves child before entering top, and the fourth leaves top with no window under the mouse,
    // so no move is delivered.
    const Log expected = {"child:hover-in", "child:move", "child:move",   "child:hover-out",
                          "top:hover-in",   "top:move",   "top:hover-out"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(tip.changes, 4);
    EXPECT_EQ(tip.GetCaption(), L"");
}

TEST_F(WindowManagerTest, ToolTipTextComesFromTheStringTable) {
    StringTable::Instance().SetEntries({{42, L"Fire at will"}});
    Window top;
    top.SetToolTipId(42);
    ASSERT_TRUE(top.Create(gui::StyleVisible, Rect(0, 0, 10, 10), nullptr, 1));
    Window other;
    // The table has an entry for 42 but none for 43, which covers the lookup that finds no text.
    other.SetToolTipId(43);
    ASSERT_TRUE(other.Create(gui::StyleVisible, Rect(20, 0, 30, 10), nullptr, 2));
    Window tip;
    WindowManager& manager = WindowManager::Instance();
    manager.SetToolTipWindow(&tip);
    manager.UpdateHover(math::vec2(5, 5));
    EXPECT_EQ(manager.GetToolTipText(), L"Fire at will");
    EXPECT_EQ(tip.GetCaption(), L"Fire at will");
    manager.UpdateHover(math::vec2(25, 5));
    EXPECT_EQ(manager.GetToolTipText(), L"");
    // The string table is a singleton that the fixture does not reset, so the test removes its
    // entry itself.
    StringTable::Instance().SetEntries({});
}

TEST_F(WindowManagerTest, ModalActiveWindowLimitsHoverToItself) {
    Window back;
    ASSERT_TRUE(back.Create(gui::StyleVisible, Rect(0, 0, 100, 100), nullptr, 1));
    Window dialog;
    ASSERT_TRUE(
        dialog.Create(gui::StyleVisible | gui::StyleModal, Rect(40, 40, 60, 60), nullptr, 2));
    WindowManager& manager = WindowManager::Instance();
    manager.SetActive(&dialog);
    // The point (10, 10) is inside back but outside dialog. While the modal dialog is active, back
    // is not offered as the hover window, so the result is null.
    manager.UpdateHover(math::vec2(10, 10));
    EXPECT_EQ(manager.GetHover(), nullptr);
    manager.UpdateHover(math::vec2(50, 50));
    EXPECT_EQ(manager.GetHover(), &dialog);
}

TEST_F(WindowManagerTest, TimersStartAtTwoFireWhenDueAndReuseFreedIds) {
    Log log;
    LoggingWindow window(log, "w");
    ASSERT_TRUE(window.Create(gui::StyleVisible, Rect(), nullptr, 1));
    const std::int32_t first = window.SetTimer(1.0f);
    const std::int32_t second = window.SetTimer(2.5f);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 3);
    gui_test::GuiDriver driver;
    // Counted from the start, the timers are due at 1.0 and 2.5. The steps reach 0.5, 1.0 and 2.5:
    // nothing fires, then the first timer, then both, because the first had become due again at
    // 2.0.
    EXPECT_EQ(driver.AdvanceTimers(0.5f), 0);
    EXPECT_EQ(driver.AdvanceTimers(0.5f), 1);
    EXPECT_EQ(driver.AdvanceTimers(1.5f), 2);
    EXPECT_EQ(log, (Log{"w:timer 2", "w:timer 2", "w:timer 3"}));

    // Without the reset the first timer would be due at 3.0 and would fire in the step to 3.5. The
    // second is next due at 5.0, so nothing fires.
    window.ResetTimer(first, 10.0f);
    EXPECT_EQ(driver.AdvanceTimers(1.0f), 0);
    window.KillTimer(first);
    // Killing an unknown id has no effect. The freed id 2 is then given to the next timer instead
    // of 4.
    window.KillTimer(99);
    EXPECT_EQ(window.GetTimers(), std::vector<std::int32_t>{second});
    EXPECT_EQ(window.SetTimer(1.0f), first);
    window.Close();
    EXPECT_TRUE(WindowManager::Instance().GetTimers().GetEntries().empty());
}

TEST_F(WindowManagerTest, RemovingATimerDropsOnlyItsQueuedMessages) {
    Window window;
    ASSERT_TRUE(window.Create(0, Rect(), nullptr, 1));
    const std::int32_t kept = window.SetTimer(1.0f);
    const std::int32_t removed = window.SetTimer(1.0f);
    // The removed timer's messages stand at both ends of the queue, so the removal has to go
    // through all of it and not stop at the first match.
    window.PostMessage(gui::Message{gui::MsgTimer, 0, 0, new gui::TimerData(removed)});
    window.PostMessage(gui::Message{gui::MsgTimer, 0, 0, new gui::TimerData(kept)});
    window.PostBroadcast(5);
    window.PostMessage(gui::Message{gui::MsgTimer, 0, 0, nullptr});
    window.PostMessage(gui::Message{gui::MsgTimer, 0, 0, new gui::TimerData(removed)});
    window.KillTimer(removed);
    const std::list<gui::Message>& queue = WindowManager::Instance().GetQueue();
    // Three of the five messages remain, in their old order: the kept timer's, the broadcast, and
    // the timer message without data, which has no id to match.
    ASSERT_EQ(queue.size(), 3u);
    auto it = queue.begin();
    EXPECT_EQ(dynamic_cast<const gui::TimerData&>(*it->Data).TimerId, kept);
    ++it;
    EXPECT_EQ(it->Code, gui::MsgBroadcast);
    EXPECT_EQ(it->Param1, 5);
    ++it;
    EXPECT_EQ(it->Code, gui::MsgTimer);
    EXPECT_EQ(it->Data, nullptr);
}

TEST_F(WindowManagerTest, UnregisterEraseKeyMapEntriesOfTheWindow) {
    Window a, b;
    ASSERT_TRUE(a.Create(0, Rect(), nullptr, 1));
    ASSERT_TRUE(b.Create(0, Rect(), nullptr, 2));
    WindowManager& manager = WindowManager::Instance();
    // Window a holds two keys with one of b's between them, so closing a must remove each of its
    // entries and leave key 11 in place.
    manager.GetKeyMap()[10] = &a;
    manager.GetKeyMap()[11] = &b;
    manager.GetKeyMap()[12] = &a;
    a.Close();
    ASSERT_EQ(manager.GetKeyMap().size(), 1u);
    EXPECT_EQ(manager.GetKeyMap().at(11), &b);
}

} // namespace
