/*
 * Drives a tree of gui windows through creation, moving, focusing, hit testing, replacing,
 * detaching and closing, and checks the state this leaves in the windows and in the shared
 * WindowManager. Create links a window to its parent or to the manager's top-level list, and the
 * manager hands out the handles, keeps the registry and numbers the Z order. Tests therefore look
 * at both sides after a step: the window's parent, handle and rect, and the manager's lists.
 * Windows mostly live on the stack, declared parent first, so children are destroyed before their
 * parents. Those marked auto-delete are made with new.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GUI/Support/EventLog.h"
#include "Common/GUI/Support/GuiTestFixture.h"
#include "Common/GUI/Window.h"
#include "Common/GUI/WindowManager.h"

namespace {

using gui::Rect;
using gui::Window;
using gui::WindowManager;
using gui_test::GuiTest;

// StyleChild makes a window's rect relative to its parent and puts it in the parent's child list.
// StyleVisible is needed for an ordinary hit test to find it.
constexpr std::uint32_t kTreeChild = gui::StyleChild | gui::StyleVisible;

using WindowTreeTest = GuiTest;

TEST_F(WindowTreeTest, ScreenRectsAddRectAndBorderOriginsUpToTheFirstNonChildAncestor) {
    Window top;
    // The borders of top and middle differ from each other and between x and y, so a skipped or
    // swapped border shows up in the sums below.
    top.SetBorder(Rect(3, 4, 0, 0));
    ASSERT_TRUE(top.Create(gui::StyleVisible, Rect(100, 200, 400, 500), nullptr, 1));
    Window middle;
    middle.SetBorder(Rect(1, 2, 0, 0));
    ASSERT_TRUE(middle.Create(kTreeChild, Rect(10, 20, 110, 120), &top, 2));
    Window leaf;
    ASSERT_TRUE(leaf.Create(kTreeChild, Rect(5, 6, 15, 16), &middle, 3));
    // A window without the child style keeps its own rect even below a parent.
    Window owned;
    ASSERT_TRUE(owned.Create(gui::StyleVisible, Rect(7, 8, 9, 10), &middle, 4));

    // Each level adds its own rect origin and the parent's border: 100 + 3 + 10 = 113 and 200 + 4
    // + 20 = 224 for middle, then 113 + 1 + 5 = 119 and 224 + 2 + 6 = 232 for leaf. The sizes stay
    // 100 by 100 and 10 by 10.
    EXPECT_EQ(middle.GetScreenRect(), Rect(113, 224, 213, 324));
    EXPECT_EQ(leaf.GetScreenRect(), Rect(119, 232, 129, 242));
    EXPECT_EQ(owned.GetScreenRect(), Rect(7, 8, 9, 10));
    EXPECT_EQ(owned.GetParent(), &middle);
    // The one entry is leaf. The owned window reports middle as its parent, yet it is not in
    // middle's child list because it lacks StyleChild.
    EXPECT_TRUE(middle.GetChildren().size() == 1);

    // Client coordinates count from leaf's screen origin, so (1, 1) becomes 119 + 1 = 120 and 232
    // + 1 = 233, and the way back must undo exactly that.
    const math::vec2 screen = leaf.ClientToScreen(math::vec2(1, 1));
    EXPECT_FLOAT_EQ(screen.x, 120);
    EXPECT_FLOAT_EQ(screen.y, 233);
    const math::vec2 back = leaf.ScreenToClient(screen);
    EXPECT_FLOAT_EQ(back.x, 1);
    EXPECT_FLOAT_EQ(back.y, 1);

    // Moving the top window moves the subtree with it.
    top.SetPos(0, 0, 0, 0, 0, gui::PosKeepSize);
    // With top at the origin, what remains is 3 + 10 + 1 + 5 = 19 and 4 + 20 + 2 + 6 = 32. Leaf
    // itself was not touched, so its screen rect has to follow the ancestor's move.
    EXPECT_EQ(leaf.GetScreenRect(), Rect(19, 32, 29, 42));
}

TEST_F(WindowTreeTest, ZOrderPutsChildrenBeforeParentsAndTheFocusedChildFirst) {
    Window first;
    ASSERT_TRUE(first.Create(gui::StyleVisible, Rect(0, 0, 100, 100), nullptr, 1));
    Window second;
    ASSERT_TRUE(second.Create(gui::StyleVisible, Rect(0, 0, 100, 100), nullptr, 2));
    Window a, b, c, grandChild;
    ASSERT_TRUE(a.Create(kTreeChild, Rect(0, 0, 10, 10), &first, 10));
    ASSERT_TRUE(b.Create(kTreeChild, Rect(0, 0, 10, 10), &first, 11));
    ASSERT_TRUE(c.Create(kTreeChild, Rect(0, 0, 10, 10), &first, 12));
    // A child of b, not of first, so the numbering has to descend into a subtree before it goes on
    // to the next sibling.
    ASSERT_TRUE(grandChild.Create(kTreeChild, Rect(0, 0, 5, 5), &b, 13));
    WindowManager& manager = WindowManager::Instance();

    // The later non-topmost window is in front.
    ASSERT_EQ(manager.GetTopLevel().front(), &second);
    // Numbers run from the front, starting at 0. Within a tree, siblings come in creation order
    // and each window follows its own children, so grandChild gets 2 ahead of b with 3, and first
    // comes after its whole subtree.
    EXPECT_EQ(second.GetZOrder(), 0);
    EXPECT_EQ(a.GetZOrder(), 1);
    EXPECT_EQ(grandChild.GetZOrder(), 2);
    EXPECT_EQ(b.GetZOrder(), 3);
    EXPECT_EQ(c.GetZOrder(), 4);
    EXPECT_EQ(first.GetZOrder(), 5);
    // Two top-level windows, three children and one grandchild make six, one more than the highest
    // number given out.
    EXPECT_EQ(manager.GetZCount(), 6);

    // Focusing a child activates its top window, which comes to the front.
    first.SetFocusPath(&c);
    EXPECT_EQ(manager.GetActive(), &first);
    // Two things change at once: the tree of first now precedes second, and c moves ahead of its
    // siblings a and b, which keep their order between them. So c goes from 4 to 0 and second from
    // 0 to 5.
    EXPECT_EQ(c.GetZOrder(), 0);
    EXPECT_EQ(a.GetZOrder(), 1);
    EXPECT_EQ(grandChild.GetZOrder(), 2);
    EXPECT_EQ(b.GetZOrder(), 3);
    EXPECT_EQ(first.GetZOrder(), 4);
    EXPECT_EQ(second.GetZOrder(), 5);
}

// One row of the hit test table. The two style fields are given to the child, while flags goes to
// the hit test call itself.
struct HitCase {
    const char* name;
    std::uint32_t style;
    std::uint32_t extStyle;
    std::uint32_t flags;
    math::vec2 point;
    // 0 none, 1 the parent, 2 the child.
    int expected;
};

TEST_F(WindowTreeTest, HitTestTable) {
    // The parent covers 0 to 100 and the child 10 to 20 on both axes, edges included. So x = 10
    // and x = 20 still hit the child, 20.5 falls through to the parent, and 101 misses both. A
    // child that is hidden, disabled or marked ExtNeverHit lets the hit pass to the parent, unless
    // the matching flag lets a hidden or disabled one count.
    const HitCase cases[] = {
        {"inside the child", kTreeChild, 0, 0, {15, 15}, 2},
        {"left edge of the child", kTreeChild, 0, 0, {10, 15}, 2},
        {"right and bottom edges included", kTreeChild, 0, 0, {20, 20}, 2},
        {"just outside the child", kTreeChild, 0, 0, {20.5f, 15}, 1},
        {"outside the parent", kTreeChild, 0, 0, {101, 5}, 0},
        {"hidden child", gui::StyleChild, 0, 0, {15, 15}, 1},
        {"hidden child with flag 0x2", gui::StyleChild, 0, gui::HitHidden, {15, 15}, 2},
        {"disabled child", kTreeChild | gui::StyleDisabled, 0, 0, {15, 15}, 1},
        {"disabled child with flag 0x1",
         kTreeChild | gui::StyleDisabled,
         0,
         gui::HitDisabled,
         {15, 15},
         2},
        {"child never hit", kTreeChild, gui::ExtNeverHit, 0, {15, 15}, 1},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both windows are made anew for each row, so no style carries over from one case to the
        // next. The child is declared second and is thus destroyed before its parent.
        Window parent;
        ASSERT_TRUE(parent.Create(gui::StyleVisible, Rect(0, 0, 100, 100), nullptr, 1));
        Window child;
        child.SetExtStyle(c.extStyle);
        ASSERT_TRUE(child.Create(c.style, Rect(10, 10, 20, 20), &parent, 2));
        Window* hit = parent.HitTestTree(c.point, c.flags, 100);
        // The table cannot hold addresses of windows that do not exist yet, so its 0, 1 or 2 is
        // turned into a pointer here.
        Window* expected = c.expected == 0 ? nullptr : c.expected == 1 ? &parent : &child;
        EXPECT_EQ(hit, expected);
    }
}

TEST_F(WindowTreeTest, ChildrenOnlyAndNeverHitParents) {
    Window parent;
    parent.SetExtStyle(gui::ExtChildrenOnly);
    ASSERT_TRUE(parent.Create(gui::StyleVisible, Rect(0, 0, 100, 100), nullptr, 1));
    Window child;
    ASSERT_TRUE(child.Create(kTreeChild, Rect(10, 10, 20, 20), &parent, 2));
    WindowManager& manager = WindowManager::Instance();
    // Despite its name the call returns the deepest hit window, here a child. ExtChildrenOnly
    // takes the parent itself out of the test but still lets its children be found, so (50, 50),
    // which lies in the parent alone, hits nothing.
    EXPECT_EQ(manager.TopLevelFromPoint(math::vec2(15, 15), 0), &child);
    EXPECT_EQ(manager.TopLevelFromPoint(math::vec2(50, 50), 0), nullptr);

    parent.SetExtStyle(gui::ExtNeverHit);
    // ExtNeverHit on a parent shuts out the whole subtree: the same point that found the child a
    // moment ago now finds nothing. The style takes effect on a window that already exists.
    EXPECT_EQ(manager.TopLevelFromPoint(math::vec2(15, 15), 0), nullptr);
}

TEST_F(WindowTreeTest, FrontTopLevelWindowWinsOverlappingHits) {
    Window back;
    ASSERT_TRUE(back.Create(gui::StyleVisible, Rect(0, 0, 100, 100), nullptr, 1));
    Window backChild;
    ASSERT_TRUE(backChild.Create(kTreeChild, Rect(0, 0, 50, 50), &back, 2));
    Window front;
    ASSERT_TRUE(front.Create(gui::StyleVisible, Rect(20, 20, 60, 60), nullptr, 3));
    WindowManager& manager = WindowManager::Instance();
    // At (30, 30) back, backChild and front all overlap, and front wins because top-level windows
    // are tried from the front. The point (10, 10) lies outside front, so the search reaches
    // backChild, and (80, 80) is outside both of those.
    EXPECT_EQ(manager.TopLevelFromPoint(math::vec2(30, 30), 0), &front);
    EXPECT_EQ(manager.TopLevelFromPoint(math::vec2(10, 10), 0), &backChild);
    EXPECT_EQ(manager.TopLevelFromPoint(math::vec2(80, 80), 0), &back);
}

TEST_F(WindowTreeTest, ReplaceChildOfAnUnknownIdThrowsAndChangesNothing) {
    Window parent;
    ASSERT_TRUE(parent.Create(gui::StyleVisible, Rect(0, 0, 100, 100), nullptr, 1));
    Window child;
    ASSERT_TRUE(child.Create(kTreeChild, Rect(0, 0, 10, 10), &parent, 7));
    Window replacement;
    // A try block is used in place of EXPECT_THROW because the text is checked as well. It must
    // name the id that was asked for, 8, and not the 7 of the child that exists.
    try {
        parent.ReplaceChild(8, &replacement);
        FAIL() << "no failure";
    } catch (const common::failure& e) {
        EXPECT_NE(e.GetText().find(L"Control not found (id = 8)\n"), std::wstring::npos);
    }
    // The lookup has to fail before anything is unlinked: the old child stays in the list and
    // stays registered under its handle.
    ASSERT_EQ(parent.GetChildren().size(), 1u);
    EXPECT_EQ(parent.GetChildren().front(), &child);
    EXPECT_EQ(WindowManager::Instance().FindWindow(child.GetHandle()), &child);
}

TEST_F(WindowTreeTest, ReplaceChildHandsTheHandleToTheCopyAndDeletesAnAutoDeleteOriginal) {
    Window parent;
    ASSERT_TRUE(parent.Create(gui::StyleVisible, Rect(0, 0, 100, 100), nullptr, 1));
    // Made with new because SetAutoDelete(true) hands its lifetime to the window code. The test
    // does not delete it, and must not touch it after ReplaceChild.
    auto* original = new Window;
    ASSERT_TRUE(original->Create(kTreeChild, Rect(1, 2, 3, 4), &parent, 7));
    original->SetAutoDelete(true);
    // Read now, since the original no longer exists once it has been replaced.
    const std::int32_t handle = original->GetHandle();
    Window copy;
    // The copy never goes through Create. Its rect, handle and place in the tree come from
    // CopyProperties and ReplaceChild together, in this order.
    copy.CopyProperties(original);
    parent.ReplaceChild(7, &copy);
    ASSERT_EQ(parent.GetChildren().size(), 1u);
    EXPECT_EQ(parent.GetChildren().front(), &copy);
    EXPECT_EQ(copy.GetHandle(), handle);
    EXPECT_EQ(WindowManager::Instance().FindWindow(handle), &copy);
    EXPECT_EQ(copy.GetScreenRect(), Rect(1, 2, 3, 4));
    // Closing the copy must undo the full registration it took over, so both the parent's list and
    // the manager's lookup come up empty.
    copy.Close();
    EXPECT_TRUE(parent.GetChildren().empty());
    EXPECT_EQ(WindowManager::Instance().FindWindow(handle), nullptr);
}

TEST_F(WindowTreeTest, CopyWithoutAutoDeleteNeverUnregistersTheCopy) {
    Window parent;
    ASSERT_TRUE(parent.Create(gui::StyleVisible, Rect(0, 0, 100, 100), nullptr, 1));
    // Held by a unique_ptr so that the test can destroy the original at a chosen moment, while the
    // copy is still alive and registered.
    auto original = std::make_unique<Window>();
    ASSERT_TRUE(original->Create(kTreeChild, Rect(0, 0, 10, 10), &parent, 7));
    const std::int32_t handle = original->GetHandle();
    Window copy;
    copy.CopyProperties(original.get());
    parent.ReplaceChild(7, &copy);
    EXPECT_EQ(original->GetParent(), nullptr);
    EXPECT_EQ(copy.GetParent(), &parent);
    // The original still carries the handle; closing or destroying it must not take the
    // copy's registration away.
    original->Close();
    EXPECT_EQ(original->GetHandle(), 0);
    original.reset();
    EXPECT_EQ(WindowManager::Instance().FindWindow(handle), &copy);
    // The handle is still in use by the copy, so it must not turn up among the free ones.
    EXPECT_TRUE(WindowManager::Instance().GetFreeHandles().empty());
}

TEST_F(WindowTreeTest, ClosingAParentClosesItsChildrenFirstAndDeletesAutoDeleteWindows) {
    // Each LoggingWindow appends to this one vector, so the entries show the order across windows.
    // It is declared first and so outlives them.
    std::vector<std::string> log;
    gui_test::LoggingWindow parent(log, "parent");
    ASSERT_TRUE(parent.Create(gui::StyleVisible, Rect(0, 0, 100, 100), nullptr, 1));
    // Auto-delete needs a window made with new. Closing the parent deletes it, which is why it is
    // not looked at afterwards.
    auto* first = new gui_test::LoggingWindow(log, "first");
    first->SetAutoDelete(true);
    ASSERT_TRUE(first->Create(kTreeChild, Rect(0, 0, 10, 10), &parent, 2));
    gui_test::LoggingWindow second(log, "second");
    ASSERT_TRUE(second.Create(kTreeChild, Rect(0, 0, 10, 10), &parent, 3));
    gui_test::LoggingWindow grandChild(log, "grand");
    ASSERT_TRUE(grandChild.Create(kTreeChild, Rect(0, 0, 5, 5), &second, 4));

    parent.Close();
    // The log shows each parent's entry ahead of its children's, and siblings in creation order,
    // with second's own child coming after second.
    const std::vector<std::string> expected = {"parent:close", "first:close", "second:close",
                                               "grand:close"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(parent.GetChildren().empty());
    // This window lives on the stack and survives the close, so its reset state can be read: no
    // parent, not visible, handle 0.
    EXPECT_EQ(second.GetParent(), nullptr);
    EXPECT_FALSE(second.IsVisible());
    EXPECT_EQ(second.GetHandle(), 0);
    EXPECT_TRUE(WindowManager::Instance().GetRegistry().empty());
    EXPECT_TRUE(WindowManager::Instance().GetTopLevel().empty());
}

TEST_F(WindowTreeTest, SetPosKeepsRectWithinEpsilonAndReordersOnlyWithOrderFlags) {
    Window window;
    ASSERT_TRUE(window.Create(gui::StyleVisible, Rect(10, 10, 60, 40), nullptr, 1));
    // Clears the dirty state left by creation, so that a dirty texture seen later comes from a
    // SetPos call.
    window.UpdateTexture();
    ASSERT_FALSE(window.IsTextureDirty());

    // PosKeepPosition makes the call ignore the 99, 99. The size is the current one, 60 - 10 = 50
    // by 40 - 10 = 30, so the texture need not be drawn again.
    window.SetPos(0, 99, 99, 50.000001f, 30, gui::PosKeepPosition);
    EXPECT_EQ(window.GetRect(), Rect(10, 10, 60, 40));
    EXPECT_FALSE(window.IsTextureDirty());

    // PosKeepSize ignores the two zeros for the size. The 50 by 30 window moves to (20, 30), which
    // puts its far corner at 20 + 50 = 70 and 30 + 30 = 60.
    window.SetPos(0, 20, 30, 0, 0, gui::PosKeepSize);
    EXPECT_EQ(window.GetRect(), Rect(20, 30, 70, 60));
    EXPECT_EQ(window.GetScreenRect(), Rect(20, 30, 70, 60));

    // A real change of size from the fixed corner: 20 + 10 = 30 and 30 + 10 = 40. It makes the
    // texture stale.
    window.SetPos(0, 0, 0, 10, 10, gui::PosKeepPosition);
    EXPECT_EQ(window.GetRect(), Rect(20, 30, 30, 40));
    EXPECT_TRUE(window.IsTextureDirty());

    Window other;
    ASSERT_TRUE(other.Create(gui::StyleVisible, Rect(0, 0, 1, 1), nullptr, 2));
    ASSERT_EQ(WindowManager::Instance().GetTopLevel().front(), &other);
    // Both keep flags leave the rect alone, and the added bit 1 makes this a call about order:
    // window passes other, which had been in front as the later one.
    window.SetPos(0, 0, 0, 0, 0, gui::PosKeepPosition | gui::PosKeepSize | 1);
    EXPECT_EQ(WindowManager::Instance().GetTopLevel().front(), &window);
}

TEST_F(WindowTreeTest, DetachMakesAChildTopLevel) {
    Window parent;
    ASSERT_TRUE(parent.Create(gui::StyleVisible, Rect(0, 0, 100, 100), nullptr, 1));
    Window child;
    ASSERT_TRUE(child.Create(kTreeChild, Rect(10, 10, 20, 20), &parent, 2));
    child.Detach();
    // Masking both bits and comparing with StyleDetached alone shows in one check that the new
    // style was set and the child style was cleared.
    EXPECT_EQ(child.GetStyle() & (gui::StyleChild | gui::StyleDetached), gui::StyleDetached);
    EXPECT_EQ(child.GetParent(), nullptr);
    EXPECT_TRUE(parent.GetChildren().empty());
    EXPECT_EQ(WindowManager::Instance().GetTopLevel().front(), &child);
    // The parent sits at the origin and sets no border, so the screen rect has the same numbers
    // before and after the detach.
    EXPECT_EQ(child.GetScreenRect(), Rect(10, 10, 20, 20));
}

TEST_F(WindowTreeTest, CreateRefusedByNormalizeFlagsOrOnCreate) {
    struct Refusing : Window {
        bool NormalizeFlags(std::uint32_t&) override { return false; }
    } refusing;
    EXPECT_FALSE(refusing.Create(gui::StyleVisible, Rect(0, 0, 1, 1), nullptr, 1));
    EXPECT_EQ(refusing.GetHandle(), 0);

    struct Failing : Window {
        bool OnCreate() override { return false; }
    } failing;
    // Create still returns true when OnCreate refuses, unlike a refusal by NormalizeFlags, which
    // gives false. A caller has to look at the handle, which is 0 in both cases, to know whether a
    // window exists.
    EXPECT_TRUE(failing.Create(gui::StyleVisible, Rect(0, 0, 1, 1), nullptr, 1));
    EXPECT_EQ(failing.GetHandle(), 0);
    // Checked after both attempts, so neither kind of refusal may leave an entry behind.
    EXPECT_TRUE(WindowManager::Instance().GetTopLevel().empty());
    EXPECT_TRUE(WindowManager::Instance().GetRegistry().empty());
}

TEST_F(WindowTreeTest, TopmostIsClearedForChildren) {
    Window parent;
    ASSERT_TRUE(parent.Create(gui::StyleVisible, Rect(0, 0, 1, 1), nullptr, 1));
    Window child;
    ASSERT_TRUE(child.Create(kTreeChild | gui::StyleTopmost, Rect(0, 0, 1, 1), &parent, 2));
    // Topmost concerns the order of top-level windows, so Create drops the bit from a child
    // instead of failing.
    EXPECT_FALSE(child.HasStyle(gui::StyleTopmost));
}

} // namespace
