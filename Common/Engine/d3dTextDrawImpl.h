#pragma once
#include <cstdint>

#include "Common/Engine/FontTable.h"
#include "Common/Engine/d3dFontEffect.h"
#include "Platform/Direct3D9/D3D9.h"

namespace render {
namespace d3dRender {

class d3dRenderer;

// The Direct3D text drawer: glyph quads of one font written straight into a locked dynamic
// vertex buffer of 300 quads, drawn whenever it is full and at End.
class d3dTextDrawImpl : public TextDrawImpl {
public:
    // A glyph corner: position, colour, texture coordinates.
    struct Vertex {
        float X, Y, Z;
        std::uint32_t Color;
        float U, V;
    };
    static constexpr std::uint32_t kQuads = 300;
    static constexpr std::uint32_t kBufferBytes = kQuads * 6 * sizeof(Vertex); // 43200
    static constexpr std::uint32_t kFVF = 0x142; // position, diffuse colour, one texture pair

    // Takes the font effect from the renderer's registry (or makes and registers it) and
    // creates the buffer; a buffer that cannot be made is logged and the drawer draws nothing.
    explicit d3dTextDrawImpl(d3dRenderer& renderer);
    ~d3dTextDrawImpl() override;
    d3dTextDrawImpl(const d3dTextDrawImpl&) = delete;
    d3dTextDrawImpl& operator=(const d3dTextDrawImpl&) = delete;

    void Begin(FontEntry& font) override;
    // Draws what is pending and leaves the buffer unlocked.
    void End() override;
    // Tab, space, carriage return and line feed move the pen; other characters are glyphs.
    void DrawText(const QueuedText& text, const math::vec3& position, std::uint32_t color) override;
    // As DrawText, without what lies outside the rectangle: lines outside are skipped, cut
    // lines and glyphs have their texture coordinates moved with their edges.
    void DrawTextClipped(const QueuedText& text, const math::vec3& position, const ClipRect& clip,
                         std::uint32_t color) override;

    void OnLostDevice();
    void OnResetDevice();

    platform::IDirect3DVertexBuffer9* GetBuffer() const { return buffer_; }
    bool IsLocked() const { return write_ != nullptr; }
    std::uint32_t GetQuadCount() const { return quads_; }

private:
    struct LineClip;

    void CreateBuffer();
    void Lock();
    void Unlock();
    void DrawPending();
    void Write(const std::wstring& text, const math::vec3& position, const ClipRect* clip,
               std::uint32_t color);
    void WriteQuad(float left, float right, float top, float bottom, const math::vec4& uv, float z,
                   std::uint32_t color);

    const FontResource* font_ = nullptr;
    d3dFontEffectPtr effect_;
    d3dRenderer& renderer_;
    platform::IDirect3DVertexBuffer9* buffer_ = nullptr;
    std::uint32_t quads_ = 0;
    // Where the next vertex goes; null while the buffer is not locked.
    Vertex* write_ = nullptr;
    bool begun_ = false;
};

} // namespace d3dRender
} // namespace render
