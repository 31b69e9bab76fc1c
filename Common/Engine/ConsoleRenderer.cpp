#include "Common/Engine/ConsoleRenderer.h"

namespace render {

ConsoleRenderer::ConsoleRenderer() {
    windowed_ = true;
}

ConsoleRenderer::~ConsoleRenderer() = default;

} // namespace render
