#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Common/BaseComponents/Common/Progress.h"
#include "Common/BaseComponents/Math/Color.h"
#include "Common/GUI/GuiEffects.h"
#include "Common/GUI/Window.h"

namespace gui {

// Style bit of the bars: the bar grows upward from the bottom of its area.
inline constexpr std::uint32_t kProgressVertical = 0x200000;

// A window showing a position between a minimum and a maximum as a growing bar, and a
// progress sink: a position inside the range redraws the whole GUI at once.
class BaseProgressBar : public Window, public virtual common::BasicProgress {
public:
    BaseProgressBar() = default;

    const ClassInfo* GetClassInfo() const override;
    void Draw(float) override {}
    // From a bar also the bar's texture coordinates and offsets; the bar area then lies
    // inside the window by the offsets (its left and top grow by them on every copy).
    void CopyProperties(Window* source) override;

    // ---- The progress sink ----
    // The position goes to the minimum.
    void SetRange(double minimum, double maximum) override;
    void GetRange(double& minimum, double& maximum) override;
    void SetText(const std::wstring& text) override { text_ = text; }
    // Outside the range the position is clamped and false returned, without drawing;
    // inside, the GUI is drawn and true returned.
    bool SetPos(double position) override;
    void Reset() override { pos_ = min_; }
    void Start(const std::wstring&) override {}

    void SetOffset(std::int32_t x, std::int32_t y) {
        offsetX_ = x;
        offsetY_ = y;
    }
    // The bar's and the background's texture coordinates from pixel rectangles.
    void SetTextures(const Rect& barPixels, const Rect& backgroundPixels);

    float GetMin() const { return min_; }
    float GetMax() const { return max_; }
    float GetPos() const { return pos_; }
    const Rect& GetBarRect() const { return barRect_; }
    void SetBarRect(const Rect& rect) { barRect_ = rect; }
    const Rect& GetBarUV() const { return barUV_; }
    const std::wstring& GetText() const { return text_; }
    std::int32_t GetOffsetX() const { return offsetX_; }
    std::int32_t GetOffsetY() const { return offsetY_; }

    static const ClassInfo kClassInfo;

protected:
    // The part of the bar to draw, in screen pixels, and its texture coordinates.
    struct DrawnBar {
        Rect Area;
        Rect UV;
    };
    DrawnBar GetDrawnBar() const;

private:
    float min_ = 0.0f;
    float max_ = 100.0f;
    float pos_ = 0.0f;
    Rect barRect_;
    Rect barUV_;
    std::wstring text_;
    std::int32_t offsetX_ = 0;
    std::int32_t offsetY_ = 0;
};

// The background texture, then the cut of the bar's texture.
class TextureProgressBar : public BaseProgressBar {
public:
    void Draw(float depthScale) override;
};

// A filled rectangle of the bar colour, without background.
class ColorProgressBar : public BaseProgressBar {
public:
    void Draw(float depthScale) override;
    void SetColor(const math::color4& color) { color_ = color; }
    const math::color4& GetColor() const { return color_; }

private:
    math::color4 color_{1.0f, 0.0f, 0.0f, 1.0f};
};

// The cut of the window texture tinted by the bar colour, without background.
class MaskedProgressBar : public BaseProgressBar {
public:
    MaskedProgressBar();
    // The effect instance goes first, out of any batch still holding it.
    ~MaskedProgressBar() override;
    void Draw(float depthScale) override;
    // Then the effect takes the window texture.
    void CopyProperties(Window* source) override;
    void SetColor(const math::color4& color) { color_ = color; }
    const math::color4& GetColor() const { return color_; }
    const TextureVColorModEffectInstance& GetEffect() const { return *effect_; }

private:
    math::color4 color_{1.0f, 0.0f, 0.0f, 1.0f};
    std::unique_ptr<TextureVColorModEffectInstance> effect_;
};

} // namespace gui
