#include "Common/Engine/RenderTypes.h"

namespace render {
namespace {

// 1/size and (size-1)/size; a target without pixels on this axis has nothing to scale (no
// infinities in the effect parameters).
void AxisFactors(std::int32_t size, float& inverse, float& ratio) {
    if (size == 0) {
        inverse = 0.0f;
        ratio = 0.0f;
        return;
    }
    const float s = static_cast<float>(size);
    inverse = 1.0f / s;
    ratio = (s - 1.0f) / s;
}

} // namespace

TLParams MakeTLParams(std::int32_t width, std::int32_t height) {
    TLParams factors;
    AxisFactors(width, factors.x, factors.z);
    AxisFactors(height, factors.y, factors.w);
    return factors;
}

Viewport Viewport::FromSize(std::int32_t width, std::int32_t height) {
    Viewport viewport;
    viewport.Width = width;
    viewport.Height = height;
    viewport.Factors = MakeTLParams(width, height);
    return viewport;
}

} // namespace render
