/*
 * Shows a movie's frames through the engine's own renderer. SetMediaType fixes the frame size, row
 * pitch and aspect and makes the texture; DoRenderSample then copies a sample into that texture
 * and draws it on a quad. Frames that arrive before a usable texture exists are dropped. Copying
 * and drawing are separate steps, so the texture stays current while drawing is switched off.
 */
#include "Common/Engine/RenderVideoFilter.h"

#include <algorithm>
#include <cstring>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/Texture2DEffect.h"
#include "Common/Engine/TextureError.h"

namespace render {

namespace {

constexpr std::uint32_t kVideoQuadFVF = 0x102; // position and one texture coordinate pair
constexpr std::uint32_t kVideoClearAll = 7;    // target, depth and stencil

// A corner's position; its texture coordinates stay.
void SetVideoQuadCorner(geometry::Mesh& quad, std::uint32_t i, float x, float y) {
    quad.GetVertexBuffer().SetPosition(i, math::vec3(x, y, 0.0f));
}

} // namespace

const platform::CLSID RenderVideoFilter::kClassId = {
    0x4E4B047A, 0x865F, 0x498D, {0x85, 0x28, 0xA9, 0xF3, 0x96, 0x1A, 0xD1, 0x2A}};

RenderVideoFilter::RenderVideoFilter(platform::HRESULT* result)
    : CBaseVideoRenderer(kClassId, nullptr, nullptr, result),
      quad_(kVideoQuadFVF, geometry::TriangleList, 4) {
    geometry::VertexBuffer& vertices = quad_.GetVertexBuffer();
    vertices.Grow(4);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        SetVideoQuadCorner(quad_, i, corners[i][0], corners[i][1]);
        // The three position floats fill the first 12 bytes of a vertex, so the texture
        // coordinates start at byte 12. The unit-square corners serve as both here; DrawFrame
        // later replaces the positions and leaves these coordinates.
        std::memcpy(vertices.GetVertex(i) + 12, corners[i], sizeof corners[i]);
    }
    const std::uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    quad_.GetIndexBuffer().Append(indices, 6, 0);
    quad_.UpdateSubset();
    try {
        // On failure instance_ stays null, which SetMediaType and DrawFrame both test before using
        // it.
        instance_ = std::make_unique<Texture2DEffectInstance>();
    } catch (const common::exception&) {
        if (result != nullptr) *result = platform::E_FAIL_;
    }
}

RenderVideoFilter::~RenderVideoFilter() = default;

platform::HRESULT RenderVideoFilter::CheckMediaType(const platform::CMediaType* type) {
    if (type == nullptr) return platform::E_POINTER_;
    if (*type->FormatType() != platform::FORMAT_VideoInfo_ ||
        type->FormatLength() < sizeof(platform::VIDEOINFOHEADER) || type->Format() == nullptr) {
        return platform::E_INVALIDARG_;
    }
    if (*type->Type() != platform::MEDIATYPE_Video_ ||
        *type->Subtype() != platform::MEDIASUBTYPE_RGB24_) {
        return platform::E_FAIL_;
    }
    return platform::S_OK_;
}

platform::HRESULT RenderVideoFilter::SetMediaType(const platform::CMediaType* type) {
    if (type == nullptr || type->Format() == nullptr ||
        type->FormatLength() < sizeof(platform::VIDEOINFOHEADER)) {
        return platform::E_FAIL_;
    }
    platform::VIDEOINFOHEADER info;
    std::memcpy(&info, type->Format(), sizeof info);
    const std::int32_t width = info.bmiHeader.biWidth;
    const std::int32_t height = info.bmiHeader.biHeight;
    Renderer* renderer = GetRenderer();
    // A negative height, which marks a top-down image in a bitmap header, is refused, so CopyFrame
    // can count on bottom-up rows.
    if (renderer == nullptr || width <= 0 || height <= 0) return platform::E_FAIL_;
    const std::int32_t largest = renderer->GetMaxTextureWidth();
    if (width > largest || height > largest) return platform::E_FAIL_;
    width_ = width;
    height_ = height;
    aspect_ = static_cast<float>(width) / static_cast<float>(height);
    // Bitmap rows end on a four-byte boundary: a width of 5 takes 15 bytes, 15 + 3 = 18, and
    // clearing the two low bits gives 16.
    pitch_ = (width * 3 + 3) & ~3;
    TextureDesc desc;
    desc.Type = TexturePlain;
    desc.Usage = UsageStatic;
    desc.Width = width;
    desc.Height = height;
    desc.Depth = 1;
    desc.MipLevels = 1;
    desc.Format = 1; // A8R8G8B8
    try {
        texture_ = new Texture(desc);
    } catch (const common::exception&) { texture_.reset(); } catch (const TextureError&) {
        texture_.reset();
    }
    // Also done after a failure, so the instance does not go on with the former texture.
    if (instance_) instance_->Texture = texture_;
    return texture_ && texture_->GetImpl() ? platform::S_OK_ : platform::E_FAIL_;
}

platform::HRESULT RenderVideoFilter::DoRenderSample(platform::IMediaSample* sample) {
    std::uint8_t* source = nullptr;
    if (platform::FAILED_(sample->GetPointer(&source)) || source == nullptr) return platform::S_OK_;
    const std::int64_t frameBytes = static_cast<std::int64_t>(height_) * pitch_;
    // Until a size is set the product is 0 and the frame is dropped. A sample shorter than the
    // product would make CopyFrame read past its end.
    if (frameBytes <= 0 || sample->GetActualDataLength() < frameBytes) return platform::S_OK_;
    if (!texture_ || !texture_->GetImpl()) return platform::S_OK_;
    try {
        CopyFrame(source);
    } catch (const common::exception&) { return platform::S_OK_; } catch (const TextureError&) {
        return platform::S_OK_;
    }
    DrawFrame();
    return platform::S_OK_;
}

void RenderVideoFilter::CopyFrame(const std::uint8_t* source) {
    TextureImpl& impl = *texture_->GetImpl();
    LockedSurface locked = impl.Lock(LockWrite, SurfaceSelector());
    if (locked.Pixels != nullptr) {
        const std::int32_t columns = std::min(width_, locked.Width);
        // The frame is stored bottom-up.
        for (std::int32_t row = 0; row < height_; ++row) {
            // In a 480-row frame, source row 0 lands in surface row 479. Rows and columns beyond
            // the locked surface are left out.
            const std::int32_t target = height_ - 1 - row;
            if (target >= locked.Height) continue;
            const std::uint8_t* from = source + static_cast<std::int64_t>(row) * pitch_;
            std::uint8_t* to = locked.Pixels + static_cast<std::int64_t>(target) * locked.Pitch;
            for (std::int32_t x = 0; x < columns; ++x) {
                // Both layouts store blue, green and red in that byte order, so the colours copy
                // straight across and alpha is added as opaque.
                to[4 * x] = from[3 * x];
                to[4 * x + 1] = from[3 * x + 1];
                to[4 * x + 2] = from[3 * x + 2];
                to[4 * x + 3] = 255;
            }
        }
        locked.Modified = 1;
    }
    impl.Unlock(locked);
}

void RenderVideoFilter::DrawFrame() {
    Renderer* renderer = GetRenderer();
    if (!drawing_ || renderer == nullptr || !instance_ || !renderer->TryResetDevice()) return;
    const Viewport* viewport = renderer->GetViewport();
    if (viewport == nullptr) return;
    const float viewWidth = static_cast<float>(viewport->Width);
    const float viewHeight = static_cast<float>(viewport->Height);
    // The height fills the view and the width follows: in a 1280 x 720 view a 4:3 movie is 960
    // wide and starts at 160. A movie wider than the view gets a negative left and loses the same
    // amount at both sides.
    const float width = viewHeight * aspect_;
    const float left = (viewWidth - width) * 0.5f;
    SetVideoQuadCorner(quad_, 0, left, 0.0f);
    SetVideoQuadCorner(quad_, 1, left + width, 0.0f);
    SetVideoQuadCorner(quad_, 2, left + width, viewHeight);
    SetVideoQuadCorner(quad_, 3, left, viewHeight);
    // The quad can leave bars at the sides, so the whole view is blackened first.
    renderer->ClearView(kVideoClearAll, math::color4(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    renderer->Reserved20();
    renderer->DrawGeometryMesh(quad_, *instance_);
    renderer->RenderFrame();
    renderer->Present();
}

} // namespace render
