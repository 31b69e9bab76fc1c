/*
 * Reduces the alpha of a texture area to a coarse grid that tells which points of a window are
 * see-through. Build sizes the grid, lets FillCells mark the opaque cells, then swaps a grid of
 * one value for the uniform flag. A mask can also be composed in steps: SetSize once, FillCells
 * for each area, Compact at the end. Test reads whichever form is left, the flag deciding when the
 * grid is empty.
 */
#include "Common/GUI/AlphaMask.h"

#include <algorithm>
#include <cstring>

#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/TextureLock.h"

namespace gui {

namespace {

// Texels with less alpha than this do not stop the mouse.
constexpr std::uint32_t kAlphaThreshold = 10;

std::int32_t Trunc(float value) {
    return static_cast<std::int32_t>(value);
}

} // namespace

void AlphaMask::SetSize(const Rect& rect) {
    // An odd last pixel gets no cell: a width of 101 gives 50 cells for pixels 0 to 99, and Test
    // finds pixel 100 outside the grid.
    width_ = Trunc(rect.Width() * 0.5f);
    height_ = Trunc(rect.Height() * 0.5f);
    grid_.clear();
    if (width_ > 0 && height_ > 0) {
        grid_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    } else {
        width_ = 0;
        height_ = 0;
    }
    uniform_ = true;
}

bool AlphaMask::Test(float x, float y) const {
    if (grid_.empty()) return uniform_;
    // Negative points must leave before the truncation, which rounds toward zero: x = -1 would
    // become -0.5, then cell 0, and count as inside.
    if (x < 0.0f || y < 0.0f) return true;
    const std::int32_t cx = Trunc(x * 0.5f);
    const std::int32_t cy = Trunc(y * 0.5f);
    if (cx >= width_ || cy >= height_) return true;
    return grid_[static_cast<std::size_t>(cy) * width_ + cx] == 0;
}

std::uint8_t AlphaMask::GetCell(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || grid_.empty()) return 0;
    return grid_[static_cast<std::size_t>(y) * width_ + x];
}

std::int32_t AlphaMask::FillCells(render::TexturePtr texture, const Rect& textureRect,
                                  std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom) {
    render::Renderer* renderer = ::GetRenderer();
    if (grid_.empty() || !texture || renderer == nullptr) return -1;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    const std::int32_t columns = right - left;
    const std::int32_t rows = bottom - top;
    if (columns <= 0 || rows <= 0) return 0;

    render::ClipRect clip;
    clip.Left = Trunc(textureRect.Left);
    clip.Top = Trunc(textureRect.Top);
    clip.Right = Trunc(textureRect.Right);
    clip.Bottom = Trunc(textureRect.Bottom);
    render::LockedSurface pixels = renderer->LockARGB(texture, &clip, -1, -1, 0, {});
    if (pixels.Pixels == nullptr) {
        render::FreePixelData(pixels);
        return -1;
    }
    const float cellHeight = textureRect.Height() / static_cast<float>(rows);
    const float cellWidth = textureRect.Width() / static_cast<float>(columns);
    // Half the texels of an average cell: a 64 x 64 area on 32 x 32 cells has 2 x 2 texels per
    // cell, so the limit is 2. One transparent texel leaves the cell opaque, two make it
    // transparent.
    const std::int32_t opaqueBelow = Trunc(cellHeight * cellWidth * 0.5f);
    // Only texels inside the record are read: a back end may answer with fewer pixels than
    // asked for (the console one gives 1 x 1).
    const bool readable = pixels.BytesPerTexel >= 4;
    std::int32_t transparentCells = 0;
    for (std::int32_t i = 0; i < rows; ++i) {
        // A cell ends where the next begins, as both edges are rounded alike, so neighbours
        // neither share nor skip a texel: at 1.5 texels per cell, row 0 covers 0 and 1, and row 1
        // covers 2.
        const std::int32_t rowBegin = Trunc(i * cellHeight + 0.5f);
        const std::int32_t rowEnd = std::min(Trunc((i + 1) * cellHeight + 0.5f), pixels.Height);
        for (std::int32_t j = 0; j < columns; ++j) {
            const std::int32_t colBegin = Trunc(j * cellWidth + 0.5f);
            const std::int32_t colEnd = std::min(Trunc((j + 1) * cellWidth + 0.5f), pixels.Width);
            std::int32_t transparent = 0;
            for (std::int32_t r = std::max(rowBegin, 0); readable && r < rowEnd; ++r) {
                const std::uint8_t* row =
                    pixels.Pixels + static_cast<std::ptrdiff_t>(r) * pixels.Pitch;
                for (std::int32_t c = std::max(colBegin, 0); c < colEnd; ++c) {
                    std::uint32_t texel;
                    std::memcpy(&texel, row + static_cast<std::ptrdiff_t>(c) * pixels.BytesPerTexel,
                                sizeof texel);
                    // Alpha is the top byte: 0x09FFFFFF has alpha 9 and counts, 0x0AFFFFFF does
                    // not.
                    if ((texel >> 24) < kAlphaThreshold) ++transparent;
                }
            }
            std::uint8_t& cell = grid_[static_cast<std::size_t>(top + i) * width_ +
                                       static_cast<std::size_t>(left + j)];
            // Texels that were not read are not counted, which leans a cell toward opaque. A
            // transparent cell is not written, so its 0 must already be there from SetSize.
            if (transparent < opaqueBelow) {
                cell = 1;
            } else {
                ++transparentCells;
            }
        }
    }
    render::FreePixelData(pixels);
    return transparentCells;
}

void AlphaMask::Build(render::TexturePtr texture, const Rect& textureRect, const Rect& windowRect) {
    SetSize(windowRect);
    const std::int32_t cells = width_ * height_;
    const std::int32_t transparent =
        FillCells(std::move(texture), textureRect, 0, 0, width_, height_);
    // With 50 x 25 cells, 300 transparent ones keep the grid, 1250 make the whole window
    // transparent, and 0 or -1 make it opaque. A window under 2 pixels in either direction has no
    // cells and gets -1.
    if (transparent > 0 && transparent < cells) return;
    // All transparent, or nothing read / nothing transparent: one value for the whole window.
    Reset(transparent > 0 && transparent == cells);
}

void AlphaMask::Compact() {
    if (grid_.empty()) {
        width_ = 0;
        height_ = 0;
        return;
    }
    const std::uint8_t first = grid_.front();
    for (std::uint8_t cell : grid_) {
        if (cell != first) return;
    }
    Reset(first == 0);
}

void AlphaMask::Reset(bool transparent) {
    grid_.clear();
    width_ = 0;
    height_ = 0;
    uniform_ = transparent;
}

} // namespace gui
