/*
 * Lays out a caption once and draws the stored result. Changes of text or style, Refresh and
 * property copies run UpdateTextLayout, which builds the display text, measures it, aligns it in
 * the client area and keeps its screen position. Draw then reads the stored text and position
 * without measuring again.
 */
#include "Common/GUI/Label.h"

#include <cmath>

#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"

namespace gui {

namespace {

// The row with the null handler closes the table, so new rows go above it.
const MessageMapEntry kLabelMap[] = {
    {MsgLeftDown, 0, 0, Handler(&Label::OnMouseDown)},
    {0, 0, 0, nullptr},
};

// With 100 available and a size of 40 the near edge gives 0, the far edge 60 and the centre 30. A
// field with both bits or neither counts as centred, and a text larger than the space gets a
// negative offset unless it is at the near edge.
float AlignOne(float available, float size, std::uint32_t field, std::uint32_t nearBit,
               std::uint32_t farBit) {
    if (field == nearBit) return 0.0f;
    if (field == farBit) return available - size;
    return (available - size) * 0.5f;
}

} // namespace

math::vec2 AlignInRect(float availableWidth, float availableHeight, float textWidth,
                       float textHeight, std::uint32_t style) {
    return math::vec2(
        AlignOne(availableWidth, textWidth, style & TextHorizontalMask, TextLeft, TextRight),
        AlignOne(availableHeight, textHeight, style & TextVerticalMask, TextTop, TextBottom));
}

const ClassInfo Label::kClassInfo = {&Window::kClassInfo, kLabelMap};

Label::Label() {
    SetTag(0xffff);
}

const ClassInfo* Label::GetClassInfo() const {
    return &kClassInfo;
}

void Label::BuildDisplayText() {
    render::Renderer* renderer = ::GetRenderer();
    // Without a renderer nothing can wrap the text, so the caption is shown as it is.
    if (!(GetStyle() & LabelWrap) || renderer == nullptr) {
        displayText_ = GetCaption();
        return;
    }
    render::WrapTextParams wrap;
    wrap.Text = GetCaption();
    wrap.Font = GetFontName();
    wrap.MaxWidth = static_cast<std::int32_t>(GetClientWidth());
    wrap.BreakCharacter = L'\n';
    renderer->WrapTextEx(wrap);
    displayText_ = wrap.Result;
}

void Label::UpdateTextLayout() {
    BuildDisplayText();
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (render::Renderer* renderer = ::GetRenderer()) {
        renderer->GetTextExtentFont(displayText_, GetFontName(), width, height);
    }
    // LabelWrap has the value of TextTop and LabelBackground that of TextBottom. A wrapped label
    // therefore sits at the top, one with a background at the bottom, and one with both is centred
    // vertically.
    const math::vec2 at =
        AlignInRect(GetClientWidth(), GetClientHeight(), static_cast<float>(width),
                    static_cast<float>(height), GetStyle() & TextAlignMask);
    textPos_ = ClientToScreen(at);
}

void Label::Draw(float depthScale) {
    if (!IsVisible()) return;
    if (GetStyle() & LabelBackground) DrawTexture(depthScale);
    render::Renderer* renderer = ::GetRenderer();
    if (renderer == nullptr) return;
    const Rect client = ClientToScreen(Rect(0.0f, 0.0f, GetClientWidth(), GetClientHeight()));
    const render::ClipRect clip = ToClipRect(client);
    // Centring can give half pixels, such as 30.5 for 40 in 101, so the position is floored to
    // whole ones.
    renderer->DrawTextFont(displayText_, GetFontName(),
                           math::vec3(std::floor(textPos_.x), std::floor(textPos_.y),
                                      static_cast<float>(GetZOrder()) * depthScale),
                           clip, color_.ToARGB());
}

void Label::CopyProperties(Window* source) {
    Window::CopyProperties(source);
    if (auto* label = dynamic_cast<Label*>(source)) {
        // Laid out again after the base copy, since the layout depends on this label's own
        // caption, font and size.
        UpdateTextLayout();
        color_ = label->color_;
    }
}

void Label::OnTextChanged() {
    UpdateTextLayout();
}

void Label::Refresh() {
    UpdateTextLayout();
    UpdateTextureIfNeeded();
}

void Label::OnStyleChanged(std::uint32_t, std::uint32_t) {
    UpdateTextLayout();
}

} // namespace gui
