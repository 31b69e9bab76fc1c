#pragma once

namespace render {
struct ClipRect;
}

namespace gui {

// A rectangle in screen pixels (floats); right and bottom are the far edges.
struct Rect {
    float Left = 0.0f;
    float Top = 0.0f;
    float Right = 0.0f;
    float Bottom = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float left, float top, float right, float bottom)
        : Left(left), Top(top), Right(right), Bottom(bottom) {}

    constexpr float Width() const { return Right - Left; }
    constexpr float Height() const { return Bottom - Top; }
    constexpr bool operator==(const Rect& o) const {
        return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
    }
    constexpr bool operator!=(const Rect& o) const { return !(*this == o); }
};

// A size in pixels.
struct Size {
    float CX = 0.0f;
    float CY = 0.0f;

    constexpr bool operator==(const Size& o) const { return CX == o.CX && CY == o.CY; }
    constexpr bool operator!=(const Size& o) const { return !(*this == o); }
};

// Files hold rectangles and sizes in whole pixels: saving truncates each coordinate toward
// zero, loading turns the integer back into a float (Resources/ResourceArchiveItems.cpp).
template <class Archive>
void serialize(Archive& ar, Rect& rect, unsigned int version);
template <class Archive>
void serialize(Archive& ar, Size& size, unsigned int version);

// The rectangle in whole pixels (each coordinate truncated toward zero), as text is clipped.
render::ClipRect ToClipRect(const Rect& rect);

// The global UI scale; nothing changes it.
inline constexpr float kUIScale = 1.0f;

} // namespace gui
