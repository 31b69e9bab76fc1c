/*
 * Draws text items centred in the rectangle they are given and copies its texts and colour from
 * another selector of the same type.
 */
#include "Common/GUI/TextSelector.h"

#include <cmath>

#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"

namespace gui {

void TextSelector::CopyProperties(Window* source) {
    SelectorBase::CopyProperties(source);
    // A source of another type gives just its SelectorBase part; the texts and colour here stay.
    if (auto* selector = dynamic_cast<TextSelector*>(source)) {
        texts_ = selector->texts_;
        textColor_ = selector->textColor_;
    }
}

void TextSelector::DrawItem(std::int32_t index, const Rect& rect, float depth, std::int32_t) const {
    render::Renderer* renderer = ::GetRenderer();
    if (renderer == nullptr || index < 0 || index >= GetItemCount()) return;
    const std::wstring& text = texts_[index];
    std::int32_t w = 0;
    std::int32_t h = 0;
    renderer->GetTextExtentFont(text, GetFontName(), w, h);
    const render::ClipRect clip = ToClipRect(rect);
    renderer->DrawTextFont(
        text, GetFontName(),
        math::vec3(std::floor(rect.Left + (rect.Right - rect.Left - static_cast<float>(w)) * 0.5f),
                   std::floor(rect.Top + (rect.Bottom - rect.Top - static_cast<float>(h)) * 0.5f),
                   depth),
        clip, textColor_);
}

} // namespace gui
