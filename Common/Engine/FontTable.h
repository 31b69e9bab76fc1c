#pragma once
#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/RenderTypes.h"
#include "Common/Engine/Texture.h"

namespace render {

// A bitmap font: the glyph images, the glyph rectangles and a two-level table from character
// code to glyph (tables[mainTable[c >> 8]][c & 0xFF]).
struct FontResource {
    using Table = std::array<std::uint16_t, 256>;

    TexturePtr Texture;
    // (left, top, right, bottom) of each glyph in the texture.
    std::vector<math::vec4> Glyphs;
    std::vector<Table> Tables;
    Table MainTable = {};
    // Glyph sizes are their rectangle's sides times this.
    float SizeFactor = 0.0f;
    // The source font the file was generated from: kept and saved, not used for drawing.
    std::wstring TTF;
    std::int32_t TTFSize = 0;
    std::int32_t TTFStyle = 0;
    std::int32_t Quality = 4;
};

// A text waiting to be drawn with its font.
struct QueuedText {
    std::wstring Text;
    // Screen pixels and depth.
    math::vec3 Position;
    std::uint32_t Color = 0;
    ClipRect Clip;
    bool Unclipped = true;
};

// A font and the texts queued for it this frame.
struct FontEntry {
    FontResource Font;
    std::list<QueuedText> Queue;
};

// The renderer's fonts by name, each with its queue of texts.
class FontTable {
public:
    using Entries = std::map<std::wstring, FontEntry>;

    const Entries& GetEntries() const { return entries_; }
    Entries& GetEntries() { return entries_; }
    // Releases every font.
    void Clear() { entries_.clear(); }

private:
    Entries entries_;
};

// A back end's text drawer: draws the queued texts of one font at a time. The base draws
// nothing.
class TextDrawImpl {
public:
    virtual ~TextDrawImpl() = default;
    virtual void Begin(FontEntry& font);
    virtual void End();
    virtual void DrawText(const QueuedText& text, const math::vec3& position, std::uint32_t color);
    virtual void DrawTextClipped(const QueuedText& text, const math::vec3& position,
                                 const ClipRect& clip, std::uint32_t color);
};

} // namespace render
