/*
 * Keeps a position within a range and draws it as a bar of matching length. SetRange and SetPos
 * change the numbers, and GetDrawnBar turns them into a screen rectangle and a matching cut of the
 * texture coordinates. The Draw methods of the three concrete bars all start from that result and
 * differ in how they fill it: textured, plain colour, or texture with vertex colour through an
 * effect the bar owns. Textures should be set before their pixel rectangles are converted.
 */
#include "Common/GUI/ProgressBar.h"

#include <cstring>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/GUI/BufferManager.h"
#include "Common/GUI/WindowManager.h"

namespace gui {

namespace {

const MessageMapEntry kProgressBarMap[] = {{0, 0, 0, nullptr}};

// Vertices are copied into the batch as raw bytes, so the order and size of these fields are the
// buffer's layout.
struct ColorTexVertex {
    float X, Y, Z;
    std::uint32_t Color;
    float U, V;
};
static_assert(sizeof(ColorTexVertex) == 24, "0x142 vertices are 24 bytes");

} // namespace

const ClassInfo BaseProgressBar::kClassInfo = {&Window::kClassInfo, kProgressBarMap};

const ClassInfo* BaseProgressBar::GetClassInfo() const {
    return &kClassInfo;
}

void BaseProgressBar::CopyProperties(Window* source) {
    Window::CopyProperties(source);
    if (auto* bar = dynamic_cast<BaseProgressBar*>(source)) {
        barUV_ = bar->barUV_;
        offsetX_ = bar->offsetX_;
        offsetY_ = bar->offsetY_;
    }
    // This part also runs when the source is not a bar, using the offsets this bar already has.
    // Right and bottom are computed anew from the window's size: a width of 200 and an offset of 5
    // give a right edge of 195. The rectangle stays relative to the window.
    const Rect& screen = GetScreenRect();
    barRect_.Left += static_cast<float>(offsetX_);
    barRect_.Top += static_cast<float>(offsetY_);
    barRect_.Right = screen.Width() - static_cast<float>(offsetX_);
    barRect_.Bottom = screen.Height() - static_cast<float>(offsetY_);
}

void BaseProgressBar::SetRange(double minimum, double maximum) {
    min_ = static_cast<float>(minimum);
    max_ = static_cast<float>(maximum);
    pos_ = min_;
}

void BaseProgressBar::GetRange(double& minimum, double& maximum) {
    minimum = min_;
    maximum = max_;
}

bool BaseProgressBar::SetPos(double position) {
    pos_ = static_cast<float>(position);
    // Both limits count as inside. With a range of 0 to 100, 120 is stored as 100 and returns
    // false, while exactly 100 is drawn and returns true.
    if (pos_ > max_) {
        pos_ = max_;
        return false;
    }
    if (pos_ < min_) {
        pos_ = min_;
        return false;
    }
    // Rendering happens inside this call, so calling SetPos from a Draw method would enter
    // rendering again.
    WindowManager::Instance().Render();
    return true;
}

void BaseProgressBar::SetTextures(const Rect& barPixels, const Rect& backgroundPixels) {
    barUV_ = PixelsToTexCoords(GetTexture(), barPixels);
    SetTexCoords(PixelsToTexCoords(GetTexture(), backgroundPixels));
}

BaseProgressBar::DrawnBar BaseProgressBar::GetDrawnBar() const {
    // An empty range draws an empty bar rather than dividing by zero.
    const float range = max_ - min_;
    const float done = range != 0.0f ? pos_ - min_ : 0.0f;
    const float fraction = range != 0.0f ? done / range : 0.0f;
    // With a divisor of 1 and done at 0, an empty range gives a length of 0.
    const float divisor = range != 0.0f ? range : 1.0f;
    DrawnBar bar{barRect_, barUV_};
    if (HasStyle(kProgressVertical)) {
        const auto length =
            static_cast<float>(static_cast<std::int32_t>((barRect_.Height()) * done / divisor));
        // The bottom edge stays put and the top moves: a height of 40 at a quarter gives a top 10
        // pixels above the bottom.
        bar.Area.Top = barRect_.Bottom - length;
        bar.UV.Bottom = barUV_.Top + (barUV_.Bottom - barUV_.Top) * fraction;
    } else {
        // The length is cut to whole pixels, but the texture fraction is not: a width of 50 at
        // position 25 of 0 to 100 gives 12 pixels and a fraction of 0.25. Texture coordinates from
        // 0.5 to 0.9 then end at 0.6.
        const auto length =
            static_cast<float>(static_cast<std::int32_t>((barRect_.Width()) * done / divisor));
        bar.Area.Right = length + barRect_.Left;
        bar.UV.Right = barUV_.Left + (barUV_.Right - barUV_.Left) * fraction;
    }
    // Only now is the window's origin added, so barRect_ itself stays valid when the window moves.
    const Rect& screen = GetScreenRect();
    bar.Area = Rect(bar.Area.Left + screen.Left, bar.Area.Top + screen.Top,
                    bar.Area.Right + screen.Left, bar.Area.Bottom + screen.Top);
    return bar;
}

void TextureProgressBar::Draw(float depthScale) {
    DrawTexture(depthScale);
    const DrawnBar bar = GetDrawnBar();
    WindowManager::Instance().GetBatches().DrawTexturedRect(
        bar.Area, static_cast<float>(GetZOrder()) * depthScale, GetTexture(),
        math::vec2(bar.UV.Left, bar.UV.Top), math::vec2(bar.UV.Right, bar.UV.Bottom));
}

void ColorProgressBar::Draw(float depthScale) {
    const DrawnBar bar = GetDrawnBar();
    WindowManager::Instance().GetBatches().FillRect(
        bar.Area, static_cast<float>(GetZOrder()) * depthScale, color_.ToARGB());
}

MaskedProgressBar::MaskedProgressBar() : effect_(new TextureVColorModEffectInstance()) {}

MaskedProgressBar::~MaskedProgressBar() {
    // Existing() may return null, in which case there are no batches to clean up. Otherwise the
    // instance must leave them before it is freed, because Draw handed them its raw pointer.
    if (WindowManager* manager = WindowManager::Existing()) {
        manager->GetBatches().DropInstance(effect_.get());
    }
    effect_.reset();
}

void MaskedProgressBar::CopyProperties(Window* source) {
    BaseProgressBar::CopyProperties(source);
    // The base copy runs first so that GetTexture() is read after it. This class passes the
    // texture to the effect nowhere else.
    effect_->SetTexture(GetTexture());
}

void MaskedProgressBar::Draw(float depthScale) {
    Buffer* batch = WindowManager::Instance()
                        .GetBatches()
                        .GetColorTexBuffer(effect_.get(), 4, 6, geometry::TriangleList)
                        .first;
    if (batch == nullptr) return;
    const DrawnBar bar = GetDrawnBar();
    const float depth = static_cast<float>(GetZOrder()) * depthScale;
    const std::uint32_t color = color_.ToARGB();
    const Rect& a = bar.Area;
    const Rect& uv = bar.UV;
    // Corners run from top left through top right and bottom right to bottom left, and all four
    // share one depth and colour.
    const ColorTexVertex vertices[4] = {{a.Left, a.Top, depth, color, uv.Left, uv.Top},
                                        {a.Right, a.Top, depth, color, uv.Right, uv.Top},
                                        {a.Right, a.Bottom, depth, color, uv.Right, uv.Bottom},
                                        {a.Left, a.Bottom, depth, color, uv.Left, uv.Bottom}};
    // The count is read before the four vertices are added, so it is the index of the first one: a
    // batch already holding 8 gives 8.
    const auto first = static_cast<std::uint16_t>(batch->GetVertexCount());
    batch->LockVertices();
    if (std::uint8_t* at = batch->AddVertices(4)) std::memcpy(at, vertices, sizeof vertices);
    batch->AddQuadIndices(first);
}

} // namespace gui
