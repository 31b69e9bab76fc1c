/*
 * Turns the vertex bytes held by the recording renderer into rectangles a test can compare, and
 * gives tests a font with known metrics. FlushQuads decodes one flush of the shared window
 * manager's batches, and OfType filters its result without changing the order.
 */
#include "Common/GUI/Support/DrawnQuads.h"

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/Engine/FontResource.h"
#include "Common/GUI/Buffer.h"
#include "Common/GUI/WindowManager.h"

namespace gui_test {

std::vector<DrawnQuad> FlushQuads(RecordingRenderer& renderer) {
    // Draws recorded before this call are dropped, so the result holds this flush alone.
    renderer.Draws.clear();
    gui::WindowManager::Instance().GetBatches().Flush();
    std::vector<DrawnQuad> quads;
    for (const RecordedDraw& draw : renderer.Draws) {
        const std::int32_t count =
            static_cast<std::int32_t>(draw.Vertices.size()) / (draw.Stride > 0 ? draw.Stride : 1);
        // Four vertices make one quad, with v and v + 2 as opposite corners. An incomplete group
        // is skipped: 10 vertices give quads at 0 and 4.
        for (std::int32_t v = 0; v + 3 < count; v += 4) {
            DrawnQuad quad;
            quad.Rect = gui::Rect(draw.FloatAt(v, 0), draw.FloatAt(v, 4), draw.FloatAt(v + 2, 0),
                                  draw.FloatAt(v + 2, 4));
            // Both vertex layouts start with three position floats at bytes 0, 4 and 8. Byte 12
            // then holds either two UV floats or one packed colour word.
            quad.Depth = draw.FloatAt(v, 8);
            if (draw.Format == gui::FormatTex) {
                quad.Type = DrawnQuad::Textured;
                quad.UV0 = math::vec2(draw.FloatAt(v, 12), draw.FloatAt(v, 16));
                quad.UV1 = math::vec2(draw.FloatAt(v + 2, 12), draw.FloatAt(v + 2, 16));
                quad.Texture = draw.Texture;
            } else {
                quad.Type =
                    draw.Subset.Type == geometry::LineList ? DrawnQuad::Frame : DrawnQuad::Fill;
                quad.Color = draw.WordAt(v, 12);
            }
            quads.push_back(quad);
        }
    }
    renderer.Draws.clear();
    return quads;
}

std::vector<DrawnQuad> OfType(const std::vector<DrawnQuad>& quads, DrawnQuad::Kind type) {
    std::vector<DrawnQuad> result;
    for (const DrawnQuad& quad : quads) {
        if (quad.Type == type) result.push_back(quad);
    }
    return result;
}

void InstallFixedFont(RecordingRenderer& renderer, const std::wstring& name) {
    render::FontResource font = render::FontResource::MakeEmpty();
    font.Glyphs = {math::vec4(0, 0, 8, 16)};
    font.Tables.resize(1);
    font.SizeFactor = 1.0f;
    // A unique-key map's emplace keeps an entry that is already there, so the old font has to go
    // first.
    renderer.GetFontTable().GetEntries().erase(name);
    renderer.GetFontTable().GetEntries().emplace(name, render::FontEntry(font));
}

std::list<render::QueuedText>& QueuedTexts(RecordingRenderer& renderer, const std::wstring& name) {
    return renderer.GetFontTable().GetFont(name).Queue;
}

} // namespace gui_test
