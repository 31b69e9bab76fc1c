#pragma once
#include <cstdint>
#include <string>

#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GUI/Window.h"

namespace gui {

// Style bits of the text controls: horizontal alignment in 0x30000 (left, right, otherwise
// centred) and vertical alignment in 0xC0000 (top, bottom, otherwise centred). A label also
// wraps its caption with 0x40000 and draws its texture behind the text with 0x80000.
enum TextStyle : std::uint32_t {
    TextLeft = 0x10000,
    TextRight = 0x20000,
    TextHorizontalMask = 0x30000,
    TextTop = 0x40000,
    TextBottom = 0x80000,
    TextVerticalMask = 0xC0000,
    TextAlignMask = 0xF0000,
    LabelWrap = 0x40000,
    LabelBackground = 0x80000,
};

// Where a text of that size lies in the available area under the alignment bits of the
// style; centring keeps half pixels.
math::vec2 AlignInRect(float availableWidth, float availableHeight, float textWidth,
                       float textHeight, std::uint32_t style);

// A text aligned in the client area, optionally word-wrapped to its width. A left press does
// nothing.
class Label : public Window {
public:
    Label();

    const ClassInfo* GetClassInfo() const override;
    void Draw(float depthScale) override;
    void CopyProperties(Window* source) override;
    void OnTextChanged() override;
    void Refresh() override;
    void OnStyleChanged(std::uint32_t oldStyle, std::uint32_t newStyle) override;
    void OnMouseDown(const Message&) override {}
    // The display text and its screen position, from the caption, the style and the size.
    virtual void UpdateTextLayout();
    virtual void BuildDisplayText();

    void SetColor(const math::color4& color) { color_ = color; }
    const math::color4& GetColor() const { return color_; }
    const std::wstring& GetDisplayText() const { return displayText_; }
    const math::vec2& GetTextPos() const { return textPos_; }

    static const ClassInfo kClassInfo;

private:
    std::wstring displayText_;
    math::color4 color_{1.0f, 1.0f, 1.0f, 1.0f};
    math::vec2 textPos_;
};

} // namespace gui
