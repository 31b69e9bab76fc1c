// The descriptions the resources give a property editor: one tree per class, its rows in the
// editor's order. Base parts are described as their own class; members and list elements as
// the member's class.
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "Common/Engine/FontTable.h"
#include "Common/GUI/Resources/ButtonResources.h"
#include "Common/GUI/Resources/ListResources.h"
#include "Common/GUI/Resources/PictureResources.h"
#include "Common/GUI/Resources/ProgressBarResource.h"
#include "Common/GUI/Resources/ResourceFieldDescriptors.h"
#include "Common/GUI/Resources/ScrollResources.h"
#include "Common/GUI/Resources/SelectorResources.h"
#include "Common/GUI/Resources/WindowResources.h"
#include "Common/GameComponents/FieldDescriptors/FieldDescriptorMakers.h"
#include "Common/GameComponents/FieldDescriptors/ItemDescriptors.h"
#include "Common/GameComponents/FieldDescriptors/StringEnumFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"

namespace gui {

namespace {

using common::FieldDescriptor;
using common::StructFieldDescriptor;
using common::FieldDescriptorHelper::VectorItemDescriptor;
using Tree = std::unique_ptr<StructFieldDescriptor>;

// The name GetDescriptor passes: a class with a label of its own shows the label for it.
constexpr const wchar_t* kDescribeDefaultName = L"BaseResource";

// The comparison is by text, not by address, so any caller passing "BaseResource" gets the label.
// LabelResource::Describe(L"BaseResource") names its node "Label Control", while a part described
// as "ComboButton" keeps that name. A class that hands its name straight to NewTree shows
// "BaseResource" as it is.
std::wstring DescribedName(const std::wstring& name, const wchar_t* label) {
    return name == kDescribeDefaultName ? std::wstring(label) : name;
}

// The tree and its rows work on the object's own fields by address, so the object has to stay in
// place while its description is in use.
Tree NewTree(void* data, std::wstring name) {
    return std::make_unique<StructFieldDescriptor>(data, std::move(name));
}

// The row holds the address of the whole word, and a change writes only the given bits, which lets
// many rows share one Style.
void AddFlag(StructFieldDescriptor& tree, std::uint32_t& word, const wchar_t* name,
             std::uint32_t bits) {
    tree.AddField(std::make_unique<StyleFieldDescriptor>(&word, name, bits));
}

// The table does two jobs: it lists the choices, and its values ORed together decide which bits of
// the word the row owns. Adding a value to a table can widen that field for every class using it.
void AddStyleEnum(StructFieldDescriptor& tree, std::uint32_t& word, const wchar_t* name,
                  const common::EnumFieldDescriptor::Items& items) {
    tree.AddField(std::make_unique<StyleEnumFieldDescriptor>(&word, name, items));
}

// The limits are the whole range of int, so no stored value lies outside them.
void AddNumber(StructFieldDescriptor& tree, std::int32_t& value, const wchar_t* name) {
    tree.AddField(common::FieldDescriptorHelper::CreateNumericFieldDescriptor<int>(
        &value, name, 1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void AddString(StructFieldDescriptor& tree, std::wstring& value, const wchar_t* name) {
    tree.AddField(common::FieldDescriptorHelper::CreateValueFieldDescriptor(&value, name));
}

// The caller names Descriptor and T is deduced. The descriptor later casts an untyped address back
// to its value type, so its constructor's parameter is what makes a wrong pairing, such as a Rect
// with GUIColorFieldDescriptor, fail to compile.
template <class Descriptor, class T>
void AddShown(StructFieldDescriptor& tree, T& value, const wchar_t* name) {
    tree.AddField(std::make_unique<Descriptor>(&value, name));
}

// Both choices live in one word, the horizontal one in 0x30000 and the vertical one in 0xC0000, so
// changing either leaves the other alone.
void AddAlignment(StructFieldDescriptor& tree, std::uint32_t& style) {
    AddStyleEnum(tree, style, L"Align Horizontal", StyleTables::HorizontalAlignment());
    AddStyleEnum(tree, style, L"Align Vertical", StyleTables::VerticalAlignment());
}

// A list element's description: an item record's own, or a part's class description.
template <class T>
std::unique_ptr<FieldDescriptor> DescribeElement(T& item, const std::wstring& name) {
    // Item records have a static Describe that takes the record, so the item is passed as an
    // argument here.
    return T::Describe(item, name);
}

// PictureResource describes itself through a member call, which T::Describe(item, name) would not
// fit; being an exact non-template match, this overload wins for it. It has to stand ahead of
// SharedItems, whose unqualified call must find it.
std::unique_ptr<FieldDescriptor> DescribeElement(PictureResource& part, const std::wstring& name) {
    return part.Describe(name);
}

// One shared accessor per element type, made on first use and kept until exit. Inserted
// elements start as T() (an item's tooltip -1, a part's initial values).
template <class T>
const VectorItemDescriptor<T>& SharedItems() {
    // The element comes in by reference, so the description edits the one in the list and not a
    // copy.
    static const VectorItemDescriptor<T> items(
        [](T& item, const std::wstring& name) { return DescribeElement(item, name); });
    return items;
}

// The list's array ("ItemArray") with every element described as "Item".
template <class T>
void AddItemList(StructFieldDescriptor& tree, std::vector<T>& list) {
    // An element's description points into the vector. It holds good only until the vector
    // reallocates or shifts its elements, and has to be made anew after that.
    tree.AddField(common::FieldDescriptorHelper::CreateArrayFieldDescriptor(
        list, L"ItemArray", L"Item", SharedItems<T>(), 0,
        [](T& item) { return DescribeElement(item, L"Item"); }));
}

} // namespace

// ---- Window resources ----

std::unique_ptr<StructFieldDescriptor> GUIBaseResource::Describe(const std::wstring& name) {
    // The name is used as given, without DescribedName. The call also changes the resource itself,
    // since fontList_ is refilled each time.
    Tree tree = NewTree(this, name);
    tree->AddField(common::FieldDescriptorHelper::CreateFileFieldDescriptor(
        &Texture, L"TextureName", L"GUI/", L"Textures (*.dds,*.tga)|*.dds,*.tga", L"", 1));
    // Shown as position, width and height, whereas ClientOffset on the next row is shown as its
    // four stored values.
    AddShown<GUIRectFieldDescriptor>(*tree, Rectangle, L"Size");
    AddShown<GUIRectFullFieldDescriptor>(*tree, ClientOffset, L"ClientOffset");
    AddFlag(*tree, Style, L"Visible", 0x10);
    AddFlag(*tree, Style, L"Transparent", 0x200);
    // The four values cover 0x7800, clear of 0x10 and 0x200, so choosing a resize style keeps
    // Visible and Transparent. The table has no zero item: a word with none of these bits set
    // shows 0, which matches no choice.
    AddStyleEnum(*tree, Style, L"WindowResizeStyle", StyleTables::WindowResize());
    // ExtStyle is a second word with its own numbering, so 0x1 here is unrelated to the 1 that
    // WindowStyle puts in Style.
    AddFlag(*tree, ExtStyle, L"FullMouseTransparent", 0x1);
    // Owns 0x6 (2 | 4) and so leaves the 0x1 flag alone; Default is the state with both bits
    // clear.
    AddStyleEnum(*tree, ExtStyle, L"AlphaMask", StyleTables::AlphaMask());
    // The fonts offered are those of the fonts folder now; the list stays with the resource
    // as long as the description that shows it.
    fontList_.clear();
    // The list was emptied first, so a repeated call does not keep names from the one before.
    render::FontTable::ListFontNames(fontList_);
    tree->AddField(std::make_unique<common::StringEnumFieldDescriptor>(&Font, L"Font", fontList_));
    AddShown<GUIMultiStringFieldDescriptor>(*tree, UserData, L"UserData");
    return tree;
}

std::unique_ptr<StructFieldDescriptor> GUIResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, name);
    // The qualified call describes the base part of the same object; a bare Describe(name) would
    // call this function again without end. The base node takes the same name as this one, so
    // under a dialog two nested nodes read "GUIResource".
    tree->AddField(GUIBaseResource::Describe(name));
    // These flags go into the same Style word as the base part's rows and stay clear of the bits
    // used there: 0x10, 0x200 and 0x7800.
    AddFlag(*tree, Style, L"TopMost", 0x8);
    AddFlag(*tree, Style, L"TabStop", 0x40);
    AddFlag(*tree, Style, L"Caption", 0x80);
    AddFlag(*tree, Style, L"Modal", 0x100);
    AddFlag(*tree, Style, L"NoParentNotify", 0x400);
    // 1, 2 and 4 make a field of 0x7, which ends just below TopMost at 0x8.
    AddStyleEnum(*tree, Style, L"WindowStyle", StyleTables::WindowStyle());
    return tree;
}

std::unique_ptr<StructFieldDescriptor> DialogResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, name);
    tree->AddField(GUIResource::Describe(L"GUIResource"));
    // A two-bit field, 0x30000. AbsAlign has both bits set and is a choice of its own, not Center
    // together with CenterMouse, so separate flags could not describe it. NoBackground takes the
    // next bit up.
    AddStyleEnum(*tree, Style, L"Style", StyleTables::DialogPlacement());
    AddFlag(*tree, Style, L"NoBackground", 0x40000);
    return tree;
}

// ---- Controls ----

std::unique_ptr<StructFieldDescriptor> ControlResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, name);
    // GUIBaseResource has no label of its own, so this node really reads "BaseResource".
    tree->AddField(GUIBaseResource::Describe(kDescribeDefaultName));
    AddShown<GUIToolTipFieldDescriptor>(*tree, ToolTipId, L"ToolTip");
    // The base part's rows use 0x10, 0x200 and 0x7800 of this word, which leaves 0x20 free for
    // controls.
    AddFlag(*tree, Style, L"Disabled", 0x20);
    return tree;
}

// Shows the nesting the controls share: asked for by the default name, the root reads "Label
// Control", its first row is the "Control" node, and the first row of that is "BaseResource". All
// three work on the same object.
std::unique_ptr<StructFieldDescriptor> LabelResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, DescribedName(name, L"Label Control"));
    tree->AddField(ControlResource::Describe(L"Control"));
    AddString(*tree, Caption, L"Caption");
    AddShown<GUIColorFieldDescriptor>(*tree, Color, L"Color");
    AddFlag(*tree, Style, L"Background", 0x80000);
    AddFlag(*tree, Style, L"WrapText", 0x40000);
    AddFlag(*tree, Style, L"AutoHideScroll", 0x100000);
    AddAlignment(*tree, Style);
    return tree;
}

std::unique_ptr<StructFieldDescriptor> ButtonResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, DescribedName(name, L"Button Control"));
    tree->AddField(ControlResource::Describe(L"Control"));
    AddString(*tree, Caption, L"Caption");
    // Uses 0xF0000 of Style, above the bits that the Control node describes.
    AddAlignment(*tree, Style);
    return tree;
}

std::unique_ptr<StructFieldDescriptor> SliderResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, DescribedName(name, L"Slider Control"));
    tree->AddField(ControlResource::Describe(L"Control"));
    AddShown<GUIRectFieldDescriptor>(*tree, LineTextCoords, L"Line");
    AddShown<GUIRectFieldDescriptor>(*tree, ThumbTextCoords, L"Thumb");
    // From 0x10000 upwards a Style bit means what its class says. 0x100000 is Horizontal here and
    // in a scroll bar, but Multiselect in a list box and BlinkCaret in an edit box, so a value
    // cannot be carried from one class to another.
    AddFlag(*tree, Style, L"Horizontal", 0x100000);
    return tree;
}

std::unique_ptr<StructFieldDescriptor> ScrollBarResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, DescribedName(name, L"ScrollBar Control"));
    tree->AddField(ControlResource::Describe(L"Control"));
    AddShown<GUIRectFieldDescriptor>(*tree, TextCoordsButton, L"Button");
    AddShown<GUIRectFieldDescriptor>(*tree, TextCoordsThumb, L"Thumb");
    AddShown<GUIRectFieldDescriptor>(*tree, TextCoordsTrack, L"Track");
    AddFlag(*tree, Style, L"Horizontal", 0x100000);
    return tree;
}

std::unique_ptr<StructFieldDescriptor> ListBoxResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, DescribedName(name, L"ListBox Control"));
    tree->AddField(ControlResource::Describe(L"Control"));
    AddShown<GUIRectFieldDescriptor>(*tree, Coords, L"Coords");
    AddFlag(*tree, Style, L"Multiselect", 0x100000);
    AddFlag(*tree, Style, L"Sort", 0x200000);
    // Not the 0x100000 that sliders and scroll bars use for Horizontal; in a list box that bit is
    // Multiselect.
    AddFlag(*tree, Style, L"Horizontal", 0x400000);
    // A single flag here, unlike the row of the same name in ComboBoxResource, which is a choice
    // between two values.
    AddFlag(*tree, Style, L"ComboBoxStyle", 0x1000000);
    // The rows follow the editor's order and not the bit order, so check a new flag against all of
    // them: 0x8000000 and 0x800000 differ by one digit.
    AddFlag(*tree, Style, L"AutoHideScrolls", 0x8000000);
    AddFlag(*tree, Style, L"WrapItemText", 0x800000);
    AddFlag(*tree, Style, L"VariableHeight", 0x4000000);
    AddFlag(*tree, Style, L"NoHScroll", 0x10000000);
    AddFlag(*tree, Style, L"NoVScroll", 0x20000000);
    AddShown<GUISizeFieldDescriptor>(*tree, MaxSize, L"MaxSize");
    AddNumber(*tree, ItemInterval, L"ItemInterval");
    // The two scroll parts are members, not bases, and get different names so that their subtrees
    // can be told apart. Their rows edit this list box's own copies.
    tree->AddField(Scroll.Describe(L"Scroll Vertical"));
    tree->AddField(ScrollH.Describe(L"Scroll Horizontal"));
    AddShown<GUIColorFieldDescriptor>(*tree, TextColor, L"TextColor");
    AddShown<GUIColorFieldDescriptor>(*tree, SelectionColor, L"SelectionColor");
    AddShown<GUIColorFieldDescriptor>(*tree, FocusColor, L"FocusColor");
    AddShown<GUIColorFieldDescriptor>(*tree, SelectTextColor, L"SelectTextColor");
    return tree;
}

std::unique_ptr<StructFieldDescriptor> EditBoxResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, DescribedName(name, L"EditBox Control"));
    tree->AddField(ControlResource::Describe(L"Control"));
    // Alignment takes 0xF0000, and the two flags at the end of this method the next two bits,
    // 0x100000 and 0x200000. ComboBoxResource builds on the same word.
    AddAlignment(*tree, Style);
    AddShown<GUIColorFieldDescriptor>(*tree, SelTextColor, L"SelTextColor");
    AddShown<GUIColorFieldDescriptor>(*tree, TextColor, L"TextColor");
    AddShown<GUIColorFieldDescriptor>(*tree, SelBkColor, L"SelBkColor");
    AddFlag(*tree, Style, L"ReadOnly", 0x200000);
    AddFlag(*tree, Style, L"BlinkCaret", 0x100000);
    return tree;
}

std::unique_ptr<StructFieldDescriptor> ComboBoxResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, DescribedName(name, L"ComBox Control"));
    // The base here is the edit box, so the "Control" node lies one level deeper than in the other
    // controls.
    tree->AddField(EditBoxResource::Describe(L"EditBox Control"));
    tree->AddField(ListBox.Describe(L"ComboListBox"));
    tree->AddField(Button.Describe(L"ComboButton"));
    // Owns 0xC00000 (0x400000 | 0x800000) of the Style word it shares with the edit box part. A
    // value added to this table has to keep clear of that part's 0x100000, 0x200000 and alignment
    // bits, or choosing a style would clear them.
    AddStyleEnum(*tree, Style, L"ComboBoxStyle", StyleTables::ComboBoxStyle());
    return tree;
}

std::unique_ptr<StructFieldDescriptor> ProgressBarResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, DescribedName(name, L"ProgressBar Control"));
    tree->AddField(ControlResource::Describe(L"Control"));
    AddNumber(*tree, OffsetX, L"Offset x");
    AddNumber(*tree, OffsetY, L"Offset y");
    AddShown<GUIRectFieldDescriptor>(*tree, Coords, L"Coords");
    AddShown<GUIRectFieldDescriptor>(*tree, BarCoords, L"Bar Coords");
    // ProgressType is a field of its own and not bits of Style, so it takes a plain enum row
    // without a mask.
    tree->AddField(common::FieldDescriptorHelper::CreateEnumFieldDescriptor(
        &ProgressType, L"Progress Type", StyleTables::ProgressType()));
    return tree;
}

std::unique_ptr<StructFieldDescriptor>
CompositePictureResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, DescribedName(name, L"CompositePicture"));
    tree->AddField(ControlResource::Describe(L"Control"));
    AddItemList(*tree, List);
    return tree;
}

std::unique_ptr<StructFieldDescriptor> SelectorListResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, DescribedName(name, L"SelectorList Control"));
    tree->AddField(ControlResource::Describe(L"Control"));
    AddNumber(*tree, MaxHeight, L"MaxHeight");
    AddFlag(*tree, Style, L"HasButtons", 0x1000000);
    // A list box has its VariableHeight at 0x4000000; the two flags are not interchangeable.
    AddFlag(*tree, Style, L"VariableHeight", 0x2000000);
    tree->AddField(UpButton.Describe(L"Up Button"));
    tree->AddField(DownButton.Describe(L"Down Button"));
    return tree;
}

std::unique_ptr<StructFieldDescriptor> SelectorBaseResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, DescribedName(name, L"SelectorBase Control"));
    tree->AddField(ControlResource::Describe(L"Control"));
    AddNumber(*tree, ItemInterval, L"ItemInterval");
    // The list is a part held by the selector, so its whole subtree, with its own Control node and
    // buttons, appears inside this one.
    tree->AddField(SelectorList.Describe(L"Selector List"));
    return tree;
}

std::unique_ptr<StructFieldDescriptor> MultiButtonResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, DescribedName(name, L"MultiButton Control"));
    tree->AddField(ControlResource::Describe(L"Control"));
    AddItemList(*tree, Items);
    return tree;
}

std::unique_ptr<StructFieldDescriptor> CheckControlResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, DescribedName(name, L"Check Control"));
    tree->AddField(ControlResource::Describe(L"Control"));
    // One rectangle for the whole control, next to the one that each item below has.
    AddShown<GUIRectFieldDescriptor>(*tree, CoordsMixed, L"Coords");
    AddItemList(*tree, Items);
    return tree;
}

std::unique_ptr<StructFieldDescriptor> ColorSelectorResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, DescribedName(name, L"ColorSelector Control"));
    // The base's label is passed outright. The default name would give the same text, but any
    // other name given to this method stays on the outer node only.
    tree->AddField(SelectorBaseResource::Describe(L"SelectorBase Control"));
    AddItemList(*tree, Items);
    return tree;
}

std::unique_ptr<StructFieldDescriptor> TextSelectorResource::Describe(const std::wstring& name) {
    Tree tree = NewTree(this, DescribedName(name, L"TextSelector Control"));
    tree->AddField(SelectorBaseResource::Describe(L"SelectorBase Control"));
    AddItemList(*tree, Items);
    // This colour is a packed word shown as bytes, unlike the TextColor of list and edit boxes,
    // which has float channels.
    AddShown<GUIColorDWFieldDescriptor>(*tree, TextColor, L"TextColor");
    return tree;
}

// ---- Item records ----

std::unique_ptr<StructFieldDescriptor>
MultiButtonResource::Item::Describe(Item& item, const std::wstring& name) {
    // The address is that of the element inside the owner's list, so edits reach the list
    // directly.
    Tree tree = NewTree(&item, name);
    // The row is labelled "Command", but the field it edits is Id.
    AddNumber(*tree, item.Id, L"Command");
    AddShown<GUIRectFieldDescriptor>(*tree, item.Coords, L"Rect");
    AddShown<GUIToolTipFieldDescriptor>(*tree, item.ToolTip, L"ToolTip");
    return tree;
}

std::unique_ptr<StructFieldDescriptor>
CheckControlResource::Item::Describe(Item& item, const std::wstring& name) {
    Tree tree = NewTree(&item, name);
    AddShown<GUIRectFieldDescriptor>(*tree, item.Coords, L"Rect");
    AddShown<GUIToolTipFieldDescriptor>(*tree, item.ToolTip, L"ToolTip");
    return tree;
}

std::unique_ptr<StructFieldDescriptor>
ColorSelectorResource::Item::Describe(Item& item, const std::wstring& name) {
    Tree tree = NewTree(&item, name);
    // A packed colour word: 0x00FF8000 reads "255, 128, 0".
    AddShown<GUIColorDWFieldDescriptor>(*tree, item.Value, L"Value");
    return tree;
}

std::unique_ptr<StructFieldDescriptor>
TextSelectorResource::Item::Describe(Item& item, const std::wstring& name) {
    Tree tree = NewTree(&item, name);
    AddString(*tree, item.Text, L"Text");
    return tree;
}

} // namespace gui
