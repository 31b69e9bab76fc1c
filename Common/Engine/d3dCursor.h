#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/CursorDesc.h"
#include "Common/Engine/Texture.h"
#include "Platform/Direct3D9/D3D9.h"

namespace render {
namespace d3dRender {

class d3dRenderer;

// A registered mouse cursor: its description and the image it shows, as the device's hardware
// cursor (surfaces of the image) or as a software quad (the image as a texture). Errors are
// logged, never thrown.
class d3dBaseCursor {
public:
    d3dBaseCursor(d3dRenderer& renderer, const CursorDesc& desc);
    virtual ~d3dBaseCursor();
    d3dBaseCursor(const d3dBaseCursor&) = delete;
    d3dBaseCursor& operator=(const d3dBaseCursor&) = delete;

    virtual void ReleaseSurfaces() {}
    virtual void Load() {}
    // Shows the cursor from the time on (seconds of the cursor clock).
    virtual void Activate(float) {}
    virtual void Update(float) {}
    // The texture and the rectangle of it that the cursor shows after `elapsed` seconds.
    virtual void GetFrame(TexturePtr& texture, math::vec4& rectangle, float elapsed) const;

    std::int32_t GetHotSpotX() const { return hotSpotX_; }
    std::int32_t GetHotSpotY() const { return hotSpotY_; }
    std::int32_t GetSize() const { return size_; }
    const std::wstring& GetTextureName() const { return textureName_; }

protected:
    std::int32_t hotSpotX_;
    std::int32_t hotSpotY_;
    std::int32_t size_;
    std::wstring textureName_;
    // Seconds a frame shows, and of one run of the animation.
    float frameTime_;
    float period_;
    std::int32_t frames_;
    bool loop_;
    TexturePtr texture_;
    d3dRenderer& renderer_;
    platform::IDirect3DDevice9* device_ = nullptr;
};

// One still image.
class d3dCursor : public d3dBaseCursor {
public:
    using d3dBaseCursor::d3dBaseCursor;
    ~d3dCursor() override;

    void ReleaseSurfaces() override;
    // The image file into a size x size surface.
    void Load() override;
    void Activate(float time) override;

    platform::IDirect3DSurface9* GetSurface() const { return surface_; }

private:
    platform::IDirect3DSurface9* surface_ = nullptr;
};

// Frames cut from one image, row by row, each size x size pixels.
class d3dAnimatedCursor : public d3dBaseCursor {
public:
    using d3dBaseCursor::d3dBaseCursor;
    ~d3dAnimatedCursor() override;

    void ReleaseSurfaces() override;
    // Cuts the frames; an image that cannot be read or cut leaves one null frame.
    void Load() override;
    void Activate(float time) override;
    // Shows the frame of the time (on every update); a looping cursor's start moves on by
    // whole periods.
    void Update(float time) override;
    void GetFrame(TexturePtr& texture, math::vec4& rectangle, float elapsed) const override;

    // The frame shown after `elapsed` seconds: a looping cursor wraps by its period (a period
    // of 0 or less never wraps); a frame time of 0 or less shows frame 0.
    std::size_t FrameAt(float elapsed) const;
    const std::vector<platform::IDirect3DSurface9*>& GetSurfaces() const { return surfaces_; }
    const std::vector<math::vec4>& GetRectangles() const { return rectangles_; }
    float GetStartTime() const { return startTime_; }

private:
    void AddNullFrame();
    // Seconds beyond the last whole period (elapsed itself unless the cursor loops).
    float Wrapped(float elapsed) const;

    std::vector<platform::IDirect3DSurface9*> surfaces_;
    std::vector<math::vec4> rectangles_;
    float startTime_ = 0.0f;
};

} // namespace d3dRender
} // namespace render
