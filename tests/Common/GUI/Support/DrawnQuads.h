#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/FontTable.h"
#include "Common/GUI/Rect.h"
#include "Common/GUI/Support/RecordingRenderer.h"

namespace gui_test {

// One rectangle the GUI batches drew: a fill, an outline or a textured quad.
struct DrawnQuad {
    enum Kind { Fill, Frame, Textured } Type = Fill;
    gui::Rect Rect;
    float Depth = 0.0f;
    // Textured quads.
    math::vec2 UV0;
    math::vec2 UV1;
    render::TexturePtr Texture;
    // Fills and outlines.
    std::uint32_t Color = 0;
};

// Flushes the manager's batches and returns the quads the renderer received, textured ones
// first (the order the batches commit in), then the coloured ones.
std::vector<DrawnQuad> FlushQuads(RecordingRenderer& renderer);
// The quads of one kind.
std::vector<DrawnQuad> OfType(const std::vector<DrawnQuad>& quads, DrawnQuad::Kind type);

// A font whose every character is 8 x 16 pixels, installed under the name.
void InstallFixedFont(RecordingRenderer& renderer, const std::wstring& name = L"Default");
// The texts queued for the font this frame.
std::list<render::QueuedText>& QueuedTexts(RecordingRenderer& renderer,
                                           const std::wstring& name = L"Default");

} // namespace gui_test
