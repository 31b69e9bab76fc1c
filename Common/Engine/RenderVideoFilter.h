#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/Engine/Texture.h"
#include "Platform/DirectShow/BaseVideoRenderer.h"

namespace render {

class Texture2DEffectInstance;

// The video renderer of a movie's filter graph: it takes 24-bit RGB frames, copies each into a
// texture (turned upright, opaque) and draws that texture as a whole frame of the process-wide
// renderer, as wide as the view's height and the movie's aspect ask, centred.
class RenderVideoFilter : public platform::CBaseVideoRenderer {
public:
    static const platform::CLSID kClassId;

    // *result: S_OK, or E_FAIL when the filter's drawing parts cannot be made.
    explicit RenderVideoFilter(platform::HRESULT* result);

    // VideoInfo formats of 24-bit RGB video only: E_INVALIDARG for another format (or one
    // without its header), E_FAIL for another media type.
    platform::HRESULT CheckMediaType(const platform::CMediaType* type) override;
    // Makes the frame texture of the movie's size: E_FAIL for a size the renderer cannot hold
    // (0 or less, or wider or taller than its largest texture) or a texture it cannot make.
    platform::HRESULT SetMediaType(const platform::CMediaType* type) override;
    // Copies the frame and draws it; a sample shorter than a frame is dropped. Always S_OK.
    platform::HRESULT DoRenderSample(platform::IMediaSample* sample) override;

    // Cleared while the device is lost: frames are still copied, not drawn.
    void SetDrawing(bool drawing) { drawing_ = drawing; }
    bool IsDrawing() const { return drawing_; }

    const TexturePtr& GetTexture() const { return texture_; }
    std::int32_t GetWidth() const { return width_; }
    std::int32_t GetHeight() const { return height_; }
    // Bytes of a source row: three a pixel, rounded up to a multiple of four.
    std::int32_t GetPitch() const { return pitch_; }
    float GetAspect() const { return aspect_; }
    // The frame's quad in screen pixels as last drawn.
    const geometry::Mesh& GetQuad() const { return quad_; }

private:
    ~RenderVideoFilter() override;
    void CopyFrame(const std::uint8_t* source);
    void DrawFrame();

    // Written by the renderer's thread at device loss and reset, read by the streaming thread.
    std::atomic<bool> drawing_{true};
    std::unique_ptr<Texture2DEffectInstance> instance_;
    geometry::Mesh quad_;
    TexturePtr texture_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t pitch_ = 0;
    float aspect_ = 1.0f;
};

} // namespace render
