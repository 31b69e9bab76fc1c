#pragma once

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/Texture.h"
#include "Common/GUI/Rect.h"

namespace gui {

// The texture coordinates of the five looks of a pixel rectangle that holds them side by side
// (normal, hovered, pressed, pressed and hovered, disabled), with half a texel added. A
// texture without size gives zero coordinates.
struct LookCoords {
    math::vec2 UV0[5];
    math::vec2 UV1[5];
};
LookCoords SliceLooks(const render::TexturePtr& texture, const Rect& pixels);

// An image with five looks cut from one texture, drawn at its own size.
class StateImage {
public:
    StateImage() = default;
    // From the texture and the pixel rectangle holding the five looks side by side.
    StateImage(render::TexturePtr texture, const Rect& pixels);

    // The look's quad at (x, y), Width x Height.
    void Draw(float x, float y, float depth, std::uint32_t look) const;

    float GetWidth() const { return width_; }
    float GetHeight() const { return height_; }
    const render::TexturePtr& GetTexture() const { return texture_; }
    const LookCoords& GetCoords() const { return coords_; }

private:
    float width_ = 0.0f;
    float height_ = 0.0f;
    render::TexturePtr texture_;
    LookCoords coords_{};
};

} // namespace gui
