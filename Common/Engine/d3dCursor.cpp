/*
 * Keeps the image of a mouse cursor in two forms: Direct3D surfaces for the hardware cursor, and a
 * texture with a rectangle for drawing it as a quad. Load makes the surfaces, Activate gives the
 * device the first image and, for an animated cursor, notes the start time, and Update then picks
 * the frame for the current time. The device pointer is taken in Load, so Activate and Update
 * leave the device alone until then. In the animated cursor surfaces_ and rectangles_ run in
 * parallel, so one index from FrameAt serves both forms.
 */
#include "Common/Engine/d3dCursor.h"

#include <cmath>

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/d3dRenderer.h"
#include "Platform/D3DX9/D3DX9Tex.h"

namespace render {
namespace d3dRender {

using namespace platform;

namespace {

const math::vec4 kWholeImage(0.0f, 0.0f, 1.0f, 1.0f);

// Makes the bits of a negative HRESULT unsigned for the %x in the log texts: -2147467259 prints as
// 80004005.
std::uint32_t CursorResultBits(HRESULT result) {
    return static_cast<std::uint32_t>(result);
}

// A size x size surface the hardware cursor can show; a size the device cannot make fails
// as the device fails it.
HRESULT CreateCursorSurface(IDirect3DDevice9* device, std::int32_t size,
                            IDirect3DSurface9** surface) {
    *surface = nullptr;
    // Tested before the casts below, since a size of -1 would turn into 4294967295.
    if (device == nullptr || size <= 0) return D3DERR_INVALIDCALL_;
    // Direct3D 9 takes cursor images only as A8R8G8B8. Surfaces in the default pool have to be
    // released before the device can be reset.
    return device->CreateOffscreenPlainSurface(static_cast<std::uint32_t>(size),
                                               static_cast<std::uint32_t>(size), D3DFMT_A8R8G8B8,
                                               D3DPOOL_DEFAULT, surface, nullptr);
}

} // namespace

// ---- d3dBaseCursor ----

d3dBaseCursor::d3dBaseCursor(d3dRenderer& renderer, const CursorDesc& desc)
    : hotSpotX_(desc.HotSpotX), hotSpotY_(desc.HotSpotY), size_(desc.Size),
      textureName_(desc.Texture), frameTime_(desc.AnimationSpeed), period_(desc.AnimationPeriod),
      frames_(desc.AnimationFrames), loop_(desc.LoopAnimation), renderer_(renderer) {
    try {
        texture_ = new Texture(textureName_);
    } catch (...) {
        // A renderer that cannot make the texture leaves the software cursor without an image;
        // cursor errors are never thrown.
        texture_.reset();
    }
}

d3dBaseCursor::~d3dBaseCursor() = default;

// A still image ignores the time. The texture handed out is empty if the constructor could not
// make it.
void d3dBaseCursor::GetFrame(TexturePtr& texture, math::vec4& rectangle, float) const {
    texture = texture_;
    rectangle = kWholeImage;
}

// ---- d3dCursor ----

d3dCursor::~d3dCursor() {
    // In a destructor a virtual call goes no further than the class being destroyed, so each
    // derived class has to release its own surfaces here.
    ReleaseSurfaces();
}

void d3dCursor::ReleaseSurfaces() {
    if (surface_ != nullptr) surface_->Release();
    surface_ = nullptr;
}

void d3dCursor::Load() {
    // A repeated Load would otherwise overwrite the only pointer to the old surface without
    // releasing it.
    ReleaseSurfaces();
    device_ = renderer_.GetDevice();
    try {
        // Reading comes before making the surface, so a file that cannot be read leaves surface_
        // null.
        const poly::PolyBuf file =
            poly::ReadWholeFile(poly::GetFileSystem(), poly::PolyPath(textureName_));
        if (FAILED_(CreateCursorSurface(device_, size_, &surface_))) {
            surface_ = nullptr;
            debug::Log(boost::wformat(L"can't create surface for cursor %s") % textureName_);
            return;
        }
        if (FAILED_(D3DXLoadSurfaceFromFileInMemory(surface_, nullptr, nullptr, file.GetData(),
                                                    static_cast<std::uint32_t>(file.GetSize()),
                                                    nullptr, D3DX_FILTER_NONE_, 0, nullptr))) {
            debug::Log(boost::wformat(L"can't initialize surface for cursor %s") % textureName_);
        }
    } catch (const common::io_error& error) {
        debug::Log(boost::wformat(L"Can't load cursor: %s (%s)") % textureName_ % error.GetText());
    } catch (...) {
        debug::Log(boost::wformat(L"Can't load cursor: %s (Unknown error)") % textureName_);
    }
}

void d3dCursor::Activate(float) {
    if (device_ != nullptr) device_->SetCursorProperties(hotSpotX_, hotSpotY_, surface_);
}

// ---- d3dAnimatedCursor ----

d3dAnimatedCursor::~d3dAnimatedCursor() {
    ReleaseSurfaces();
}

void d3dAnimatedCursor::ReleaseSurfaces() {
    for (IDirect3DSurface9* surface : surfaces_) {
        if (surface != nullptr) surface->Release();
    }
    surfaces_.clear();
    rectangles_.clear();
}

// Keeps both vectors the same length and gives FrameAt an index 0 to point at: no hardware image,
// and the whole texture for the quad.
void d3dAnimatedCursor::AddNullFrame() {
    surfaces_.push_back(nullptr);
    rectangles_.push_back(kWholeImage);
}

void d3dAnimatedCursor::Load() {
    device_ = renderer_.GetDevice();
    try {
        texture_ = new Texture(textureName_);
        if (!texture_->GetImpl()) {
            debug::Log(boost::wformat(L"can't open animated cursor texture %s") % textureName_);
            if (surfaces_.empty()) AddNullFrame();
            return;
        }
        const TextureDesc desc = texture_->GetDescription();
        const poly::PolyBuf file =
            poly::ReadWholeFile(poly::GetFileSystem(), poly::PolyPath(textureName_));
        // A size of 0 or less cuts no frame: the surface of frame 0 cannot be made.
        const std::int32_t rows = size_ > 0 ? desc.Height / size_ : 1;
        // Integer division drops a partial cell at the edge: an image 100 wide with size 32 gives
        // 3 columns and leaves 4 pixels unused.
        const std::int32_t columns = size_ > 0 ? desc.Width / size_ : 1;
        const float width = static_cast<float>(desc.Width);
        const float height = static_cast<float>(desc.Height);
        std::int32_t frame = 0;
        // Cutting stops at frames_ or at the last cell, whichever comes first: a 256 x 128 image
        // with size 64 has 8 cells, and with frames_ at 6 the last two are skipped.
        for (std::int32_t row = 0; row < rows && frame < frames_; ++row) {
            for (std::int32_t column = 0; column < columns && frame < frames_; ++column, ++frame) {
                IDirect3DSurface9* surface = nullptr;
                HRESULT result = CreateCursorSurface(device_, size_, &surface);
                if (FAILED_(result)) {
                    debug::Log(boost::wformat(L"Can't create surface for %d frame %s cursor (%x)") %
                               frame % textureName_ % CursorResultBits(result));
                    row = rows; // ends the cutting
                    // Leaves just the column loop; the row set above makes the outer test fail as
                    // well. Frames cut before the failure are kept.
                    break;
                }
                const RECT source{column * size_, row * size_, (column + 1) * size_,
                                  (row + 1) * size_};
                result = D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, file.GetData(),
                                                         static_cast<std::uint32_t>(file.GetSize()),
                                                         &source, D3DX_FILTER_NONE_, 0, nullptr);
                if (FAILED_(result)) {
                    // This surface is not in surfaces_ yet, so ReleaseSurfaces would never reach
                    // it.
                    surface->Release();
                    debug::Log(
                        boost::wformat(L"Can't initialize surface for %d frame %s cursor (%x)") %
                        frame % textureName_ % CursorResultBits(result));
                    row = rows;
                    break;
                }
                // From here on surfaces_ owns the reference, and ReleaseSurfaces gives it back.
                surfaces_.push_back(surface);
                // Both edges move by the same half texel, so the rectangle keeps its size. With
                // size 64 in a texture 256 wide, column 1 runs from 64.5/256 to 128.5/256.
                rectangles_.emplace_back(
                    source.left / width + 0.5f / width, source.top / height + 0.5f / height,
                    source.right / width + 0.5f / width, source.bottom / height + 0.5f / height);
            }
        }
        // Also reached when frames_ is 0 or less, or when the image is smaller than one cell.
        if (surfaces_.empty()) AddNullFrame();
    } catch (const common::io_error& error) {
        debug::Log(boost::wformat(L"can't load animated cursor %s(%s)") % textureName_ %
                   error.GetText());
        if (surfaces_.empty()) AddNullFrame();
    } catch (...) {
        debug::Log(boost::wformat(L"can't load animated cursor %s(unknown error)") % textureName_);
        if (surfaces_.empty()) AddNullFrame();
    }
}

// With period 2, an elapsed time of 7 first loses (ceil(3.5) - 2) * 2 = 4 and then one more
// period, giving 1. An exact multiple ends at the period itself, not at 0: 4 gives 2.
float d3dAnimatedCursor::Wrapped(float elapsed) const {
    if (!loop_ || !(period_ > 0.0f) || !(elapsed > period_)) return elapsed;
    // An infinite time would never get below the period, and the loop below would not end.
    if (!std::isfinite(elapsed)) return 0.0f;
    // Whole periods at once, then the last steps one by one as repeated subtraction takes them.
    elapsed -= (std::ceil(elapsed / period_) - 2.0f) * period_;
    while (elapsed > period_)
        elapsed -= period_;
    return elapsed;
}

std::size_t d3dAnimatedCursor::FrameAt(float elapsed) const {
    if (surfaces_.empty() || !(frameTime_ > 0.0f)) return 0;
    // With a frame time of 0.25, 0.6 seconds give 2.4, which is frame 2.
    const float frame = Wrapped(elapsed) / frameTime_;
    const std::size_t last = surfaces_.size() - 1;
    // Written as a negation so that NaN ends here too, along with negative times.
    if (!(frame >= 0.0f)) return 0;
    // A time past the last frame holds that frame. Comparing as floats first keeps the cast below
    // within range.
    if (frame >= static_cast<float>(last)) return last;
    return static_cast<std::size_t>(frame);
}

void d3dAnimatedCursor::Activate(float time) {
    startTime_ = time;
    if (device_ != nullptr) {
        device_->SetCursorProperties(hotSpotX_, hotSpotY_,
                                     surfaces_.empty() ? nullptr : surfaces_.front());
    }
}

void d3dAnimatedCursor::Update(float time) {
    const float elapsed = time - startTime_;
    const float wrapped = Wrapped(elapsed);
    // Start 10, time 17 and period 2 give elapsed 7 and wrapped 1, so the start moves to 16 and
    // the next update measures from there. Without wrapping the difference is 0 and the start
    // stays.
    startTime_ += elapsed - wrapped;
    if (device_ == nullptr || surfaces_.empty()) return;
    const HRESULT result =
        device_->SetCursorProperties(hotSpotX_, hotSpotY_, surfaces_[FrameAt(wrapped)]);
    if (FAILED_(result)) {
        debug::Log(boost::wformat(L"SetCursorProperties failed(%x)") % CursorResultBits(result));
    }
}

void d3dAnimatedCursor::GetFrame(TexturePtr& texture, math::vec4& rectangle, float elapsed) const {
    texture = texture_;
    // FrameAt does the wrapping itself, so the caller passes the plain time since the start.
    rectangle = rectangles_.empty() ? kWholeImage : rectangles_[FrameAt(elapsed)];
}

} // namespace d3dRender
} // namespace render
