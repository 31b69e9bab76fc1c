// What GUI resources tell a property editor: every class's tree, the style and text-shown
// descriptors, item lists and the cached description.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Engine/FontTestSupport.h"
#include "Common/GUI/Resources/ButtonResources.h"
#include "Common/GUI/Resources/ListResources.h"
#include "Common/GUI/Resources/PictureResources.h"
#include "Common/GUI/Resources/ProgressBarResource.h"
#include "Common/GUI/Resources/ResourceFieldDescriptors.h"
#include "Common/GUI/Resources/ResourceTestSupport.h"
#include "Common/GUI/Resources/ScrollResources.h"
#include "Common/GUI/Resources/SelectorResources.h"
#include "Common/GUI/Resources/WindowResources.h"
#include "Common/GameComponents/FieldDescriptors/ArrayFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/ItemDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/StringEnumFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"

namespace {

using common::FieldDescriptor;
using common::StructFieldDescriptor;
using gui::Rect;

// One child of a description, reduced to what the tests compare. The two operators let the test
// library compare whole lists of rows and print them readably when they differ.
struct Row {
    std::wstring name;
    int kind;
    bool operator==(const Row& o) const { return name == o.name && kind == o.kind; }
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    // Each wide character is cut down to one char, which keeps plain ASCII names intact; other
    // characters would print wrongly.
    return out << std::string(row.name.begin(), row.name.end()) << " (" << row.kind << ")";
}

// Lists the direct children in tree order, so comparing two results checks the order as well as
// names and kinds. The cast to a reference throws std::bad_cast when the descriptor is not a
// structure.
std::vector<Row> RowsOf(const FieldDescriptor& tree) {
    std::vector<Row> rows;
    for (const auto& child : dynamic_cast<const StructFieldDescriptor&>(tree).GetFields())
        rows.push_back({child->GetName(), child->GetKind()});
    return rows;
}

// Looks among the direct children only and returns the first match; deeper rows are reached by
// nesting calls. It throws instead of returning null, so nested calls need no checks between them.
// The reference points into the tree and is valid only as long as the tree is.
const FieldDescriptor& Child(const FieldDescriptor& tree, const std::wstring& name) {
    for (const auto& child : dynamic_cast<const StructFieldDescriptor&>(tree).GetFields())
        if (child->GetName() == name) return *child;
    throw std::runtime_error("no such row");
}

constexpr int kStruct = FieldDescriptor::Structure, kEnum = FieldDescriptor::Enumeration,
              kInt = FieldDescriptor::Integer, kText = FieldDescriptor::Text,
              kArray = FieldDescriptor::Array, kRect = FieldDescriptor::GuiRect,
              kColor = FieldDescriptor::GuiColor;

// These rows are the innermost level: other classes reach them through a nested first row and do
// not list them again.
const std::vector<Row> kBaseRows = {{L"TextureName", FieldDescriptor::File},
                                    {L"Size", kRect},
                                    {L"ClientOffset", FieldDescriptor::GuiRectFull},
                                    {L"Visible", kEnum},
                                    {L"Transparent", kEnum},
                                    {L"WindowResizeStyle", kEnum},
                                    {L"FullMouseTransparent", kEnum},
                                    {L"AlphaMask", kEnum},
                                    {L"Font", kEnum},
                                    {L"UserData", FieldDescriptor::GuiMultiString}};
// The first row holds the whole base tree, and only the rows after it belong to the control.
// Pictures, scroll lists and the parts of a composite picture add nothing and show exactly these
// rows.
const std::vector<Row> kControlRows = {
    {L"BaseResource", kStruct}, {L"ToolTip", FieldDescriptor::GuiToolTip}, {L"Disabled", kEnum}};
// Window, icon and icon list share these rows. A dialog nests them too, but there the first row
// bears the name "GUIResource".
const std::vector<Row> kWindowRows = {{L"BaseResource", kStruct}, {L"TopMost", kEnum},
                                      {L"TabStop", kEnum},        {L"Caption", kEnum},
                                      {L"Modal", kEnum},          {L"NoParentNotify", kEnum},
                                      {L"WindowStyle", kEnum}};

struct ClassCase {
    const char* name;
    // A factory and not a finished object, so the shared table holds no resources and each use
    // starts from a fresh one.
    std::function<std::unique_ptr<gui::GUIBaseResource>()> make;
    // The tree's name when described as "BaseResource".
    std::wstring treeName;
    std::vector<Row> rows;
};

// The lambda makes a T, but the function returns a pointer to the common base, which lets all
// classes stand in one table.
template <class T>
std::function<std::unique_ptr<gui::GUIBaseResource>()> Maker() {
    return [] { return std::make_unique<T>(); };
}

// Each case gives the expected tree for one class, described under the name "BaseResource". A
// class with a title of its own replaces that name, as "Label Control" does; the others keep it.
// Row order counts, and the first row is the part inherited from the class below, except in the
// base class, which has none. A new resource class needs its own entry here to be covered.
const std::vector<ClassCase>& ClassCases() {
    // The table is built on the first call and lives until the program ends, so the returned
    // reference can be kept.
    static const std::vector<ClassCase> cases = {
        {"base", Maker<gui::GUIBaseResource>(), L"BaseResource", kBaseRows},
        {"window", Maker<gui::GUIResource>(), L"BaseResource", kWindowRows},
        {"icon", Maker<gui::IconResource>(), L"BaseResource", kWindowRows},
        {"icon list", Maker<gui::IconListResource>(), L"BaseResource", kWindowRows},
        {"dialog",
         Maker<gui::DialogResource>(),
         L"BaseResource",
         {{L"GUIResource", kStruct}, {L"Style", kEnum}, {L"NoBackground", kEnum}}},
        {"control", Maker<gui::ControlResource>(), L"BaseResource", kControlRows},
        {"picture", Maker<gui::PictureResource>(), L"BaseResource", kControlRows},
        {"scroll list", Maker<gui::ScrollListResource>(), L"BaseResource", kControlRows},
        {"label",
         Maker<gui::LabelResource>(),
         L"Label Control",
         {{L"Control", kStruct},
          {L"Caption", kText},
          {L"Color", kColor},
          {L"Background", kEnum},
          {L"WrapText", kEnum},
          {L"AutoHideScroll", kEnum},
          {L"Align Horizontal", kEnum},
          {L"Align Vertical", kEnum}}},
        {"button",
         Maker<gui::ButtonResource>(),
         L"Button Control",
         {{L"Control", kStruct},
          {L"Caption", kText},
          {L"Align Horizontal", kEnum},
          {L"Align Vertical", kEnum}}},
        {"slider",
         Maker<gui::SliderResource>(),
         L"Slider Control",
         {{L"Control", kStruct}, {L"Line", kRect}, {L"Thumb", kRect}, {L"Horizontal", kEnum}}},
        {"scroll bar",
         Maker<gui::ScrollBarResource>(),
         L"ScrollBar Control",
         {{L"Control", kStruct},
          {L"Button", kRect},
          {L"Thumb", kRect},
          {L"Track", kRect},
          {L"Horizontal", kEnum}}},
        {"list box",
         Maker<gui::ListBoxResource>(),
         L"ListBox Control",
         {{L"Control", kStruct},
          {L"Coords", kRect},
          {L"Multiselect", kEnum},
          {L"Sort", kEnum},
          {L"Horizontal", kEnum},
          {L"ComboBoxStyle", kEnum},
          {L"AutoHideScrolls", kEnum},
          {L"WrapItemText", kEnum},
          {L"VariableHeight", kEnum},
          {L"NoHScroll", kEnum},
          {L"NoVScroll", kEnum},
          {L"MaxSize", FieldDescriptor::GuiSize},
          {L"ItemInterval", kInt},
          {L"Scroll Vertical", kStruct},
          {L"Scroll Horizontal", kStruct},
          {L"TextColor", kColor},
          {L"SelectionColor", kColor},
          {L"FocusColor", kColor},
          {L"SelectTextColor", kColor}}},
        {"edit box",
         Maker<gui::EditBoxResource>(),
         L"EditBox Control",
         {{L"Control", kStruct},
          {L"Align Horizontal", kEnum},
          {L"Align Vertical", kEnum},
          {L"SelTextColor", kColor},
          {L"TextColor", kColor},
          {L"SelBkColor", kColor},
          {L"ReadOnly", kEnum},
          {L"BlinkCaret", kEnum}}},
        {"combo box",
         Maker<gui::ComboBoxResource>(),
         L"ComBox Control",
         {{L"EditBox Control", kStruct},
          {L"ComboListBox", kStruct},
          {L"ComboButton", kStruct},
          {L"ComboBoxStyle", kEnum}}},
        {"progress bar",
         Maker<gui::ProgressBarResource>(),
         L"ProgressBar Control",
         {{L"Control", kStruct},
          {L"Offset x", kInt},
          {L"Offset y", kInt},
          {L"Coords", kRect},
          {L"Bar Coords", kRect},
          {L"Progress Type", kEnum}}},
        {"composite picture",
         Maker<gui::CompositePictureResource>(),
         L"CompositePicture",
         {{L"Control", kStruct}, {L"ItemArray", kArray}}},
        {"selector list",
         Maker<gui::SelectorListResource>(),
         L"SelectorList Control",
         {{L"Control", kStruct},
          {L"MaxHeight", kInt},
          {L"HasButtons", kEnum},
          {L"VariableHeight", kEnum},
          {L"Up Button", kStruct},
          {L"Down Button", kStruct}}},
        {"selector base",
         Maker<gui::SelectorBaseResource>(),
         L"SelectorBase Control",
         {{L"Control", kStruct}, {L"ItemInterval", kInt}, {L"Selector List", kStruct}}},
        {"multi button",
         Maker<gui::MultiButtonResource>(),
         L"MultiButton Control",
         {{L"Control", kStruct}, {L"ItemArray", kArray}}},
        {"check control",
         Maker<gui::CheckControlResource>(),
         L"Check Control",
         {{L"Control", kStruct}, {L"Coords", kRect}, {L"ItemArray", kArray}}},
        {"colour selector",
         Maker<gui::ColorSelectorResource>(),
         L"ColorSelector Control",
         {{L"SelectorBase Control", kStruct}, {L"ItemArray", kArray}}},
        {"text selector",
         Maker<gui::TextSelectorResource>(),
         L"TextSelector Control",
         {{L"SelectorBase Control", kStruct},
          {L"ItemArray", kArray},
          {L"TextColor", FieldDescriptor::GuiColorWord}}},
    };
    return cases;
}

// Descriptions list the fonts folder; every test has one.
class GuiResourceDescriptions : public ::testing::Test {
protected:
    // As a member, the folder exists before the test body builds a description and until after the
    // body's own resources are gone.
    engine_test::FontFolder fonts_;
};

TEST_F(GuiResourceDescriptions, EveryClassDescribesItsRowsInOrder) {
    for (const ClassCase& c : ClassCases()) {
        SCOPED_TRACE(c.name);
        // Declared before the tree and so destroyed after it, because the tree holds a pointer to
        // the resource.
        auto resource = c.make();
        const auto tree = resource->Describe(L"BaseResource");
        // Describe is called through the base pointer, so the name and rows checked here are those
        // of the class that was actually made.
        EXPECT_EQ(c.treeName, tree->GetName());
        EXPECT_EQ(FieldDescriptor::Structure, tree->GetKind());
        EXPECT_EQ(resource.get(), tree->GetData());
        EXPECT_EQ(c.rows, RowsOf(*tree));
        // The pointers are compared, not the contents: the second call has to return the same
        // object as the first.
        EXPECT_EQ(resource->GetDescriptor(), resource->GetDescriptor()) << "built once";
    }
}

TEST_F(GuiResourceDescriptions, NestedPartsAreDescribedAsTheirOwnClass) {
    gui::ComboBoxResource combo;
    const auto tree = combo.Describe(L"Combo");
    EXPECT_EQ(L"Combo", tree->GetName()) << "a given name other than BaseResource is kept";
    const FieldDescriptor& edit = Child(*tree, L"EditBox Control");
    // The combo box has four rows of its own and the edit box eight, so the count tells the two
    // apart. The base part must be described as an edit box even though the object is a combo box;
    // going by the object's real class would lead back to the combo's rows.
    EXPECT_EQ(8u, RowsOf(edit).size()) << "the edit-box part, not the combo's own rows";
    const FieldDescriptor& control = Child(edit, L"Control");
    EXPECT_EQ(kControlRows, RowsOf(control));
    EXPECT_EQ(kBaseRows, RowsOf(Child(control, L"BaseResource")));
    // The base part is the combo object itself, so three levels down the data pointer is still the
    // combo's address. The list box and the button are members, and their trees point at those
    // members.
    EXPECT_EQ(&combo, Child(control, L"BaseResource").GetData());
    const FieldDescriptor& list = Child(*tree, L"ComboListBox");
    EXPECT_EQ(&combo.ListBox, list.GetData());
    EXPECT_EQ(&combo.ListBox.Scroll, Child(list, L"Scroll Vertical").GetData());
    EXPECT_EQ(&combo.Button, Child(*tree, L"ComboButton").GetData());

    gui::DialogResource dialog;
    const auto dialogTree = dialog.Describe(L"Dialog");
    const FieldDescriptor& window = Child(*dialogTree, L"GUIResource");
    // Only the count is compared, because the first row is named differently here: kWindowRows has
    // "BaseResource", while the window part of a dialog has "GUIResource". The other six names are
    // the same.
    EXPECT_EQ(kWindowRows.size(), RowsOf(window).size());
    EXPECT_EQ(L"GUIResource", Child(window, L"GUIResource").GetName())
        << "the window resource names its base part as itself";
}

TEST_F(GuiResourceDescriptions, GetTypeAndImageSize) {
    struct Case {
        // The case owns its resource through the base pointer, so the calls in the loop below
        // reach the overrides of each class.
        std::unique_ptr<gui::GUIBaseResource> resource;
        std::int32_t type;
        float width;
    };
    // A plain array can be filled with move-only unique_ptr members directly; a std::vector would
    // have to copy them out of its initializer list. Icon and icon list report the same type as
    // the plain window, 9, so the type number alone does not identify the class.
    Case cases[] = {
        {std::make_unique<gui::GUIBaseResource>(), 0, 100},
        {std::make_unique<gui::GUIResource>(), 9, 100},
        {std::make_unique<gui::IconResource>(), 9, 20},
        {std::make_unique<gui::IconListResource>(), 9, 100},
        {std::make_unique<gui::DialogResource>(), 3, 100},
        {std::make_unique<gui::ControlResource>(), 8, 100},
        {std::make_unique<gui::PictureResource>(), 5, 100},
        {std::make_unique<gui::CompositePictureResource>(), 6, 100},
        {std::make_unique<gui::LabelResource>(), 7, 100},
        {std::make_unique<gui::ButtonResource>(), 10, 20},
        {std::make_unique<gui::SliderResource>(), 12, 100},
        {std::make_unique<gui::ScrollListResource>(), 14, 100},
        {std::make_unique<gui::ScrollBarResource>(), 15, 100},
        {std::make_unique<gui::ListBoxResource>(), 16, 100},
        {std::make_unique<gui::EditBoxResource>(), 17, 100},
        {std::make_unique<gui::ComboBoxResource>(), 18, 100},
        {std::make_unique<gui::ProgressBarResource>(), 19, 100},
        {std::make_unique<gui::MultiButtonResource>(), 20, 100},
        {std::make_unique<gui::CheckControlResource>(), 21, 100},
        {std::make_unique<gui::SelectorListResource>(), 22, 100},
        {std::make_unique<gui::SelectorBaseResource>(), 23, 100},
        {std::make_unique<gui::ColorSelectorResource>(), 24, 100},
        {std::make_unique<gui::TextSelectorResource>(), 25, 100},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The rectangle is deliberately not square. Most classes report it whole, 100 x 20, while
        // the icon and the button report a width of 20 and so a square image; with equal sides
        // this difference would not show.
        c.resource->TexCoords = Rect(0, 0, 100, 20);
        EXPECT_EQ(c.type, c.resource->GetType());
        EXPECT_EQ(0, c.resource->Reserved3());
        EXPECT_FLOAT_EQ(c.width, c.resource->GetImageSize().CX);
        EXPECT_FLOAT_EQ(20, c.resource->GetImageSize().CY);
    }
}

TEST_F(GuiResourceDescriptions, TheDescriptionIsCachedAndACopyBuildsItsOwn) {
    gui::LabelResource label;
    // Nothing is built on construction; the first GetDescriptor call does it.
    EXPECT_FALSE(label.HasCachedDescriptor());
    FieldDescriptor* first = label.GetDescriptor();
    EXPECT_EQ(L"Label Control", first->GetName());
    // Changed after the description was built, to show that the tree points at the field and does
    // not hold a copy of the text.
    label.Caption = L"later";
    // Row 0 of a label is its "Control" part, so index 1 is the caption. The cast gives null for
    // any other kind of descriptor, which the next line catches.
    auto* caption = dynamic_cast<common::TextFieldDescriptor*>(
        dynamic_cast<const StructFieldDescriptor*>(first)->GetFields().at(1).get());
    ASSERT_NE(nullptr, caption);
    EXPECT_EQ(L"later", *caption->GetValue()) << "the description shows the field itself";

    // The cached tree points into the original label. If a copy took it over, edits made through
    // the copy's tree would change the original, so a copy takes the values but starts without a
    // tree.
    gui::LabelResource copy(label);
    EXPECT_FALSE(copy.HasCachedDescriptor());
    EXPECT_EQ(L"later", copy.Caption);
    FieldDescriptor* own = copy.GetDescriptor();
    EXPECT_NE(first, own);
    EXPECT_EQ(&copy, own->GetData());

    gui::LabelResource assigned;
    // The tree is built before the assignment on purpose. Assigning changes the values but not the
    // addresses of the fields, so the existing tree stays correct and pointers to it remain valid.
    FieldDescriptor* kept = assigned.GetDescriptor();
    assigned = label;
    EXPECT_EQ(kept, assigned.GetDescriptor()) << "an assigned resource keeps its own";
    EXPECT_EQ(L"later", assigned.Caption);
}

TEST_F(GuiResourceDescriptions, StyleFlagsAndBitFields) {
    // Bit 0x2 belongs to no descriptor here; it is set in advance to show that writing one flag
    // leaves its neighbours alone.
    std::uint32_t word = 0x2;
    gui::StyleFieldDescriptor visible(&word, L"Visible", 0x10);
    EXPECT_EQ(0, *visible.GetValue());
    const int one = 1, zero = 0;
    visible.SetValue(&one);
    // Setting ORs the flag in: 0x2 | 0x10 = 0x12.
    EXPECT_EQ(0x12u, word);
    EXPECT_EQ(1, *visible.GetValue());
    word = 0x1012;
    visible.SetValue(&zero);
    // Clearing removes just the flag's bit: 0x1012 without 0x10 is 0x1002.
    EXPECT_EQ(0x1002u, word);
    // The word is 0x1002, which contains 0x1000 but not 0x1, so a flag of two bits is only half
    // set and reads as 0.
    gui::StyleFieldDescriptor both(&word, L"Both", 0x1001);
    EXPECT_EQ(0, *both.GetValue()) << "every bit must be set";
    EXPECT_EQ(2, both.GetItemsEnd() - both.GetItemsBegin());

    word = 0x1810;
    gui::StyleEnumFieldDescriptor resize(&word, L"WindowResizeStyle",
                                         gui::StyleTables::WindowResize());
    // The mask is made of all item values together: 0x800 | 0x1000 | 0x2000 | 0x4000 = 0x7800.
    EXPECT_EQ(0x7800u, resize.GetMask());
    // Reading applies the mask only, 0x1810 & 0x7800 = 0x1800. Two items are set at once here, and
    // the value is neither rejected nor rounded to one of them.
    EXPECT_EQ(0x1800, *resize.GetValue()) << "no item's value, shown all the same";
    const int horizontal = 0x2000;
    resize.SetValue(&horizontal);
    // Writing clears the whole mask before it sets the new value: 0x1810 becomes 0x10, then
    // 0x2010. With OR alone the old resize bits would stay.
    EXPECT_EQ(0x2010u, word);

    word = 0x30000 | 0x10;
    gui::StyleEnumFieldDescriptor align(&word, L"Align Horizontal",
                                        gui::StyleTables::HorizontalAlignment());
    EXPECT_EQ(0x30000, *align.GetValue());
    // Center has the value 0, so choosing it leaves just the bits outside the mask 0x10000 |
    // 0x20000 = 0x30000.
    align.SetValue(&zero);
    EXPECT_EQ(0x10u, word) << "Center clears both bits";
}

TEST_F(GuiResourceDescriptions, TheStyleTables) {
    using Items = common::EnumFieldDescriptor::Items;
    // Joins the items in table order as text=value, so one string comparison covers texts, values
    // and order. The values appear in decimal: 2048 is 0x800 and 65536 is 0x10000.
    auto text = [](const Items& items) {
        std::wstring all;
        for (const auto& item : items)
            all += item.text + L"=" + std::to_wstring(item.value) + L";";
        return all;
    };
    EXPECT_EQ(L"NoResize=2048;VerticalResize=4096;HorizontalResize=8192;FullResize=16384;",
              text(gui::StyleTables::WindowResize()));
    EXPECT_EQ(L"Default=0;From Childs=2;From Texture=4;", text(gui::StyleTables::AlphaMask()));
    EXPECT_EQ(L"Child=1;Overlapped=2;Popup=4;", text(gui::StyleTables::WindowStyle()));
    // Dialog placement uses the same two bits as horizontal alignment under other names. Here both
    // bits together, 65536 + 131072 = 196608, form an item of their own, which the alignment table
    // does not have.
    EXPECT_EQ(L"Client=0;Center=65536;CenterMouse=131072;AbsAlign=196608;",
              text(gui::StyleTables::DialogPlacement()));
    EXPECT_EQ(L"Left=65536;Right=131072;Center=0;", text(gui::StyleTables::HorizontalAlignment()));
    EXPECT_EQ(L"Top=262144;Bottom=524288;Center=0;", text(gui::StyleTables::VerticalAlignment()));
    EXPECT_EQ(L"Texture=0;Color=1;Masked=2;", text(gui::StyleTables::ProgressType()));
    EXPECT_EQ(L"DropDown=4194304;DropDownList=8388608;", text(gui::StyleTables::ComboBoxStyle()));
}

TEST_F(GuiResourceDescriptions, TextShownValues) {
    Rect rect(10, 20, 110, 70);
    // The short form shows position and size, 110 - 10 = 100 and 70 - 20 = 50; the full form on
    // the next line shows the four edges as stored.
    EXPECT_EQ(L"10, 20, 100, 50", gui::GUIRectFieldDescriptor(&rect, L"r").GetText());
    EXPECT_EQ(L"10, 20, 110, 70", gui::GUIRectFullFieldDescriptor(&rect, L"r").GetText());
    Rect half(10.5f, 0, 20, 5);
    // A fraction is kept, 20 - 10.5 = 9.5, while whole numbers are written without a decimal
    // point.
    EXPECT_EQ(L"10.5, 0, 9.5, 5", gui::GUIRectFieldDescriptor(&half, L"r").GetDisplayText());
    // The lower three bytes are shown in decimal, 0x33 = 51, 0x66 = 102 and 0x99 = 153. The top
    // byte, 0x7F, is left out of the text.
    std::uint32_t word = 0x7F336699u;
    EXPECT_EQ(L"51, 102, 153", gui::GUIColorDWFieldDescriptor(&word, L"c").GetText());
    render::ColorValue color(1, 0.5f, 0, 1);
    EXPECT_EQ(L"1, 0.5, 0, 1", gui::GUIColorFieldDescriptor(&color, L"c").GetText());
    std::int32_t tip = -1;
    EXPECT_EQ(L"-1", gui::GUIToolTipFieldDescriptor(&tip, L"t").GetText());
    gui::Size size{40, 100};
    EXPECT_EQ(L"40, 100", gui::GUISizeFieldDescriptor(&size, L"s").GetText());
    std::wstring lines = L"one\ntwo";
    gui::GUIMultiStringFieldDescriptor multi(&lines, L"m");
    EXPECT_EQ(L"one\ntwo", multi.GetText());
    EXPECT_EQ(FieldDescriptor::GuiMultiString, multi.GetKind());
}

// Throws when the tree has no such row or the row is not an array, so callers use the result
// unchecked. The reference depends on the tree staying alive.
const common::ArrayFieldDescriptor& ItemArray(const FieldDescriptor& tree) {
    return dynamic_cast<const common::ArrayFieldDescriptor&>(Child(tree, L"ItemArray"));
}

TEST_F(GuiResourceDescriptions, ItemListsInsertAndEraseThroughSharedItemDescriptors) {
    gui::CheckControlResource check;
    const auto tree = check.Describe(L"BaseResource");
    const common::ArrayFieldDescriptor& array = ItemArray(*tree);
    EXPECT_EQ(L"Item", array.GetItemName());
    EXPECT_EQ(0, array.GetFlags());
    EXPECT_TRUE(array.GetFields().empty());
    // The list is passed in with the call and is not stored in the item descriptor, which is what
    // allows one descriptor to serve many resources. The name given here goes to the returned
    // description, not into the new item.
    const auto inserted = array.GetItemDescriptor()->InsertItem(&check.Items, 0, L"New state");
    ASSERT_EQ(1u, check.Items.size());
    // A new item starts with tooltip -1 and an empty rectangle; 0 would be a different value.
    EXPECT_EQ(-1, check.Items[0].ToolTip);
    EXPECT_EQ(Rect(), check.Items[0].Coords);
    EXPECT_EQ(L"New state", inserted->GetName());
    EXPECT_EQ((std::vector<Row>{{L"Rect", kRect}, {L"ToolTip", FieldDescriptor::GuiToolTip}}),
              RowsOf(*inserted));
    array.GetItemDescriptor()->EraseItem(&check.Items, 0);
    EXPECT_TRUE(check.Items.empty());

    // A second resource of the same class, filled before it is described, so its array starts with
    // two rows. These get the array's item name "Item", unlike an inserted item, whose name comes
    // from the caller.
    gui::CheckControlResource other;
    other.Items.resize(2);
    const auto otherTree = other.Describe(L"x");
    EXPECT_EQ(array.GetItemDescriptor(), ItemArray(*otherTree).GetItemDescriptor())
        << "one item descriptor per element type";
    EXPECT_EQ(2u, ItemArray(*otherTree).GetFields().size());
    EXPECT_EQ(L"Item", ItemArray(*otherTree).GetFields()[1]->GetName());

    gui::MultiButtonResource multi;
    const auto multiTree = multi.Describe(L"x");
    const auto command =
        ItemArray(*multiTree).GetItemDescriptor()->InsertItem(&multi.Items, 0, L"I");
    // The command starts at 0 while the tooltip starts at -1, so the two initial values are not
    // interchangeable.
    EXPECT_EQ(0, multi.Items.at(0).Id);
    EXPECT_EQ(-1, multi.Items.at(0).ToolTip);
    EXPECT_EQ(L"Command", RowsOf(*command).at(0).name);

    gui::CompositePictureResource composite;
    const auto compositeTree = composite.Describe(L"BaseResource");
    EXPECT_EQ(L"CompositePicture", compositeTree->GetName());
    const auto part =
        ItemArray(*compositeTree).GetItemDescriptor()->InsertItem(&composite.List, 0, L"Part");
    ASSERT_EQ(1u, composite.List.size());
    EXPECT_EQ(L"Default", composite.List[0].Font) << "a new part has the initial values";
    EXPECT_EQ(L"Part", part->GetName());
    // The parts of a composite picture are described with the same rows as a plain control.
    EXPECT_EQ(kControlRows, RowsOf(*part));

    gui::TextSelectorResource texts;
    texts.Items.push_back({L"A"});
    const auto textTree = texts.Describe(L"x");
    // Index 1 equals the current size, so this appends after "A"; an insert position may be one
    // past the last item.
    ItemArray(*textTree).GetItemDescriptor()->InsertItem(&texts.Items, 1, L"I");
    EXPECT_EQ(L"", texts.Items.at(1).Text);
    gui::ColorSelectorResource colors;
    const auto colorTree = colors.Describe(L"x");
    ItemArray(*colorTree).GetItemDescriptor()->InsertItem(&colors.Items, 0, L"I");
    EXPECT_EQ(0u, colors.Items.at(0).Value);
}

TEST_F(GuiResourceDescriptions, TheFontRowOffersTheFontsFolder) {
    // The files are written before the description is built, because the folder is listed at that
    // point. Their content is a single letter, so only the names can matter: the two .fnt files
    // are offered without their extension and the text file is left out.
    fonts_.WriteBytes("Arial.fnt", "x");
    fonts_.WriteBytes("Default.fnt", "x");
    fonts_.WriteBytes("readme.txt", "x");
    gui::LabelResource label;
    const FieldDescriptor* tree = label.GetDescriptor();
    EXPECT_EQ((std::vector<std::wstring>{L"Arial", L"Default"}), label.GetFontList());
    // The row lies three levels down, and Child returns const references, so the constness is cast
    // away to be able to set a value.
    auto& font = const_cast<common::StringEnumFieldDescriptor&>(
        dynamic_cast<const common::StringEnumFieldDescriptor&>(
            Child(Child(Child(*tree, L"Control"), L"BaseResource"), L"Font")));
    // The row works with a position in the font list while the resource stores the name: "Default"
    // is entry 1 of Arial, Default.
    EXPECT_EQ(1, *font.GetValue());
    const int arial = 0;
    font.SetValue(&arial);
    // Setting position 0 writes the name found there back into the resource.
    EXPECT_EQ(L"Arial", label.Font);
}

TEST_F(GuiResourceDescriptions, AnEditThroughTheTreeSurvivesSaveAndLoad) {
    gui::DialogResource dialog;
    dialog.Controls.push_back(std::make_unique<gui::LabelResource>());
    // The dialog owns the label through a pointer, so this refers to the very object that is saved
    // below, and edits reach the file without any step to apply them.
    auto& label = *dialog.Controls[0];
    FieldDescriptor* tree = label.GetDescriptor();
    const std::wstring caption = L"Edited";
    // Child returns const references because most tests only read, so each edit here casts the
    // constness away first.
    dynamic_cast<common::TextFieldDescriptor&>(
        const_cast<FieldDescriptor&>(Child(*tree, L"Caption")))
        .SetValue(&caption);
    const int on = 1;
    auto& control = Child(*tree, L"Control");
    dynamic_cast<gui::StyleFieldDescriptor&>(
        const_cast<FieldDescriptor&>(Child(control, L"Disabled")))
        .SetValue(&on);
    // Right alignment, which goes into the same style word as the Disabled flag set just before.
    const int right = 0x20000;
    dynamic_cast<gui::StyleEnumFieldDescriptor&>(
        const_cast<FieldDescriptor&>(Child(*tree, L"Align Horizontal")))
        .SetValue(&right);
    // Each form is written and read back from the same edited dialog, so a field that only one of
    // the two carries would show up here.
    for (gui_test::Form form : {gui_test::Form::Xml, gui_test::Form::Binary}) {
        const auto loaded = gui_test::LoadDialogFile(form, gui_test::SaveDialogFile(form, dialog));
        // This refers to a control owned by the loaded dialog, so it is valid only while that
        // dialog is in scope.
        const auto& read = dynamic_cast<const gui::LabelResource&>(*loaded->Controls.at(0));
        EXPECT_EQ(L"Edited", read.Caption);
        // Both edits are in one word, 0x20000 for Right and 0x20 for Disabled, which shows that
        // the second one did not overwrite the first.
        EXPECT_EQ(0x20020u, read.Style);
    }
}

} // namespace
