/*
 * Turns raw resource fields into what a property editor shows. The text descriptors keep the
 * address of a value and format it anew on each GetText, so the text follows later changes. The
 * two style descriptors work on a shared 32-bit word: GetValue extracts their bits into shown_ and
 * returns its address, and SetValue writes back through the word. The tables at the end supply the
 * choices, and their values also fix which bits a style choice owns.
 */
#include "Common/GUI/Resources/ResourceFieldDescriptors.h"

#include <initializer_list>
#include <sstream>
#include <utility>

namespace gui {

namespace {

using common::FieldDescriptor;
using Items = common::EnumFieldDescriptor::Items;

// Values joined by ", ", each as the stream writes it: floats in general notation with six
// significant digits (10, 0.5, 10.5).
template <class T>
std::wstring JoinValues(std::initializer_list<T> values) {
    // The stream starts with the global locale, which can alter the decimal point and digit
    // grouping.
    std::wostringstream text;
    const wchar_t* separator = L"";
    for (const T& value : values) {
        text << separator << value;
        // Set after the first value, so no separator leads the text and an empty list gives an
        // empty string.
        separator = L", ";
    }
    return text.str();
}

} // namespace

// The Rect* parameter is what makes the cast in GetText valid, as the address is kept untyped.
GUIRectFieldDescriptor::GUIRectFieldDescriptor(Rect* rect, std::wstring name)
    : StaticFieldDescriptor(rect, FieldDescriptor::GuiRect, std::move(name)) {}

std::wstring GUIRectFieldDescriptor::GetText() const {
    const Rect& r = *static_cast<const Rect*>(GetData());
    // Left 10, Top 20, Right 110, Bottom 70 reads "10, 20, 100, 50"; GUIRectFullFieldDescriptor
    // shows the same rectangle as "10, 20, 110, 70".
    return JoinValues({r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top});
}

GUIRectFullFieldDescriptor::GUIRectFullFieldDescriptor(Rect* rect, std::wstring name)
    : StaticFieldDescriptor(rect, FieldDescriptor::GuiRectFull, std::move(name)) {}

std::wstring GUIRectFullFieldDescriptor::GetText() const {
    const Rect& r = *static_cast<const Rect*>(GetData());
    return JoinValues({r.Left, r.Top, r.Right, r.Bottom});
}

GUIColorFieldDescriptor::GUIColorFieldDescriptor(render::ColorValue* color, std::wstring name)
    : StaticFieldDescriptor(color, FieldDescriptor::GuiColor, std::move(name)) {}

std::wstring GUIColorFieldDescriptor::GetText() const {
    const render::ColorValue& c = *static_cast<const render::ColorValue*>(GetData());
    return JoinValues({c.R, c.G, c.B, c.A});
}

GUIColorDWFieldDescriptor::GUIColorDWFieldDescriptor(std::uint32_t* color, std::wstring name)
    : StaticFieldDescriptor(color, FieldDescriptor::GuiColorWord, std::move(name)) {}

std::wstring GUIColorDWFieldDescriptor::GetText() const {
    const std::uint32_t word = *static_cast<const std::uint32_t*>(GetData());
    // 0xFF8040C0 reads "128, 64, 192". The parts stay 32-bit numbers, so the stream writes digits
    // and not characters.
    return JoinValues({(word >> 16) & 0xFFu, (word >> 8) & 0xFFu, word & 0xFFu});
}

GUIToolTipFieldDescriptor::GUIToolTipFieldDescriptor(std::int32_t* id, std::wstring name)
    : StaticFieldDescriptor(id, FieldDescriptor::GuiToolTip, std::move(name)) {}

std::wstring GUIToolTipFieldDescriptor::GetText() const {
    // Signed, so an id of -1 reads "-1".
    return std::to_wstring(*static_cast<const std::int32_t*>(GetData()));
}

GUISizeFieldDescriptor::GUISizeFieldDescriptor(Size* size, std::wstring name)
    : StaticFieldDescriptor(size, FieldDescriptor::GuiSize, std::move(name)) {}

std::wstring GUISizeFieldDescriptor::GetText() const {
    const Size& s = *static_cast<const Size*>(GetData());
    return JoinValues({s.CX, s.CY});
}

GUIMultiStringFieldDescriptor::GUIMultiStringFieldDescriptor(std::wstring* text, std::wstring name)
    : StaticFieldDescriptor(text, FieldDescriptor::GuiMultiString, std::move(name)) {}

std::wstring GUIMultiStringFieldDescriptor::GetText() const {
    return *static_cast<const std::wstring*>(GetData());
}

StyleFieldDescriptor::StyleFieldDescriptor(std::uint32_t* word, std::wstring name,
                                           std::uint32_t bits)
    : EnumFieldDescriptor(word, std::move(name), ConvertedStorage{}), bits_(bits) {
    const Items& items = common::BoolFieldDescriptor::GetBoolItems();
    SetItems(items.data(), items.data() + items.size());
}

// With several bits in bits_, a word holding only some of them counts as false: bits 0x3 and word
// 0x1 give 0. The result points at shown_, which the next call overwrites.
const int* StyleFieldDescriptor::GetValue() {
    shown_ = (Word() & bits_) == bits_ ? 1 : 0;
    return &shown_;
}

// The value must not be null. Clearing 0x10 in 0x30 leaves 0x20.
void StyleFieldDescriptor::SetValue(const int* value) {
    if (*value != 0) {
        Word() |= bits_;
    } else {
        Word() &= ~bits_;
    }
}

StyleEnumFieldDescriptor::StyleEnumFieldDescriptor(std::uint32_t* word, std::wstring name,
                                                   const Items& items)
    : EnumFieldDescriptor(word, std::move(name), ConvertedStorage{}) {
    SetItems(items.data(), items.data() + items.size());
    // The horizontal alignment table gives 0x10000 | 0x20000 | 0 = 0x30000. A zero item adds no
    // bit; it stands for the field being clear.
    for (const Item& item : items)
        mask_ |= static_cast<std::uint32_t>(item.value);
}

// Word 0x90010 with mask 0x30000 gives 0x10000, Left; the vertical mask 0xC0000 finds 0x80000,
// Bottom, in the same word.
const int* StyleEnumFieldDescriptor::GetValue() {
    shown_ = static_cast<int>(Word() & mask_);
    return &shown_;
}

// The old field is cleared first, or Left changed to Right would leave both bits set: 0x90010
// becomes 0x80010, then 0xA0010. The value itself is not masked, so it has to come from the table.
void StyleEnumFieldDescriptor::SetValue(const int* value) {
    Word() = (Word() & ~mask_) | static_cast<std::uint32_t>(*value);
}

const Items& StyleTables::WindowResize() {
    static const Items items{{0x800, L"NoResize"},
                             {0x1000, L"VerticalResize"},
                             {0x2000, L"HorizontalResize"},
                             {0x4000, L"FullResize"}};
    return items;
}

const Items& StyleTables::AlphaMask() {
    static const Items items{{0, L"Default"}, {2, L"From Childs"}, {4, L"From Texture"}};
    return items;
}

const Items& StyleTables::WindowStyle() {
    static const Items items{{1, L"Child"}, {2, L"Overlapped"}, {4, L"Popup"}};
    return items;
}

const Items& StyleTables::DialogPlacement() {
    static const Items items{
        {0, L"Client"}, {0x10000, L"Center"}, {0x20000, L"CenterMouse"}, {0x30000, L"AbsAlign"}};
    return items;
}

const Items& StyleTables::HorizontalAlignment() {
    static const Items items{{0x10000, L"Left"}, {0x20000, L"Right"}, {0, L"Center"}};
    return items;
}

const Items& StyleTables::VerticalAlignment() {
    static const Items items{{0x40000, L"Top"}, {0x80000, L"Bottom"}, {0, L"Center"}};
    return items;
}

// Plain numbers for a field of its own; they are not bits of a style word.
const Items& StyleTables::ProgressType() {
    static const Items items{{0, L"Texture"}, {1, L"Color"}, {2, L"Masked"}};
    return items;
}

const Items& StyleTables::ComboBoxStyle() {
    static const Items items{{0x400000, L"DropDown"}, {0x800000, L"DropDownList"}};
    return items;
}

} // namespace gui
