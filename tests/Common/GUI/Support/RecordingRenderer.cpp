/*
 * Stands in for a drawing back end by copying what each queued draw contains, so that tests can
 * inspect it later. QueueDraw fills a RecordedDraw, whose FloatAt and WordAt then read single
 * values out of the copied bytes. LockARGB serves texels registered through SetPixels and falls
 * back to the console renderer for other textures.
 */
#include "Common/GUI/Support/RecordingRenderer.h"

#include <algorithm>
#include <cstring>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/Engine/ConsoleMesh.h"
#include "Common/GUI/GuiEffects.h"

namespace gui_test {

// The caller keeps the four bytes read within Vertices. With a stride of 20, vertex 2 at offset 4
// reads bytes 44 to 47. Copying with memcpy avoids alignment and aliasing trouble in the byte
// buffer.
float RecordedDraw::FloatAt(std::int32_t vertex, std::int32_t offset) const {
    float value;
    std::memcpy(&value, Vertices.data() + vertex * Stride + offset, sizeof value);
    return value;
}

std::uint32_t RecordedDraw::WordAt(std::int32_t vertex, std::int32_t offset) const {
    std::uint32_t value;
    std::memcpy(&value, Vertices.data() + vertex * Stride + offset, sizeof value);
    return value;
}

void RecordingRenderer::QueueDraw(render::RenderMeshPtr mesh, const render::MeshSubset& subset,
                                  render::EffectInstance& instance) {
    RecordedDraw draw;
    draw.Instance = &instance;
    if (auto* texture = dynamic_cast<gui::TextureEffectInstanceBase*>(&instance)) {
        draw.Texture = texture->GetTexture();
    }
    draw.Subset = subset;
    auto* console = dynamic_cast<render::ConsoleMesh*>(mesh.get());
    // Other mesh types are still recorded, but with no vertices and a stride of 0, which
    // FlushQuads guards against when it divides.
    if (console != nullptr) {
        draw.Format = console->GetVertexFormat();
        draw.Stride = console->GetStride();
        const render::VertexLock vertices = console->LockVertices(0, 0);
        const auto* bytes = static_cast<const std::uint8_t*>(vertices.Data);
        draw.Vertices.assign(bytes, bytes + subset.VertexCount * draw.Stride);
        console->UnlockVertices();
        // Everything but a line list is counted as separate triangles: 2 triangles give 6 indices,
        // 4 lines give 8.
        const std::int32_t perPrimitive = subset.Type == geometry::LineList ? 2 : 3;
        const render::IndexLock indices = console->LockIndices(0, 0);
        draw.Indices.assign(indices.Data, indices.Data + subset.PrimitiveCount * perPrimitive);
        console->UnlockIndices();
    }
    Draws.push_back(std::move(draw));
}

render::LockedSurface RecordingRenderer::LockARGB(render::TexturePtr texture,
                                                  const render::ClipRect* source,
                                                  std::int32_t width, std::int32_t height,
                                                  std::int32_t fitMode,
                                                  const render::SurfaceSelector& layer) {
    // Counts each call, including those passed on to the console renderer.
    ++Locks;
    auto it = pixels_.find(texture.get());
    if (it == pixels_.end()) {
        return ConsoleRenderer::LockARGB(texture, source, width, height, fitMode, layer);
    }
    const Pixels& all = it->second;
    render::ClipRect rect{0, 0, all.Width, all.Height};
    if (source != nullptr) rect = *source;
    // Right and Bottom are clamped against the already clamped Left and Top, so the size cannot
    // become negative. On a texture 8 wide, a source from 10 to 12 becomes 8 to 8, with width 0.
    rect.Left = std::clamp(rect.Left, 0, all.Width);
    rect.Right = std::clamp(rect.Right, rect.Left, all.Width);
    rect.Top = std::clamp(rect.Top, 0, all.Height);
    rect.Bottom = std::clamp(rect.Bottom, rect.Top, all.Height);
    render::LockedSurface record;
    record.Mode = render::LockRead;
    record.Width = rect.Right - rect.Left;
    record.Height = rect.Bottom - rect.Top;
    record.BytesPerTexel = 4;
    record.Pitch = record.Width * 4;
    const std::size_t bytes = static_cast<std::size_t>(record.Pitch) * record.Height;
    // An empty rectangle still gets one byte, so Pixels points at real storage. The record owns
    // the buffer, which makes it independent of the stored texels.
    record.OwnedPixels.reset(new std::uint8_t[bytes > 0 ? bytes : 1]());
    record.Pixels = record.OwnedPixels.get();
    for (std::int32_t y = 0; y < record.Height; ++y) {
        // The destination advances in bytes, the source in texels. For a texture 8 wide and a
        // rectangle with Left 2, Right 5 and Top 1, the first row starts at texel 10 and copies 12
        // bytes.
        std::memcpy(record.Pixels + y * record.Pitch,
                    all.Texels.data() + (rect.Top + y) * all.Width + rect.Left,
                    static_cast<std::size_t>(record.Pitch));
    }
    return record;
}

void RecordingRenderer::SetPixels(const render::TexturePtr& texture, std::int32_t width,
                                  std::int32_t height, std::vector<std::uint32_t> texels) {
    // The key is the bare address and holds no reference, so the test keeps the texture alive. A
    // second call replaces the pixels. The vector must hold width x height texels, since LockARGB
    // relies on it.
    pixels_[texture.get()] = Pixels{width, height, std::move(texels)};
}

render::TexturePtr MakeSizedTexture(std::int32_t width, std::int32_t height) {
    render::TextureDesc desc;
    desc.Type = render::TexturePlain;
    desc.Usage = render::UsageRenderTarget;
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.Format = render::FormatA8R8G8B8;
    return new render::Texture(desc);
}

} // namespace gui_test
