// GUI resource files: hand-made fixtures written and read byte for byte in both forms, the
// conversions files make, and damaged files refused with the archive's error.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>

#include "Common/BaseComponents/Archives/ArchiveRegistry.h"
#include "Common/GUI/Resources/ButtonResources.h"
#include "Common/GUI/Resources/ListResources.h"
#include "Common/GUI/Resources/PictureResources.h"
#include "Common/GUI/Resources/ProgressBarResource.h"
#include "Common/GUI/Resources/ResourceIDMap.h"
#include "Common/GUI/Resources/ResourceTestSupport.h"
#include "Common/GUI/Resources/ScrollResources.h"
#include "Common/GUI/Resources/SelectorResources.h"

namespace {

using gui::Rect;
using gui_test::Form;
using gui_test::GuiFixture;
using gui_test::LoadDialogFile;
using gui_test::SaveDialogFile;

// The tests loop over both forms so that one set of expectations holds for XML and binary alike.
const Form kForms[] = {Form::Xml, Form::Binary};

// The dialog of dialog.xml / dialog.hex.
std::unique_ptr<gui::DialogResource> MakeLabelAndListDialog() {
    // The values must agree with the fixture files to the byte. Several tests also search those
    // files for them, such as the texture name, the caption and the size 40 by 100, so a change
    // here means changing the fixtures and the markers too.
    auto dialog = std::make_unique<gui::DialogResource>();
    dialog->Rectangle = Rect(0, 0, 640, 480);
    dialog->Style = 0x10;
    dialog->Texture = L"dialog.dds";
    dialog->ID = 100;

    auto label = std::make_unique<gui::LabelResource>();
    label->Rectangle = Rect(10, 20, 110, 40);
    // The top bit is set on purpose: as a signed 32-bit number this is -2147483631, so it shows
    // whether the style survives being stored signed.
    label->Style = 0x80000011u;
    label->TexCoords = Rect(0, 0, 64, 16);
    label->ClientOffset = Rect(1, 2, 3, 4);
    label->Font = L"Arial";
    label->UserData = L"note";
    label->ExtStyle = 0x4;
    label->ControlId = 1;
    label->ToolTipId = -1;
    label->Caption = L"Hello";
    label->Color = render::ColorValue(1, 0.5f, 0, 1);
    // The pointer is empty after the move, so every field has to be set before this. The order of
    // the pushes gives the indices the tests use: label 0, list box 1.
    dialog->Controls.push_back(std::move(label));

    auto list = std::make_unique<gui::ListBoxResource>();
    list->Rectangle = Rect(10, 50, 210, 250);
    list->Style = 0x11;
    list->Texture = L"list.dds";
    list->ControlId = 2;
    // The vertical bar is a part of the list box and not an entry in Controls, though it has a
    // control number of its own.
    list->Scroll.Rectangle = Rect(0, 0, 16, 200);
    list->Scroll.Style = 0x11;
    list->Scroll.ControlId = 3;
    list->Scroll.TextCoordsButton = Rect(0, 0, 16, 16);
    list->Scroll.TextCoordsThumb = Rect(16, 0, 32, 16);
    list->Scroll.TextCoordsTrack = Rect(32, 0, 48, 16);
    list->Coords = Rect(0, 0, 128, 128);
    // Written twice in the file, once as MaxHeight and once as MaxSize, so 40 and 100 each appear
    // there two times in a row.
    list->MaxSize = gui::Size{40, 100};
    list->TextColor = render::ColorValue(1, 1, 1, 1);
    list->SelectionColor = render::ColorValue(0, 0, 1, 0.5f);
    list->SelectTextColor = render::ColorValue(1, 1, 0, 1);
    list->ItemInterval = 3;
    dialog->Controls.push_back(std::move(list));
    return dialog;
}

// The dialog of check-control.xml / check-control.hex.
std::unique_ptr<gui::DialogResource> MakeCheckControlDialog() {
    // The dialog's own fields keep their defaults, since this fixture is about the nested item
    // list.
    auto dialog = std::make_unique<gui::DialogResource>();
    auto check = std::make_unique<gui::CheckControlResource>();
    check->Rectangle = Rect(0, 0, 20, 20);
    check->Style = 0x10;
    check->Texture = L"check.dds";
    check->ControlId = 5;
    check->ToolTipId = 12;
    check->Items.push_back({Rect(0, 0, 60, 20), 13});
    // One item with a tooltip number and one with -1, so that a negative value goes through the
    // file as well.
    check->Items.push_back({Rect(0, 20, 60, 40), -1});
    check->CoordsMixed = Rect(0, 40, 60, 60);
    dialog->Controls.push_back(std::move(check));
    return dialog;
}

// Gives the control at an index as its concrete class. A bad index is reported and then at()
// throws; a control of another class throws too, so a test stops instead of using a null pointer.
// The reference is valid as long as the dialog lives.
template <class T>
T& ControlAs(const gui::DialogResource& dialog, std::size_t index) {
    EXPECT_LT(index, dialog.Controls.size());
    auto* control = dynamic_cast<T*>(dialog.Controls.at(index).get());
    if (control == nullptr) throw std::runtime_error("the control is of another class");
    return *control;
}

// Changes the first occurrence and leaves later ones alone, which some callers rely on. It throws
// when the text is absent, so a damaged-file case cannot quietly turn into an undamaged one after
// a fixture changes.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no \"" + from + "\" in the fixture");
    return text.replace(at, from.size(), to);
}

TEST(GuiResourceFiles, DialogWithLabelAndListBoxIsWrittenAndReadAsTheFixture) {
    for (Form form : kForms) {
        SCOPED_TRACE(gui_test::FormName(form));
        const std::string fixture = GuiFixture("dialog", form);
        // Writing is checked on a dialog built in memory, before any reading, so an error that
        // reading and writing share cannot hide here.
        EXPECT_EQ(fixture, SaveDialogFile(form, *MakeLabelAndListDialog()));

        const auto dialog = LoadDialogFile(form, fixture);
        EXPECT_EQ(100, dialog->ID);
        EXPECT_EQ(L"dialog.dds", dialog->Texture);
        // Fatal, because the checks below index into the controls.
        ASSERT_EQ(2u, dialog->Controls.size());
        const auto& label = ControlAs<gui::LabelResource>(*dialog, 0);
        EXPECT_EQ(0x80000011u, label.Style) << "stored signed, held unsigned";
        EXPECT_EQ(Rect(1, 2, 3, 4), label.ClientOffset);
        EXPECT_EQ(L"Arial", label.Font);
        EXPECT_EQ(-1, label.ToolTipId);
        EXPECT_EQ(render::ColorValue(1, 0.5f, 0, 1), label.Color);
        const auto& list = ControlAs<gui::ListBoxResource>(*dialog, 1);
        EXPECT_EQ(Rect(32, 0, 48, 16), list.Scroll.TextCoordsTrack);
        EXPECT_EQ(3u, list.Scroll.ControlId);
        EXPECT_EQ((gui::Size{40, 100}), list.MaxSize);
        EXPECT_EQ(3, list.ItemInterval);

        // Catches a field that was read wrongly but is not checked by name above, since it would
        // change the bytes.
        EXPECT_EQ(fixture, SaveDialogFile(form, *dialog)) << "rewritten byte for byte";
    }
}

TEST(GuiResourceFiles, CheckControlWithTwoItemsIsWrittenAndReadAsTheFixture) {
    for (Form form : kForms) {
        SCOPED_TRACE(gui_test::FormName(form));
        const std::string fixture = GuiFixture("check-control", form);
        EXPECT_EQ(fixture, SaveDialogFile(form, *MakeCheckControlDialog()));

        const auto dialog = LoadDialogFile(form, fixture);
        const auto& check = ControlAs<gui::CheckControlResource>(*dialog, 0);
        // Fatal, because both items are indexed next.
        ASSERT_EQ(2u, check.Items.size());
        EXPECT_EQ(Rect(0, 0, 60, 20), check.Items[0].Coords);
        EXPECT_EQ(13, check.Items[0].ToolTip);
        EXPECT_EQ(-1, check.Items[1].ToolTip);
        EXPECT_EQ(Rect(0, 40, 60, 60), check.CoordsMixed);
        EXPECT_EQ(fixture, SaveDialogFile(form, *dialog));
    }
}

TEST(GuiResourceFiles, IdMapIsReadIntoBothDirectionsAndWrittenAsTheFixture) {
    gui::detail::ResourceIDMap map;
    const std::string fixture = GuiFixture("idmap", Form::Xml);
    {
        poly::XmlIArchive archive(fixture.data(), fixture.size());
        archive >> boost::serialization::make_nvp("IDMap", map);
    }
    EXPECT_EQ(L"IDC_OK", map.FindName(1));
    EXPECT_EQ(L"IDC_CANCEL", map.FindName(2));
    // An unknown number gives an empty name, whereas an unknown name is reported by the false
    // result of FindId.
    EXPECT_EQ(L"", map.FindName(3));
    std::uint32_t id = 0;
    ASSERT_TRUE(map.FindId(L"IDC_CANCEL", id));
    EXPECT_EQ(2u, id);
    ASSERT_TRUE(map.FindId(L"IDC_OK", id));
    EXPECT_EQ(1u, id);
    EXPECT_FALSE(map.FindId(L"IDC_HELP", id));

    std::ostringstream out;
    {
        // Boost's XML output archives write their closing tag in the destructor. The block ends
        // the archive's life before the text is compared.
        poly::XmlOArchive archive(out);
        archive << boost::serialization::make_nvp("IDMap", map);
    }
    EXPECT_EQ(fixture, out.str());

    // Loading replaces what the map held in both directions.
    map.Set(9, L"IDC_STALE");
    {
        poly::XmlIArchive archive(fixture.data(), fixture.size());
        archive >> boost::serialization::make_nvp("IDMap", map);
    }
    // Number 9 was added before loading. It must be gone from the name lookup and from the list of
    // names, which is back to the two entries of the file.
    EXPECT_FALSE(map.FindId(L"IDC_STALE", id));
    EXPECT_EQ(2u, map.GetNames().size());
}

TEST(GuiResourceFiles, RectanglesAndSizesKeepWholePixelsTruncatedTowardZero) {
    gui::DialogResource dialog;
    auto list = std::make_unique<gui::ListBoxResource>();
    // Expected as 10, 0, 3 and 8. The value -0.5 tells truncation from rounding down, which would
    // give -1.
    list->Rectangle = Rect(10.7f, -0.5f, 3.2f, 8.9f);
    list->MaxSize = gui::Size{-2.9f, 7.99f};
    dialog.Controls.push_back(std::move(list));
    const std::string xml = SaveDialogFile(Form::Xml, dialog);
    const std::size_t left = xml.find("<Left>10</Left>");
    ASSERT_NE(std::string::npos, left);
    EXPECT_EQ(left, xml.find("<Left>10</Left>")) << "10.7 is written as 10";
    EXPECT_LT(left, xml.find("<Top>0</Top>", left));
    EXPECT_LT(left, xml.find("<Right>3</Right>", left));
    EXPECT_LT(left, xml.find("<Bottom>8</Bottom>", left));
    // -2.9 loses its fraction toward zero and becomes -2; rounding down would give -3.
    EXPECT_NE(std::string::npos, xml.find("<CX>-2</CX>"));
    for (Form form : kForms) {
        SCOPED_TRACE(gui_test::FormName(form));
        const auto loaded = LoadDialogFile(form, SaveDialogFile(form, dialog));
        const auto& read = ControlAs<gui::ListBoxResource>(*loaded, 0);
        EXPECT_EQ(Rect(10, 0, 3, 8), read.Rectangle);
        EXPECT_EQ((gui::Size{-2, 7}), read.MaxSize);
    }
}

TEST(GuiResourceFiles, AnEmptyFontIsSavedEmptyAndLoadsAsDefault) {
    gui::DialogResource dialog;
    auto label = std::make_unique<gui::LabelResource>();
    // The writer keeps the empty name as it is and the reader replaces it by Default, so this
    // field does not come back as it was saved.
    label->Font = L"";
    dialog.Controls.push_back(std::move(label));
    const std::string xml = SaveDialogFile(Form::Xml, dialog);
    EXPECT_NE(std::string::npos, xml.find("<Font></Font>"));
    for (Form form : kForms) {
        SCOPED_TRACE(gui_test::FormName(form));
        const auto loaded = LoadDialogFile(form, SaveDialogFile(form, dialog));
        // Read through the base class, so the substitution can be checked without knowing the
        // control's class.
        EXPECT_EQ(L"Default", loaded->Controls.at(0)->Font);
    }
}

TEST(GuiResourceFiles, OfMaxHeightAndMaxSizeTheLaterIsKept) {
    // Hand-edited: "MaxHeight" (1, 2), "MaxSize" (3, 4).
    std::string xml = GuiFixture("dialog", Form::Xml);
    // Each Replace takes the first match. Once the first 40 has become 1, the same search finds
    // the second 40, so the four calls fill the two sizes in file order.
    xml = Replace(xml, "<CX>40</CX>", "<CX>1</CX>");
    xml = Replace(xml, "<CY>100</CY>", "<CY>2</CY>");
    xml = Replace(xml, "<CX>40</CX>", "<CX>3</CX>");
    xml = Replace(xml, "<CY>100</CY>", "<CY>4</CY>");
    std::string binary = GuiFixture("dialog", Form::Binary);
    // The two sizes lie next to each other as four little-endian numbers: 0x28 is 40 and 0x64 is
    // 100. The explicit length 16 is needed because the text contains zero bytes, which would
    // otherwise end it.
    binary = Replace(binary, std::string("\x28\0\0\0\x64\0\0\0\x28\0\0\0\x64\0\0\0", 16),
                     std::string("\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04\0\0\0", 16));
    for (const auto& [form, bytes] : {std::pair(Form::Xml, xml), std::pair(Form::Binary, binary)}) {
        SCOPED_TRACE(gui_test::FormName(form));
        const auto dialog = LoadDialogFile(form, bytes);
        // Both entries set the same field, so the second one read, 3 by 4, replaces 1 by 2.
        EXPECT_EQ((gui::Size{3, 4}), ControlAs<gui::ListBoxResource>(*dialog, 1).MaxSize);
    }
}

// A button whose "TextColor" array holds the given count and that many colours (at most 5).
std::string ButtonFileWithColorCount(Form form, std::int32_t count) {
    // Saves a proper button first and then edits the bytes, because the writer puts out five
    // colours and could not produce another count.
    gui::DialogResource dialog;
    auto button = std::make_unique<gui::ButtonResource>();
    // The red parts are 0, 0.25, 0.5, 0.75 and 1, so a colour that ends up in the wrong place can
    // be recognised.
    for (std::size_t i = 0; i < 5; ++i)
        button->TextColor[i] = render::ColorValue(0.25f * static_cast<float>(i), 0, 0, 1);
    dialog.Controls.push_back(std::move(button));
    std::string bytes = SaveDialogFile(form, dialog);
    // A count of 6 still gets five colours and -1 gets none, so for these two the number in the
    // file differs from the items that follow.
    const int kept = count < 0 ? 0 : std::min(count, 5);
    if (form == Form::Xml) {
        // The added 12, and the 9 and 8 below, are the lengths of the searched texts with their
        // line break, so each position lies just behind its tag.
        const std::size_t open = bytes.find("<TextColor>\n") + 12;
        const std::size_t countAt = bytes.find("<count>", open);
        const std::size_t itemsAt = bytes.find("</count>\n", countAt) + 9;
        std::size_t itemsEnd = itemsAt;
        // Steps over one closing item tag per kept colour. With nothing to keep, the end stays
        // equal to the start and no item is copied.
        for (int i = 0; i < kept; ++i)
            itemsEnd = bytes.find("</item>\n", itemsEnd) + 8;
        // Backs up to the start of the closing tag's line, so that its indentation is kept.
        const std::size_t close = bytes.rfind('\n', bytes.find("</TextColor>")) + 1;
        return bytes.substr(0, countAt) + "<count>" + std::to_string(count) + "</count>\n" +
               bytes.substr(itemsAt, itemsEnd - itemsAt) + bytes.substr(close);
    }
    // Binary: the array ends the file: "count" then 5 x 16 bytes.
    const std::size_t arrayStart = bytes.size() - 4 - 5 * 16;
    std::string result = bytes.substr(0, arrayStart);
    // Copies the number in the machine's own byte order, which has to be little-endian to suit the
    // file.
    result.append(reinterpret_cast<const char*>(&count), 4);
    // Skips the old count and takes the kept colours, for example 3 x 16 = 48 bytes.
    result += bytes.substr(arrayStart + 4, static_cast<std::size_t>(kept) * 16);
    return result;
}

TEST(GuiResourceFiles, FiveColourArraysLoadTheirCountIntoTheFirstPlaces) {
    for (Form form : kForms) {
        SCOPED_TRACE(gui_test::FormName(form));
        // Six colours do not fit the five places, so loading must stop instead of writing past the
        // array.
        EXPECT_THROW(LoadDialogFile(form, ButtonFileWithColorCount(form, 6)),
                     boost::archive::archive_exception);

        const auto three = LoadDialogFile(form, ButtonFileWithColorCount(form, 3));
        const auto& button = ControlAs<gui::ButtonResource>(*three, 0);
        // The third colour was written with red 2 x 0.25 = 0.5.
        EXPECT_EQ(render::ColorValue(0.5f, 0, 0, 1), button.TextColor[2]);
        EXPECT_EQ(render::ColorValue(), button.TextColor[3]) << "keeps its value";
        EXPECT_EQ(render::ColorValue(), button.TextColor[4]);

        // A negative count is read as no colours and is not an error, so the first place keeps its
        // default.
        const auto none = LoadDialogFile(form, ButtonFileWithColorCount(form, -1));
        EXPECT_EQ(render::ColorValue(), ControlAs<gui::ButtonResource>(*none, 0).TextColor[0]);
    }
}

TEST(GuiResourceFiles, ADialogWithoutControlsWritesCountZeroAndLoadsEmpty) {
    // Const and untouched, so the file holds just the defaults and an empty control list.
    const gui::DialogResource empty;
    const std::string xml = SaveDialogFile(Form::Xml, empty);
    EXPECT_NE(std::string::npos, xml.find("<count>0</count>"));
    for (Form form : kForms) {
        EXPECT_TRUE(LoadDialogFile(form, SaveDialogFile(form, empty))->Controls.empty());
    }
}

TEST(GuiResourceFiles, EveryKeyResolvesAndScrollLoadsAScrollList) {
    // Called directly because the checks below ask the registry before this test has loaded a
    // file.
    gui::RegisterArchiveTypes();
    const std::vector<std::string> keys = {
        "ResourceBase", "Resource",     "Icon",         "IconList",
        "Dialog",       "Control",      "Picture",      "CompositePicture",
        "Label",        "Button",       "Scroll",       "Slider",
        "ScrollBar",    "ListBox",      "EditBox",      "ComboBox",
        "ProgressBar",  "MultiButton",  "Item",         "CheckControl",
        "StateCoords",  "SelectorList", "SelectorBase", "ColorSelector",
        "ColorItem",    "TextSelector", "TextItem"};
    // Guards the list itself: dropping a key by accident would otherwise make the checks pass with
    // less covered.
    EXPECT_EQ(27u, keys.size());
    // Compared with an empty list, not by size, so a failure prints the keys that did not resolve.
    EXPECT_EQ(std::vector<std::string>{}, poly::FindUnresolvedExportKeys(keys));
    const std::vector<std::string> registered = poly::GetRegisteredExportKeys();
    for (const std::string& key : keys)
        EXPECT_NE(registered.end(), std::find(registered.begin(), registered.end(), key)) << key;

    std::string xml = GuiFixture("dialog", Form::Xml);
    // The class name alone decides which object is created. The key Scroll stands for
    // ScrollListResource, not for the scroll bar.
    xml = Replace(xml, "class_name=\"Label\"", "class_name=\"Scroll\"");
    // A scroll list has the control part and its five colours where the label had its own.
    const std::size_t caption = xml.find("\t\t\t<Caption>");
    // Takes in the label's colour up to the end of its line; 9 is the length of the closing tag
    // with its line break.
    const std::size_t end = xml.find("</Color>\n", caption) + 9;
    std::string colors = "\t\t\t<TextColor>\n\t\t\t\t<count>5</count>\n";
    for (int i = 0; i < 5; ++i)
        colors += "\t\t\t\t<item>\n\t\t\t\t\t<R>0.5</R>\n\t\t\t\t\t<G>0</G>\n\t\t\t\t\t<B>0</B>\n"
                  "\t\t\t\t\t<A>1</A>\n\t\t\t\t</item>\n";
    colors += "\t\t\t</TextColor>\n";
    // Swaps the label's own fields for those of the new class. The control part before them is
    // common to both and stays.
    xml.replace(caption, end - caption, colors);
    const auto dialog = LoadDialogFile(Form::Xml, xml);
    const auto& scroll = ControlAs<gui::ScrollListResource>(*dialog, 0);
    EXPECT_EQ(gui::ResourceTypeScrollList, scroll.GetType());
    // The last of the five colours is checked, which shows that the whole array was read.
    EXPECT_EQ(render::ColorValue(0.5f, 0, 0, 1), scroll.TextColor[4]);
}

// One control of every class, with values of its own in every field the files hold.
std::unique_ptr<gui::DialogResource> MakeDialogOfEveryClass() {
    // The order of the calls below fixes the indices used by the round-trip test. A new class
    // belongs at the end, or those indices have to move with it.
    auto dialog = std::make_unique<gui::DialogResource>();
    std::uint32_t next = 1;
    // Fills the fields shared by all controls, hands the control to the dialog and returns a plain
    // pointer for setting the special fields. The pointer stays valid because the dialog owns the
    // control on the heap, even when the list grows.
    auto add = [&](auto control) {
        control->ControlId = next;
        control->ToolTipId = static_cast<std::int32_t>(next) * 10;
        control->Rectangle = Rect(1.0f * next, 2, 30, 40);
        // Puts the running number into the high bits, so each control has a different style: the
        // third one gets 0x300010.
        control->Style = 0x10 | (next << 20);
        control->Texture = L"t" + std::to_wstring(next) + L".dds";
        // The line break checks that text is stored as it is, also in XML.
        control->UserData = L"line one\nline two";
        ++next;
        // Taken before the move, which leaves the control pointer empty.
        auto& ref = *control;
        dialog->Controls.push_back(std::move(control));
        return &ref;
    };
    add(std::make_unique<gui::ControlResource>());
    add(std::make_unique<gui::PictureResource>())->TexCoords = Rect(1, 2, 3, 4);
    auto* composite = add(std::make_unique<gui::CompositePictureResource>());
    // The first picture keeps its defaults and the second gets coordinates, so a mix-up of the two
    // would show.
    composite->List.resize(2);
    composite->List[1].TexCoords = Rect(0, 0, 64, 32);
    add(std::make_unique<gui::LabelResource>())->Caption = L"Grüße";
    auto* button = add(std::make_unique<gui::ButtonResource>());
    button->Caption = L"OK";
    button->TextColor[4] = render::ColorValue(0.1f, 0.2f, 0.3f, 0.4f);
    add(std::make_unique<gui::ScrollListResource>())->TextColor[0] = render::ColorValue(1, 0, 0, 1);
    add(std::make_unique<gui::SliderResource>())->ThumbTextCoords = Rect(5, 6, 7, 8);
    add(std::make_unique<gui::ScrollBarResource>())->TextCoordsTrack = Rect(9, 8, 7, 6);
    add(std::make_unique<gui::ListBoxResource>())->ScrollH.TextCoordsThumb = Rect(1, 1, 2, 2);
    add(std::make_unique<gui::EditBoxResource>())->SelBkColor = render::ColorValue(0, 0, 1, 1);
    auto* combo = add(std::make_unique<gui::ComboBoxResource>());
    combo->ListBox.ItemInterval = 4;
    combo->Button.Caption = L"v";
    auto* bar = add(std::make_unique<gui::ProgressBarResource>());
    bar->ProgressType = gui::ProgressTypeMasked;
    // Negative, to check that the offset keeps its sign.
    bar->OffsetX = -3;
    bar->BarCoords = Rect(0, 0, 100, 10);
    auto* multi = add(std::make_unique<gui::MultiButtonResource>());
    multi->Items.push_back({7, Rect(0, 0, 100, 20), 70});
    add(std::make_unique<gui::CheckControlResource>())->Items.push_back({Rect(0, 0, 3, 3), 5});
    add(std::make_unique<gui::SelectorListResource>())->DownButton.Caption = L"down";
    add(std::make_unique<gui::SelectorBaseResource>())->SelectorList.MaxHeight = 120;
    auto* colors = add(std::make_unique<gui::ColorSelectorResource>());
    colors->Items.push_back({0xFF336699u});
    auto* texts = add(std::make_unique<gui::TextSelectorResource>());
    texts->Items.push_back({L"A"});
    texts->Items.push_back({L"B"});
    // The top bit is set here as in the label's style, so a wrong signed conversion would show.
    texts->TextColor = 0x80FFFFFFu;
    return dialog;
}

TEST(GuiResourceFiles, EveryClassReadsBackWhatItWroteInBothForms) {
    const auto dialog = MakeDialogOfEveryClass();
    for (Form form : kForms) {
        SCOPED_TRACE(gui_test::FormName(form));
        const std::string bytes = SaveDialogFile(form, *dialog);
        const auto loaded = LoadDialogFile(form, bytes);
        // Fatal, because the loop below uses the same index in both lists.
        ASSERT_EQ(dialog->Controls.size(), loaded->Controls.size());
        for (std::size_t i = 0; i < dialog->Controls.size(); ++i) {
            // The type tells whether the stored class name created the right class, and the style
            // tells whether the right control is in this place.
            EXPECT_EQ(dialog->Controls[i]->GetType(), loaded->Controls[i]->GetType()) << i;
            EXPECT_EQ(dialog->Controls[i]->Style, loaded->Controls[i]->Style) << i;
        }
        EXPECT_EQ(L"line one\nline two", loaded->Controls[0]->UserData);
        // Letters outside ASCII have to survive the text encoding of both forms.
        EXPECT_EQ(L"Grüße", ControlAs<gui::LabelResource>(*loaded, 3).Caption);
        EXPECT_EQ(Rect(0, 0, 64, 32),
                  ControlAs<gui::CompositePictureResource>(*loaded, 2).List.at(1).TexCoords);
        EXPECT_EQ(4, ControlAs<gui::ComboBoxResource>(*loaded, 10).ListBox.ItemInterval);
        EXPECT_EQ(L"v", ControlAs<gui::ComboBoxResource>(*loaded, 10).Button.Caption);
        EXPECT_EQ(-3, ControlAs<gui::ProgressBarResource>(*loaded, 11).OffsetX);
        EXPECT_EQ(70, ControlAs<gui::MultiButtonResource>(*loaded, 12).Items.at(0).ToolTip);
        EXPECT_EQ(120, ControlAs<gui::SelectorBaseResource>(*loaded, 15).SelectorList.MaxHeight);
        EXPECT_EQ(0xFF336699u,
                  ControlAs<gui::ColorSelectorResource>(*loaded, 16).Items.at(0).Value);
        const auto& texts = ControlAs<gui::TextSelectorResource>(*loaded, 17);
        EXPECT_EQ(L"B", texts.Items.at(1).Text);
        EXPECT_EQ(0x80FFFFFFu, texts.TextColor);
        // Covers the fields not checked by name: one that was written but lost in reading would
        // come out as its default and change the bytes.
        EXPECT_EQ(bytes, SaveDialogFile(form, *loaded)) << "rewritten byte for byte";
    }
}

// ---- Damaged files ----

struct DamagedFile {
    // Shown in the trace, so a failure tells which damage was not caught.
    const char* name;
    std::function<std::string(Form)> make;
};

// Keeps everything up to and including the first marker. It throws when the marker is absent, so a
// case cannot pass on a cut that was not made.
std::string CutAfter(const std::string& bytes, const std::string& marker) {
    const std::size_t at = bytes.find(marker);
    if (at == std::string::npos) throw std::runtime_error("no marker " + marker);
    return bytes.substr(0, at + marker.size());
}

// Puts a zero byte behind each character, which is little-endian UTF-16 for ASCII text: "Hi"
// becomes H, 0, i, 0. The length that precedes a text in the file is not included.
std::string Utf16(const std::string& ascii) {
    std::string units;
    for (char c : ascii) {
        units += c;
        units += '\0';
    }
    return units;
}

// A dialog of a scroll bar and a list box, then an item that names an object the file made
// earlier: the list box (already adopted) or the list box's vertical bar (a part of it).
// Objects: the dialog 0 (parts 1, 2), the bar 3 (parts 4, 5), the list box 6 (parts 7, 8)
// and its vertical bar 9; classes: the declared control 5, the bar 6, the list box 7.
std::string DialogWithReferenceItem(const std::string& reference) {
    gui::DialogResource dialog;
    dialog.Controls.push_back(std::make_unique<gui::ScrollBarResource>());
    dialog.Controls.push_back(std::make_unique<gui::ListBoxResource>());
    std::string xml = SaveDialogFile(Form::Xml, dialog);
    // Raises the stored count to suit the added item, so the reader really gets to it and does not
    // stop after two.
    xml = Replace(xml, "<count>2</count>", "<count>3</count>");
    // Places the item last, after the objects it names have been read.
    return Replace(xml, "\t</Controls>", "\t\t" + reference + "\n\t</Controls>");
}

const std::vector<DamagedFile>& DamagedFiles() {
    // Built once on first use. The makers run later, once per form, and start from a fresh copy of
    // the fixture each time.
    static const std::vector<DamagedFile> files = {
        {"cut after the header",
         [](Form form) {
             const std::string bytes = GuiFixture("dialog", form);
             return form == Form::Xml ? CutAfter(bytes, "version=\"4\">\n")
                                      : bytes.substr(0, 4 + 22 + 9);
         }},
        {"cut inside the dialog's base part",
         [](Form form) {
             const std::string bytes = GuiFixture("dialog", form);
             return form == Form::Xml ? CutAfter(bytes, "</Style>")
                                      : CutAfter(bytes, Utf16("dialog.dds"));
         }},
        {"cut after the first control",
         [](Form form) {
             // In the binary form the cut lies behind the label's caption, and 16 zero bytes take
             // the place of its colour of four floats. The file thus ends exactly between the two
             // controls.
             const std::string bytes = GuiFixture("dialog", form);
             return form == Form::Xml ? CutAfter(bytes, "</Color>\n\t\t</item>\n")
                                      : CutAfter(bytes, Utf16("Hello")) + std::string(16, '\0');
         }},
        {"cut inside the list box's vertical bar",
         [](Form form) {
             // The binary cut counts from the end because the list box is the last control in the
             // file.
             const std::string bytes = GuiFixture("dialog", form);
             return form == Form::Xml ? CutAfter(bytes, "<ControlId>3</ControlId>")
                                      : bytes.substr(0, bytes.size() - 200);
         }},
        {"cut before the last byte",
         [](Form form) {
             // The XML cut leaves the dialog complete but drops the closing tag of the whole
             // document, so a reader that stops after the dialog would miss it.
             const std::string bytes = GuiFixture("dialog", form);
             return form == Form::Xml ? CutAfter(bytes, "</Dialog>\n")
                                      : bytes.substr(0, bytes.size() - 1);
         }},
        {"an unknown export key",
         [](Form form) {
             // The changed key has the same length, so in the binary form the length before it
             // still fits and just the name is wrong.
             const std::string bytes = GuiFixture("dialog", form);
             return form == Form::Xml ? Replace(bytes, "\"Label\"", "\"Lable\"")
                                      : Replace(bytes, "Label", "Lable");
         }},
        {"a window resource among the controls",
         [](Form form) {
             // Icon is a registered key, so the name itself resolves; the class is refused because
             // it is not a control. The binary form also changes the length before the name from 5
             // to 4.
             const std::string bytes = GuiFixture("dialog", form);
             return form == Form::Xml ? Replace(bytes, "\"Label\"", "\"Icon\"")
                                      : Replace(bytes, std::string("\x05\0\0\0Label", 9),
                                                std::string("\x04\0\0\0Icon", 8));
         }},
        {"a control count beyond the input",
         [](Form form) {
             // 100000 is 0x186A0, stored as a0 86 01 00. The bytes after the count are part of the
             // search so that it hits this count and not some other 2 in the file.
             const std::string bytes = GuiFixture("dialog", form);
             return form == Form::Xml ? Replace(bytes, "<count>2</count>", "<count>100000</count>")
                                      : Replace(bytes, std::string("\x02\0\0\0\0\0\0\0\x06\0", 10),
                                                std::string("\xa0\x86\x01\0\0\0\0\0\x06\0", 10));
         }},
        {"a list count beyond the input",
         [](Form form) {
             // 4000000000 is 0xEE6B2800, stored as 00 28 6b ee. It fits 32 bits unsigned but not
             // signed, so it also tests how the count is converted.
             const std::string bytes = GuiFixture("check-control", form);
             return form == Form::Xml
                        ? Replace(bytes, "<count>2</count>", "<count>4000000000</count>")
                        : Replace(bytes, std::string("\0\0\x02\0\0\0\0\0\0\0\x01\0", 12),
                                  std::string("\0\0\0\x28\x6b\xee\0\0\0\0\x01\0", 12));
         }},
        {"a missing item",
         [](Form form) {
             // The binary form loses 4 bytes of length and 10 of text. The reader then takes the
             // bytes that follow for the caption's length, so the error shows there or later.
             const std::string bytes = GuiFixture("dialog", form);
             return form == Form::Xml
                        ? Replace(bytes, "\t\t\t<Caption>Hello</Caption>\n", "")
                        : Replace(bytes, std::string("\x05\0\0\0", 4) + Utf16("Hello"), "");
         }},
    };
    return files;
}

TEST(GuiResourceFiles, DamagedFilesFailWithTheArchivesErrorAndFreeWhatTheyRead) {
    for (const DamagedFile& file : DamagedFiles()) {
        for (Form form : kForms) {
            SCOPED_TRACE(std::string(file.name) + ", " + gui_test::FormName(form));
            const std::string bytes = file.make(form);
            // Exceptions of another type fail the test. A huge count must therefore be refused by
            // the archive and not end in a failed allocation.
            EXPECT_THROW(LoadDialogFile(form, bytes), boost::archive::archive_exception);
        }
    }
}

TEST(GuiResourceFiles, AnItemNamingAnObjectReadBeforeIsRefusedNotOwnedTwice) {
    // The first item names the list box, which the dialog already owns, so accepting it would
    // delete the same object twice. The second names the bar inside the list box, which was not
    // allocated on its own and so cannot be deleted on its own.
    for (const std::string reference :
         {"<item class_id_reference=\"7\" object_id_reference=\"_6\"></item>",
          "<item class_id_reference=\"6\" object_id_reference=\"_9\"></item>"}) {
        SCOPED_TRACE(reference);
        EXPECT_THROW(LoadDialogFile(Form::Xml, DialogWithReferenceItem(reference)),
                     boost::archive::archive_exception);
    }
}

} // namespace
