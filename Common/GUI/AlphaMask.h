#pragma once
#include <cstdint>
#include <vector>

#include "Common/Engine/Texture.h"
#include "Common/GUI/Rect.h"

namespace gui {

// The hit mask of a window: a grid of cells of 2 x 2 window pixels (1 opaque, 0 transparent)
// or, without a grid, one value for the whole window (true = transparent).
class AlphaMask {
public:
    // A new all-transparent grid of half the rectangle's size in each direction, when both are
    // positive; otherwise no grid. The uniform value becomes true.
    void SetSize(const Rect& rect);
    // Window-relative pixels; true where the window is transparent. Points left of or above
    // the window and cells outside the grid are transparent.
    bool Test(float x, float y) const;
    // SetSize(windowRect), then the cells from the alpha of the texture's pixel rectangle. A
    // mask that came out all opaque or all transparent keeps no grid.
    void Build(render::TexturePtr texture, const Rect& textureRect, const Rect& windowRect);
    // Fills the cells [left, right) x [top, bottom) of the grid from the alpha of the
    // texture's pixel rectangle; the other cells are left alone. Returns the number of cells
    // that came out transparent (-1 when nothing could be read).
    std::int32_t FillCells(render::TexturePtr texture, const Rect& textureRect, std::int32_t left,
                           std::int32_t top, std::int32_t right, std::int32_t bottom);
    // Drops a grid whose cells all hold one value, keeping that value as the uniform one.
    void Compact();
    // No grid; the uniform value everywhere.
    void Reset(bool transparent);

    bool HasGrid() const { return !grid_.empty(); }
    bool GetUniform() const { return uniform_; }
    std::int32_t GetWidth() const { return width_; }
    std::int32_t GetHeight() const { return height_; }
    // The cell's value; none outside the grid.
    std::uint8_t GetCell(std::int32_t x, std::int32_t y) const;

private:
    std::vector<std::uint8_t> grid_;
    bool uniform_ = true;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

} // namespace gui
