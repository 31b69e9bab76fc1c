#pragma once
#include <cstdint>

#include "Common/BaseComponents/Math/Color.h"
#include "Common/Engine/Renderer.h"

namespace engine_test {

// A renderer that draws nothing at the lowest graphics detail, for code that does less there.
class LowDetailRenderer : public render::Renderer {
public:
    LowDetailRenderer() { SetDetailLevel(0); }
    void ClearView(std::uint32_t, const math::color4&, float, std::uint32_t) override {}
    const render::Viewport* GetViewport() const override { return nullptr; }
};

} // namespace engine_test
