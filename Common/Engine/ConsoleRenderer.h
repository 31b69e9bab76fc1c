#pragma once
#include "Common/Engine/Renderer.h"

namespace render {

// The back end that draws nothing: the one the console tool creates, so that every part of
// the engine that asks for a renderer works without a display.
class ConsoleRenderer : public Renderer {
public:
    ConsoleRenderer();
    ~ConsoleRenderer() override;

    bool IsWindowed() const override { return true; }
};

} // namespace render
