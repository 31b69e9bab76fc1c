/*
 * Checks how windows route messages: through class maps, up from a control to its parents, and
 * down from a window to its children. Listener and MenuOwner are windows with maps of their own,
 * reached through the virtual GetClassInfo; Listener writes each handled message into a log the
 * test owns, and the tests compare that log. Windows are created parent first, because Create
 * takes the parent and so fixes the path a message can travel. The last test turns a right click
 * into a context-menu request and reads its data from the owner.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/GUI/Support/GuiTestFixture.h"
#include "Common/GUI/Window.h"
#include "Common/GUI/WindowManager.h"

namespace {

using gui::Message;
using gui::Rect;
using gui::Window;

using Log = std::vector<std::string>;

// A window class whose map handles notification 5 from control 9 exactly, and broadcasts of
// value 1.
class Listener : public Window {
public:
    Listener(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
    // Map lookup starts from the record returned here. Without the override, the map of the base
    // class would be used and the Listener entries would not be found.
    const gui::ClassInfo* GetClassInfo() const override { return &kClassInfo; }
    void OnNotify(const Message& message) {
        log_.push_back(name_ + ":notify " + std::to_string(message.Param1));
    }
    void OnBroadcast(const Message&) { log_.push_back(name_ + ":broadcast"); }
    // Has no entry in kMap: the base map's entry leads here because the method is virtual.
    void OnMouseDown(const Message&) override { log_.push_back(name_ + ":down"); }

    static const gui::MessageMapEntry kMap[];
    static const gui::ClassInfo kClassInfo;

private:
    // A reference, so the log must outlive the window; the tests declare it first.
    Log& log_;
    std::string name_;
};

// An entry holds the message code, two parameters that must both match, and the handler. The
// all-zero row with a null handler closes the table.
const gui::MessageMapEntry Listener::kMap[] = {
    {gui::MsgNotify, 5, 9, gui::Handler(&Listener::OnNotify)},
    {gui::MsgBroadcast, 1, 0, gui::Handler(&Listener::OnBroadcast)},
    {0, 0, 0, nullptr},
};
// The link to the base record lets a lookup that finds nothing in kMap go on in Window's map.
const gui::ClassInfo Listener::kClassInfo = {&Window::kClassInfo, Listener::kMap};

constexpr std::uint32_t kMessageChild = gui::StyleChild | gui::StyleVisible;

using MessageTest = gui_test::GuiTest;

TEST_F(MessageTest, MapLookupNeedsCodeAndBothParametersAndWalksTheBaseRecords) {
    Log log;
    Listener top(log, "top");
    ASSERT_TRUE(top.Create(gui::StyleVisible, Rect(), nullptr, 1));
    Window control;
    ASSERT_TRUE(control.Create(kMessageChild, Rect(), &top, 9));
    Window other;
    ASSERT_TRUE(other.Create(kMessageChild, Rect(), &top, 8));

    // Arrives at the parent as code 5 from control 9 and matches. The next two calls differ in one
    // parameter each, control 8 and code 6, so they leave no log line.
    control.NotifyParent(5, nullptr);
    other.NotifyParent(5, nullptr);
    control.NotifyParent(6, nullptr);
    EXPECT_EQ(log, Log{"top:notify 5"});

    // Code 3 is found in the base class's map, through the virtual handler.
    EXPECT_TRUE(top.HandleMessage(Message{gui::MsgLeftDown, 0, 0, nullptr}));
    EXPECT_FALSE(top.HandleMessage(Message{gui::MsgLeftDown, 1, 0, nullptr}));
    EXPECT_FALSE(top.HandleMessage(Message{gui::MsgLeftUp, 0, 0, nullptr}));
    EXPECT_EQ(log.back(), "top:down");
}

TEST_F(MessageTest, NotificationsBubbleUpAndStopAtAWindowWithStyle0x400) {
    Log log;
    Listener top(log, "top");
    ASSERT_TRUE(top.Create(gui::StyleVisible, Rect(), nullptr, 1));
    Window middle;
    ASSERT_TRUE(middle.Create(kMessageChild, Rect(), &top, 2));
    Window control;
    ASSERT_TRUE(control.Create(kMessageChild, Rect(), &middle, 9));

    // The notification goes to the middle window, which does not handle it, and on up.
    EXPECT_TRUE(Window::SendMessage(&middle, Message{gui::MsgNotify, 5, 9, nullptr}));
    EXPECT_EQ(log, Log{"top:notify 5"});

    // The message now climbs from control to middle and ends there, so top is not asked and the
    // log keeps its single line.
    middle.SetStyle(middle.GetStyle() | gui::StyleStopBubbling);
    EXPECT_FALSE(Window::SendMessage(&control, Message{gui::MsgNotify, 5, 9, nullptr}));
    EXPECT_EQ(log.size(), 1u);
    EXPECT_FALSE(Window::SendMessage(nullptr, Message{gui::MsgNotify, 5, 9, nullptr}));
}

TEST_F(MessageTest, BroadcastGoesDownDepthFirstUntilHandledAndNeverUp) {
    Log log;
    Listener top(log, "top");
    ASSERT_TRUE(top.Create(gui::StyleVisible, Rect(), nullptr, 1));
    Window panel;
    ASSERT_TRUE(panel.Create(kMessageChild, Rect(), &top, 2));
    Listener deep(log, "deep");
    ASSERT_TRUE(deep.Create(kMessageChild, Rect(), &panel, 3));
    Listener later(log, "later");
    ASSERT_TRUE(later.Create(kMessageChild, Rect(), &top, 4));

    // Sent to the panel: its child handles it, the top window (a handler too) is not asked.
    EXPECT_TRUE(Window::SendMessage(&panel, Message{gui::MsgBroadcast, 1, 0, nullptr}));
    EXPECT_EQ(log, Log{"deep:broadcast"});

    log.clear();
    Window plain;
    ASSERT_TRUE(plain.Create(kMessageChild, Rect(), &panel, 5));
    // plain has no children. Its sibling deep and its ancestor top both handle this broadcast, yet
    // neither is asked, so the result is false.
    EXPECT_FALSE(Window::SendMessage(&plain, Message{gui::MsgBroadcast, 1, 0, nullptr}));
    EXPECT_TRUE(log.empty());

    // Sent to the top window, it handles it itself first.
    EXPECT_TRUE(Window::SendMessage(&top, Message{gui::MsgBroadcast, 1, 0, nullptr}));
    // One line proves that deep and later were not asked once top had handled it.
    EXPECT_EQ(log, Log{"top:broadcast"});
}

// Takes the context-menu request that bubbles up from a control.
class MenuOwner : public Window {
public:
    const gui::ClassInfo* GetClassInfo() const override { return &kClassInfo; }
    // Keeps the data pointer so that the test can inspect it after HandleMessage has returned.
    void OnMenu(const Message& message) { menu = message.Data; }
    gui::MsgDataPtr menu;
    static const gui::MessageMapEntry kMap[];
    static const gui::ClassInfo kClassInfo;
};

const gui::MessageMapEntry MenuOwner::kMap[] = {
    {gui::MsgContextMenu, 0, 0, gui::Handler(&MenuOwner::OnMenu)}, {0, 0, 0, nullptr}};
const gui::ClassInfo MenuOwner::kClassInfo = {&Window::kClassInfo, MenuOwner::kMap};

TEST_F(MessageTest, ContextMenuActivatesAndSendsMessage25WithThePosition) {
    MenuOwner owner;
    ASSERT_TRUE(owner.Create(gui::StyleVisible, Rect(0, 0, 100, 100), nullptr, 1));
    Window control;
    ASSERT_TRUE(control.Create(kMessageChild, Rect(0, 0, 50, 50), &owner, 2));
    EXPECT_TRUE(
        control.HandleMessage(Message{gui::MsgRightDown, 0, 0, new gui::DefKeyData(12.7f, 30.2f)}));
    ASSERT_NE(owner.menu, nullptr);
    // A cast to a reference throws std::bad_cast if the data is of another class, which fails the
    // test.
    const auto& data = dynamic_cast<const gui::DefContextMenuData&>(*owner.menu);
    // The position is cut to whole pixels, not rounded: 12.7 gives 12, where rounding would give
    // 13.
    EXPECT_EQ(data.X, 12);
    EXPECT_EQ(data.Y, 30);
    EXPECT_EQ(data.TargetWindow, &control);
    // Focus goes to the control that was clicked, activation to its top-level window.
    EXPECT_EQ(gui::WindowManager::Instance().GetFocus(), &control);
    EXPECT_EQ(gui::WindowManager::Instance().GetActive(), &owner);
}

} // namespace
