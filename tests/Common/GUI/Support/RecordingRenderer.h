#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/Texture.h"

namespace gui_test {

// One draw handed to the renderer's queue: what it was drawn with and the bytes it drew.
struct RecordedDraw {
    const render::EffectInstance* Instance = nullptr;
    // The instance's texture, for the GUI's texture instances.
    render::TexturePtr Texture;
    std::uint32_t Format = 0;
    std::int32_t Stride = 0;
    render::MeshSubset Subset;
    std::vector<std::uint8_t> Vertices;
    std::vector<std::uint16_t> Indices;

    // The vertex's float at that byte offset.
    float FloatAt(std::int32_t vertex, std::int32_t offset) const;
    std::uint32_t WordAt(std::int32_t vertex, std::int32_t offset) const;
};

// The console back end, recording every QueueDraw and answering LockARGB with the pixels a
// test gave the texture.
class RecordingRenderer : public render::ConsoleRenderer {
public:
    void QueueDraw(render::RenderMeshPtr mesh, const render::MeshSubset& subset,
                   render::EffectInstance& instance) override;
    // The texture's given pixels inside the source rectangle; the console's 1 x 1 pixel for
    // textures without pixels.
    render::LockedSurface LockARGB(render::TexturePtr texture, const render::ClipRect* source,
                                   std::int32_t width, std::int32_t height, std::int32_t fitMode,
                                   const render::SurfaceSelector& layer) override;

    // Row-major ARGB texels of a texture of that size.
    void SetPixels(const render::TexturePtr& texture, std::int32_t width, std::int32_t height,
                   std::vector<std::uint32_t> texels);

    std::vector<RecordedDraw> Draws;
    std::int32_t Locks = 0;

private:
    struct Pixels {
        std::int32_t Width = 0;
        std::int32_t Height = 0;
        std::vector<std::uint32_t> Texels;
    };
    std::map<const render::Texture*, Pixels> pixels_;
};

// A texture of that size (a render target of the console back end: size, no file).
render::TexturePtr MakeSizedTexture(std::int32_t width, std::int32_t height);

} // namespace gui_test
