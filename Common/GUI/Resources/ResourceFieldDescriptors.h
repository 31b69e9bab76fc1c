#pragma once
// The GUI's own field descriptors: values shown as text (rectangles, colours, sizes, tooltip
// ids, texts with line breaks) and the bits and bit fields of a style word; and the tables of
// style values the editor offers.
#include <cstdint>
#include <string>

#include "Common/Engine/ColorValue.h"
#include "Common/GUI/Rect.h"
#include "Common/GameComponents/FieldDescriptors/EnumFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/StaticFieldDescriptor.h"

namespace gui {

// "left, top, width, height".
class GUIRectFieldDescriptor : public common::StaticFieldDescriptor {
public:
    GUIRectFieldDescriptor(Rect* rect, std::wstring name);
    std::wstring GetText() const override;
};

// "left, top, right, bottom".
class GUIRectFullFieldDescriptor : public common::StaticFieldDescriptor {
public:
    GUIRectFullFieldDescriptor(Rect* rect, std::wstring name);
    std::wstring GetText() const override;
};

// "r, g, b, a" as the float channels.
class GUIColorFieldDescriptor : public common::StaticFieldDescriptor {
public:
    GUIColorFieldDescriptor(render::ColorValue* color, std::wstring name);
    std::wstring GetText() const override;
};

// A colour word 0xAARRGGBB as "red, green, blue" bytes; alpha is not shown.
class GUIColorDWFieldDescriptor : public common::StaticFieldDescriptor {
public:
    GUIColorDWFieldDescriptor(std::uint32_t* color, std::wstring name);
    std::wstring GetText() const override;
};

// A string-table id in decimal.
class GUIToolTipFieldDescriptor : public common::StaticFieldDescriptor {
public:
    GUIToolTipFieldDescriptor(std::int32_t* id, std::wstring name);
    std::wstring GetText() const override;
};

// "cx, cy".
class GUISizeFieldDescriptor : public common::StaticFieldDescriptor {
public:
    GUISizeFieldDescriptor(Size* size, std::wstring name);
    std::wstring GetText() const override;
};

// A text as it is, line breaks included.
class GUIMultiStringFieldDescriptor : public common::StaticFieldDescriptor {
public:
    GUIMultiStringFieldDescriptor(std::wstring* text, std::wstring name);
    std::wstring GetText() const override;
};

// One flag of a style word, shown as false or true: true when every bit of Bits is set.
class StyleFieldDescriptor : public common::EnumFieldDescriptor {
public:
    StyleFieldDescriptor(std::uint32_t* word, std::wstring name, std::uint32_t bits);

    const int* GetValue() override;
    // Non-zero sets the bits, zero clears them.
    void SetValue(const int* value) override;

    std::uint32_t GetBits() const { return bits_; }

private:
    std::uint32_t& Word() const { return *static_cast<std::uint32_t*>(GetData()); }

    int shown_ = 0;
    std::uint32_t bits_;
};

// A bit field of a style word chosen from a table; the field is every bit of the table's
// values. A word whose field holds no item's value shows that value all the same.
class StyleEnumFieldDescriptor : public common::EnumFieldDescriptor {
public:
    StyleEnumFieldDescriptor(std::uint32_t* word, std::wstring name,
                             const common::EnumFieldDescriptor::Items& items);

    const int* GetValue() override;
    // Replaces the field's bits with the value.
    void SetValue(const int* value) override;

    std::uint32_t GetMask() const { return mask_; }

private:
    std::uint32_t& Word() const { return *static_cast<std::uint32_t*>(GetData()); }

    int shown_ = 0;
    std::uint32_t mask_ = 0;
};

// The style values the editor offers, each table in its order; they live until exit.
struct StyleTables {
    static const common::EnumFieldDescriptor::Items& WindowResize();
    static const common::EnumFieldDescriptor::Items& AlphaMask();
    static const common::EnumFieldDescriptor::Items& WindowStyle();
    static const common::EnumFieldDescriptor::Items& DialogPlacement();
    static const common::EnumFieldDescriptor::Items& HorizontalAlignment();
    static const common::EnumFieldDescriptor::Items& VerticalAlignment();
    static const common::EnumFieldDescriptor::Items& ProgressType();
    static const common::EnumFieldDescriptor::Items& ComboBoxStyle();
};

} // namespace gui
