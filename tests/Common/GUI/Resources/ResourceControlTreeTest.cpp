// A window tree made from a dialog file: every control kind created under a parent that
// records notifications, with the parts of the bigger controls and synthetic clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Common/GUI/Button.h"
#include "Common/GUI/CheckControl.h"
#include "Common/GUI/ColorSelector.h"
#include "Common/GUI/ComboBox.h"
#include "Common/GUI/ListBox.h"
#include "Common/GUI/MultiButton.h"
#include "Common/GUI/Resources/ButtonResources.h"
#include "Common/GUI/Resources/ListResources.h"
#include "Common/GUI/Resources/ProgressBarResource.h"
#include "Common/GUI/Resources/ResourceTestSupport.h"
#include "Common/GUI/Resources/ScrollResources.h"
#include "Common/GUI/Resources/SelectorResources.h"
#include "Common/GUI/ScrollBar.h"
#include "Common/GUI/ScrollList.h"
#include "Common/GUI/SelectorList.h"
#include "Common/GUI/Slider.h"
#include "Common/GUI/Support/ControlFixture.h"
#include "Common/GUI/TextSelector.h"

namespace {

using gui::Rect;

// Builds a dialog with twelve controls, sends it through an XML file and creates a live control
// from each resource that was read back. The fixture does this anew for every test and keeps the
// results in made_, in dialog order, so a test finds a control by its index. Control ids run one
// ahead of the indexes: the list box has id 3 and index 2. Adding or moving a control in the
// dialog therefore shifts the indexes, ids and child count the tests expect. The tests then check
// the parts of the bigger controls and what reaches the parent on clicks.
constexpr std::uint32_t kShownChild = gui::StyleVisible | gui::StyleChild;

// Sets what the controls have in common. The texture's file name must match the one given to the
// fixture's texture folder, "controls.dds".
template <class T>
std::unique_ptr<T> At(Rect rect, std::uint32_t id) {
    auto resource = std::make_unique<T>();
    resource->Style = kShownChild;
    resource->Rectangle = rect;
    resource->ControlId = id;
    resource->Texture = L"GUI/controls.dds";
    return resource;
}

// Written to an XML file and read back: the tree is made from what the file holds.
std::unique_ptr<gui::DialogResource> EveryControlDialog() {
    gui::DialogResource dialog;
    auto button = At<gui::ButtonResource>(Rect(10, 10, 60, 30), 1);
    button->Caption = L"OK";
    dialog.Controls.push_back(std::move(button));

    auto check = At<gui::CheckControlResource>(Rect(10, 40, 30, 60), 2);
    // This id is expected back on the mixed state, while 11 and 12 belong to the two ordinary
    // states.
    check->ToolTipId = 77;
    check->Items.push_back({Rect(0, 0, 60, 20), 11});
    check->Items.push_back({Rect(0, 20, 60, 40), 12});
    check->CoordsMixed = Rect(0, 40, 60, 60);
    dialog.Controls.push_back(std::move(check));

    auto list = At<gui::ListBoxResource>(Rect(100, 10, 300, 110), 3);
    list->ItemInterval = 7;
    // The two scroll bars get different ids, 31 and 32, so the test can tell whether they were
    // swapped.
    list->Scroll.ControlId = 31;
    list->Scroll.Style = kShownChild;
    list->Scroll.TextCoordsButton = Rect(32, 0, 48, 16);
    list->ScrollH.ControlId = 32;
    dialog.Controls.push_back(std::move(list));

    auto combo = At<gui::ComboBoxResource>(Rect(10, 150, 210, 174), 4);
    // Deliberately different from a list box's default interval: the test expects the combo box
    // not to take this value over.
    combo->ListBox.ItemInterval = 9;
    combo->ListBox.Rectangle = Rect(0, 0, 200, 100);
    // Only the button's 16 by 16 size matters to the expected placement; its left and top are
    // worked out from the combo box's 200 by 24 rectangle.
    combo->Button.Rectangle = Rect(0, 0, 16, 16);
    combo->Button.Style = kShownChild;
    combo->Button.Caption = L"v";
    dialog.Controls.push_back(std::move(combo));

    auto multi = At<gui::MultiButtonResource>(Rect(10, 200, 30, 220), 5);
    // Each entry gets a value, a texture strip 20 high and a tooltip. For i = 2 that is value 20,
    // Rect(0, 40, 100, 60) and tooltip 102.
    for (std::int32_t i = 0; i < 3; ++i)
        multi->Items.push_back({i * 10, Rect(0, 20.0f * i, 100, 20.0f * (i + 1)), 100 + i});
    dialog.Controls.push_back(std::move(multi));

    dialog.Controls.push_back(At<gui::SliderResource>(Rect(10, 230, 110, 250), 6));
    dialog.Controls.push_back(At<gui::ScrollBarResource>(Rect(380, 0, 396, 200), 7));
    dialog.Controls.push_back(At<gui::ScrollListResource>(Rect(10, 260, 110, 300), 8));
    dialog.Controls.push_back(At<gui::EditBoxResource>(Rect(10, 310, 110, 330), 9));

    auto texts = At<gui::TextSelectorResource>(Rect(200, 200, 260, 220), 10);
    for (const wchar_t* text : {L"A", L"B", L"C"})
        texts->Items.push_back({text});
    texts->TextColor = 0xFF00FF00u;
    texts->SelectorList.MaxHeight = 90;
    texts->SelectorList.UpButton.ControlId = 21;
    dialog.Controls.push_back(std::move(texts));

    auto colors = At<gui::ColorSelectorResource>(Rect(200, 230, 260, 250), 11);
    colors->Items.push_back({0xFF112233u});
    dialog.Controls.push_back(std::move(colors));

    auto bar = At<gui::ProgressBarResource>(Rect(10, 340, 110, 350), 12);
    // A type for which CreateControl is expected to return null, so the tree also covers a
    // resource that makes no window.
    bar->ProgressType = 3;
    dialog.Controls.push_back(std::move(bar));

    // The dialog built above dies on return; the caller gets a separate one, holding only what
    // survived the file.
    const std::string file = gui_test::SaveDialogFile(gui_test::Form::Xml, dialog);
    return gui_test::LoadDialogFile(gui_test::Form::Xml, file);
}

class ResourceControlTree : public gui_test::ControlTest {
protected:
    // The texture folder is a member, so it already exists when the controls are created here. The
    // base class is set up first and, in TearDown, taken down last.
    void SetUp() override {
        ControlTest::SetUp();
        dialog_ = EveryControlDialog();
        for (const auto& control : dialog_->Controls)
            made_.push_back(control->CreateControl(&parent_));
    }
    void TearDown() override {
        // Selectors do not delete themselves when closed.
        for (gui::Window* window : made_) {
            // The null check covers the progress bar's empty entry. This loop has to run before
            // parent_.Close(), because it reads every window in made_, and those that delete
            // themselves may be gone after the parent closes.
            if (window != nullptr && !window->GetAutoDelete()) {
                window->Close();
                delete window;
            }
        }
        parent_.Close();
        ControlTest::TearDown();
    }
    template <class T>
    T& Made(std::size_t index) {
        // A bad index throws from at(), and both a wrong class and a null entry end in the throw
        // below, so a test fails with a message instead of following a null pointer.
        auto* control = dynamic_cast<T*>(made_.at(index));
        if (control == nullptr) throw std::runtime_error("not a control of that class");
        return *control;
    }

    gui_test::GuiTextureFolder textures_{"controls.dds"};
    std::unique_ptr<gui::DialogResource> dialog_;
    // Not owning pointers, one per dialog control and in the same order. A control that was not
    // made keeps its place as null, so later indexes do not shift.
    std::vector<gui::Window*> made_;
};

TEST_F(ResourceControlTree, EveryKindIsMadeWithItsRectangleAndId) {
    EXPECT_EQ(Rect(10, 10, 60, 30), Made<gui::Button>(0).GetRect());
    EXPECT_EQ(L"OK", Made<gui::Button>(0).GetCaption());
    EXPECT_EQ(3, Made<gui::ListBox>(2).GetId());
    // The result is not needed: Made throws if the class is wrong, so the call itself is the
    // check.
    Made<gui::Slider>(5);
    Made<gui::ScrollBar>(6);
    Made<gui::ScrollList>(7);
    Made<gui::EditBox>(8);
    // Read straight from made_, since Made would throw on the null entry.
    EXPECT_EQ(nullptr, made_.at(11)) << "progress type 3 makes nothing";
    // Twelve resources less the progress bar give 11. Parts such as the list box's scroll bars do
    // not count as children of this parent.
    EXPECT_EQ(11u, parent_.GetChildren().size()) << "the selectors are children too";
}

TEST_F(ResourceControlTree, ListBoxPartsAndItemInterval) {
    auto& list = Made<gui::ListBox>(2);
    EXPECT_EQ(7, list.GetItemInterval());
    EXPECT_EQ(31, list.GetVScroll().GetId());
    EXPECT_EQ(32, list.GetHScroll().GetId());
    EXPECT_FALSE(list.GetVScroll().GetAutoDelete()) << "a part of the list box";
    EXPECT_EQ(Rect(32, 0, 48, 16), list.GetVScroll().GetButtonsPixels());
}

TEST_F(ResourceControlTree, ComboBoxPlacesItsListBelowAndItsButtonAtTheRightEnd) {
    auto& combo = Made<gui::ComboBox>(3);
    EXPECT_EQ(6, combo.GetList().GetId());
    EXPECT_EQ(4, combo.GetButton().GetId());
    EXPECT_EQ(L"v", combo.GetButton().GetCaption());
    // A default-made list box supplies the expected interval, so the test holds no copy of that
    // number.
    const gui::ListBox fresh;
    EXPECT_EQ(fresh.GetItemInterval(), combo.GetList().GetItemInterval())
        << "the list keeps its own interval, not the resource's 9";
    // Positions are relative to the combo box, which is 200 wide and 24 high. The button's left is
    // 200 - 16 = 184, its top (24 - 16) / 2 = 4, and the list starts at the lower edge, 24.
    EXPECT_FLOAT_EQ(184, combo.GetButton().GetRect().Left);
    EXPECT_FLOAT_EQ(4, combo.GetButton().GetRect().Top);
    EXPECT_FLOAT_EQ(0, combo.GetList().GetRect().Left);
    EXPECT_FLOAT_EQ(24, combo.GetList().GetRect().Top);
}

TEST_F(ResourceControlTree, CheckControlMultiButtonAndSelectors) {
    const auto& check = Made<gui::CheckControl>(1);
    // ASSERT rather than EXPECT, as the next line indexes the items and must not run if there are
    // fewer.
    ASSERT_EQ(2u, check.GetItems().size());
    EXPECT_EQ(12, check.GetItems()[1].ToolTipId);
    EXPECT_EQ(77, check.GetMixed().ToolTipId) << "the control's own tooltip";

    const auto& multi = Made<gui::MultiButton>(4);
    ASSERT_EQ(3u, multi.GetEntries().size());
    EXPECT_EQ(20, multi.GetEntries()[2].Value);
    EXPECT_EQ(102, multi.GetEntries()[2].ToolTipId);
    ASSERT_EQ(3u, multi.GetImages().size());
    EXPECT_NE(multi.GetImages()[0].GetTexture(), multi.GetImages()[1].GetTexture())
        << "one texture object per state";
    // The texture objects differ, yet the data behind them carries the same name, as all states
    // come from one file.
    EXPECT_EQ(multi.GetImages()[0].GetTexture()->GetData()->GetName(),
              multi.GetImages()[2].GetTexture()->GetData()->GetName());

    auto& texts = Made<gui::TextSelector>(9);
    // The extra parentheses keep the commas in the braces from being taken as separators of macro
    // arguments.
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"B", L"C"}), texts.GetTexts());
    EXPECT_EQ(0xFF00FF00u, texts.GetTextColor());
    EXPECT_FALSE(texts.GetAutoDelete());
    EXPECT_EQ(&texts, texts.GetList().GetOwner());
    EXPECT_EQ(nullptr, texts.GetList().GetParent()) << "the list is a top-level window";
    EXPECT_FLOAT_EQ(90, texts.GetList().GetMaxHeight());
    EXPECT_EQ(21, texts.GetList().GetUpButton().GetId());
    EXPECT_EQ((std::vector<std::uint32_t>{0xFF112233u}), Made<gui::ColorSelector>(10).GetColors());
}

TEST_F(ResourceControlTree, ClicksOnTheButtonCheckControlAndListBoxNotifyTheParent) {
    // Each press and release falls inside one control's rectangle: (20, 20) in the button, (15,
    // 45) in the check control and (110, 15) near the top of the list box.
    driver_.LeftDown(math::vec2(20, 20));
    driver_.LeftUp(math::vec2(20, 20));
    driver_.LeftDown(math::vec2(15, 45));
    driver_.LeftUp(math::vec2(15, 45));
    // Added before the click so the list box has a first item near its top edge to be hit.
    Made<gui::ListBox>(2).AddItem(L"first", -1);
    driver_.LeftDown(math::vec2(110, 15));
    driver_.LeftUp(math::vec2(110, 15));
    std::vector<std::int32_t> ids;
    for (const auto& notice : parent_.Notices)
        ids.push_back(notice.Id);
    // Each check asks only that the id turns up somewhere, so the order of the notices and any
    // repeats do not matter.
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), 1)) << "the button";
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), 2)) << "the check control";
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), 3)) << "the list box";
}

} // namespace
