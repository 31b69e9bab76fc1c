/*
 * Turns strings into textured glyph quads and draws them in batches from one dynamic vertex
 * buffer. Begin starts the font effect, binds texture and buffer and locks the buffer; the text
 * calls then go through Write, which moves a pen and passes each visible glyph to WriteQuad. A
 * full buffer is unlocked, drawn and locked again on the spot, and End draws the rest. The buffer
 * must be unlocked before each draw, and quads_ counts what has been written since the last lock.
 */
#include "Common/Engine/d3dTextDrawImpl.h"

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/Engine/SharedEffect.h"
#include "Common/Engine/d3dRenderer.h"

namespace render {
namespace d3dRender {

using namespace platform;

namespace {

constexpr wchar_t kTextTab = 9;
constexpr wchar_t kTextLineFeed = 10;
constexpr wchar_t kTextCarriageReturn = 13;
constexpr wchar_t kTextSpace = 32;
// A tab moves the pen by a fixed four spaces and does not align to columns: with a space 5 pixels
// wide it adds 20.
constexpr int kTextTabSpaces = 4;

} // namespace

// The part of a line inside the clip rectangle: the quad's top and bottom and the fractions of
// the glyph height where it starts and ends.
struct d3dTextDrawImpl::LineClip {
    bool Visible = true;
    float Top = 0.0f;
    float Bottom = 0.0f;
    float Start = 0.0f;
    float End = 1.0f;

    // For a line from 95 to 115 and a clip from 100 to 110, Start is 5 / 20 = 0.25 and End is 15 /
    // 20 = 0.75. A line that only touches the edge of the clip is not visible.
    LineClip(float top, float bottom, float lineHeight, const ClipRect* clip)
        : Top(top), Bottom(bottom) {
        if (clip == nullptr) return;
        const float clipTop = static_cast<float>(clip->Top);
        const float clipBottom = static_cast<float>(clip->Bottom);
        Visible = top < clipBottom && bottom > clipTop;
        if (!Visible) return;
        if (top < clipTop) {
            Top = clipTop;
            Start = (clipTop - top) / lineHeight;
        }
        if (bottom > clipBottom) {
            Bottom = clipBottom;
            End = (clipBottom - top) / lineHeight;
        }
    }
};

d3dTextDrawImpl::d3dTextDrawImpl(d3dRenderer& renderer) : renderer_(renderer) {
    effect_ = SharedEffect<d3dFontEffect>(renderer);
    CreateBuffer();
}

// Unlock does nothing unless a lock is held, so it is also fine without a buffer.
d3dTextDrawImpl::~d3dTextDrawImpl() {
    Unlock();
    if (buffer_ != nullptr) buffer_->Release();
}

void d3dTextDrawImpl::CreateBuffer() {
    IDirect3DDevice9* device = renderer_.GetDevice();
    if (device == nullptr ||
        FAILED_(device->CreateVertexBuffer(kBufferBytes, D3DUSAGE_DYNAMIC_ | D3DUSAGE_WRITEONLY_, 0,
                                           D3DPOOL_DEFAULT, &buffer_, nullptr))) {
        buffer_ = nullptr;
        debug::LogLine(L"Error creating VErtex buffer for text draw");
    }
}

// Direct3D 9 cannot reset a device while default-pool resources exist, so the buffer is released
// here. Quads not yet drawn are lost.
void d3dTextDrawImpl::OnLostDevice() {
    Unlock();
    quads_ = 0;
    if (buffer_ != nullptr) buffer_->Release();
    buffer_ = nullptr;
}

// Makes a buffer only if there is none, so a reset without a preceding loss does not leak the old
// one.
void d3dTextDrawImpl::OnResetDevice() {
    if (buffer_ == nullptr) CreateBuffer();
    quads_ = 0;
}

// Discarding gives fresh memory, so batches already submitted keep their vertices. The count
// restarts at 0 even on failure, so pending quads must be drawn first.
void d3dTextDrawImpl::Lock() {
    void* data = nullptr;
    if (buffer_ != nullptr && SUCCEEDED_(buffer_->Lock(0, 0, &data, D3DLOCK_DISCARD_))) {
        write_ = static_cast<Vertex*>(data);
    } else {
        write_ = nullptr;
    }
    quads_ = 0;
}

void d3dTextDrawImpl::Unlock() {
    if (write_ == nullptr) return;
    buffer_->Unlock();
    write_ = nullptr;
}

// Each quad is two triangles: a full batch of 300 draws 600 triangles from 1800 vertices.
void d3dTextDrawImpl::DrawPending() {
    if (quads_ > 0) {
        renderer_.CommitStates();
        renderer_.GetDevice()->DrawPrimitive(D3DPT_TRIANGLELIST, 0, quads_ * 2);
    }
    quads_ = 0;
}

// While a lock is still held, writing goes on at the current position.
void d3dTextDrawImpl::Begin(FontEntry& entry) {
    // Without a buffer there is nothing to write into: the font's texts are dropped.
    if (buffer_ == nullptr) return;
    begun_ = true;
    effect_->Begin();
    effect_->BeginPass(0);
    effect_->SetFontTexture(entry.Font.Texture);
    d3dStateManager& states = renderer_.GetStateManager();
    states.SetFVF(kFVF);
    states.SetStreamSource(0, buffer_, 0, sizeof(Vertex));
    states.SetIndices(nullptr);
    font_ = &entry.Font;
    if (write_ == nullptr) Lock();
}

void d3dTextDrawImpl::End() {
    font_ = nullptr;
    // The order matters: unlock, draw, and only then end the pass the draw depends on.
    Unlock();
    DrawPending();
    // When Begin gave up for lack of a buffer the effect was never started, so it must not be
    // ended.
    if (!begun_) return;
    begun_ = false;
    effect_->EndPass();
    effect_->End();
}

void d3dTextDrawImpl::DrawText(const QueuedText& text, const math::vec3& position,
                               std::uint32_t color) {
    Write(text.Text, position, nullptr, color);
}

void d3dTextDrawImpl::DrawTextClipped(const QueuedText& text, const math::vec3& position,
                                      const ClipRect& clip, std::uint32_t color) {
    Write(text.Text, position, &clip, color);
}

void d3dTextDrawImpl::Write(const std::wstring& text, const math::vec3& position,
                            const ClipRect* clip, std::uint32_t color) {
    if (font_ == nullptr) return;
    const FontResource& font = *font_;
    const float lineHeight = font.GetLineHeight();
    const float space = font.GetAdvance(kTextSpace);
    // Direct3D 9 puts pixel centres at whole coordinates, so quads move back half a pixel to line
    // texels up with pixels: 10 becomes 9.5.
    const float x0 = position.x - 0.5f;
    float x = x0;
    float top = position.y - 0.5f;
    float bottom = top + lineHeight;
    LineClip line(top, bottom, lineHeight, clip);
    for (const wchar_t c : text) {
        // Skipped, so a carriage return with a line feed makes one line break.
        if (c == kTextCarriageReturn) continue;
        if (c == kTextLineFeed) {
            top = bottom;
            bottom += lineHeight;
            x = x0;
            line = LineClip(top, bottom, lineHeight, clip);
            continue;
        }
        if (c == kTextTab) {
            x += kTextTabSpaces * space;
            continue;
        }
        if (c == kTextSpace) {
            x += space;
            continue;
        }
        const math::vec4& glyph = font.GetGlyph(c);
        // Turns the glyph's width in texture coordinates into pixels: 0.25 to 0.3125 with a
        // SizeFactor of 256 gives 16.
        const float w = (glyph.z - glyph.x) * font.SizeFactor;
        if (clip == nullptr) {
            // The width check also protects the divisions by w below.
            WriteQuad(x, x + w, top, bottom, glyph, position.z, color);
        } else if (line.Visible && w > 0.0f && x < clip->Right && x + w > clip->Left) {
            const float clipLeft = static_cast<float>(clip->Left);
            const float clipRight = static_cast<float>(clip->Right);
            math::vec4 uv = glyph;
            float left = x;
            float right = x + w;
            if (x < clipLeft) {
                left = clipLeft;
                // Moves u in proportion to the pixels cut: a 16 pixel glyph at 96 with the clip at
                // 100 loses a quarter of its u range.
                uv.x = glyph.x + (glyph.z - glyph.x) * (clipLeft - x) / w;
            }
            if (x + w > clipRight) {
                right = clipRight;
                uv.z = glyph.x + (glyph.z - glyph.x) * (clipRight - x) / w;
            }
            uv.y = glyph.y + (glyph.w - glyph.y) * line.Start;
            uv.w = glyph.y + (glyph.w - glyph.y) * line.End;
            WriteQuad(left, right, line.Top, line.Bottom, uv, position.z, color);
        }
        // Glyphs that were clipped away still move the pen, so the rest of the line keeps its
        // place.
        x += w;
    }
}

void d3dTextDrawImpl::WriteQuad(float left, float right, float top, float bottom,
                                const math::vec4& uv, float z, std::uint32_t color) {
    if (write_ == nullptr) return;
    // Both triangles run clockwise on screen, so culling treats them alike.
    const Vertex corners[6] = {
        {left, bottom, z, color, uv.x, uv.w},  {left, top, z, color, uv.x, uv.y},
        {right, bottom, z, color, uv.z, uv.w}, {right, top, z, color, uv.z, uv.y},
        {right, bottom, z, color, uv.z, uv.w}, {left, top, z, color, uv.x, uv.y},
    };
    for (const Vertex& corner : corners)
        *write_++ = corner;
    // Flushing as soon as the last quad fits keeps write_ inside the buffer. If the new lock
    // fails, later quads are dropped by the check above.
    if (++quads_ < kQuads) return;
    Unlock();
    DrawPending();
    Lock();
}

} // namespace d3dRender
} // namespace render
