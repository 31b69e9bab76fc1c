/*
 * Cuts a strip of five equal looks out of one texture and draws one of them as a quad. The
 * constructor works out the size and the texture coordinates once, so Draw just picks a pair by
 * index.
 */
#include "Common/GUI/StateImage.h"

#include "Common/GUI/WindowManager.h"

namespace gui {

LookCoords SliceLooks(const render::TexturePtr& texture, const Rect& pixels) {
    LookCoords coords{};
    if (!texture) return coords;
    const render::TextureDesc desc = texture->GetDescription();
    if (desc.Width == 0 || desc.Height == 0) return coords;
    const float w = static_cast<float>(desc.Width);
    const float h = static_cast<float>(desc.Height);
    // One look is a fifth of the strip: for Left 0 and Right 100, s is 20 and look 2 runs from
    // pixel 40 to 60.
    const float s = (pixels.Right - pixels.Left) * 0.2f;
    for (int i = 0; i < 5; ++i) {
        const float fi = static_cast<float>(i);
        coords.UV0[i] = math::vec2((pixels.Left + fi * s) / w + 1.0f / (2.0f * w),
                                   pixels.Top / h + 1.0f / (2.0f * h));
        coords.UV1[i] = math::vec2((pixels.Left + (fi + 1.0f) * s) / w + 1.0f / (2.0f * w),
                                   pixels.Bottom / h + 1.0f / (2.0f * h));
    }
    return coords;
}

// SliceLooks reads texture_, so that member must stay declared before coords_.
StateImage::StateImage(render::TexturePtr texture, const Rect& pixels)
    : width_((pixels.Right - pixels.Left) * 0.2f), height_(pixels.Bottom - pixels.Top),
      texture_(std::move(texture)), coords_(SliceLooks(texture_, pixels)) {}

void StateImage::Draw(float x, float y, float depth, std::uint32_t look) const {
    // Looks past the fifth have no coordinates; they draw nothing rather than read beyond.
    if (look >= 5) return;
    WindowManager::Instance().GetBatches().DrawTexturedRect(
        Rect(x, y, x + width_, y + height_), depth, texture_, coords_.UV0[look], coords_.UV1[look]);
}

} // namespace gui
