#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/Texture.h"

namespace render {

// A bitmap font: the glyph images, the glyph rectangles and a two-level table from character
// code to glyph (Tables[MainTable[c >> 8]].Glyphs[c & 0xFF]). Fonts are the files
// "Fonts/<name>.fnt" of the process-wide file system: binary archives whose root item is
// "FontResource".
class FontResource {
public:
    // The second level of the character table: the glyphs of 256 consecutive codes.
    struct Table {
        std::uint16_t Glyphs[256] = {};

        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    // The character whose glyph stands for codes the tables cannot hold (above U+FFFF).
    static constexpr wchar_t kReplacementCharacter = 0xFFFD;
    // A tab is as wide as this many spaces.
    static constexpr int kTabSpaces = 4;

    // The font "Default"; any failure becomes "Can't load default font".
    FontResource();
    // The named font; failures pass to the caller.
    explicit FontResource(const std::wstring& name);
    // A font with no glyphs, to be filled by its maker.
    static FontResource MakeEmpty();

    // Replaces this font by the file of that name. A file that cannot be read leaves the font
    // as it was.
    void Load(const std::wstring& name);

    // The rectangle of a character's glyph. Characters above U+FFFF take the replacement
    // character's; an index past the tables or the glyphs (a damaged file) gives glyph 0.
    const math::vec4& GetGlyph(wchar_t c) const;
    // The width a character takes: its glyph's width times the size factor.
    float GetAdvance(wchar_t c) const;
    // The height of glyph 0 times the size factor.
    float GetLineHeight() const;

    // (width, height) of the text: lines end at line feeds, carriage returns take no room and
    // a tab takes four spaces.
    math::vec2 MeasureText(const std::wstring& text) const;
    // The text with the break character inserted where a line would reach maxWidth, words kept
    // whole where the line holds more than the word; height receives the height of the
    // wrapped text in whole pixels.
    std::wstring WrapText(const std::wstring& text, float maxWidth, wchar_t breakCharacter,
                          std::int32_t& height) const;

    TexturePtr Texture;
    // (left, top, right, bottom) of each glyph in the texture.
    std::vector<math::vec4> Glyphs;
    std::vector<Table> Tables;
    // The table of each high byte of a character code.
    std::uint16_t MainTable[256] = {};
    // Glyph sizes are their rectangle's sides times this.
    float SizeFactor = 0.0f;
    // The source font the file was generated from: kept and saved, not used for drawing.
    std::wstring TTF;
    std::int32_t TTFSize = 0;
    std::int32_t TTFStyle = 0;
    std::int32_t Quality = 4;

private:
    struct EmptyTag {};
    explicit FontResource(EmptyTag) {}

    friend class boost::serialization::access;
    // "Texture", "SizeFactor", "Glyphs", "MainTable", "Tables", "TTF", "TTFSize", "TTFStyle",
    // "Quality". A font without glyphs is refused: glyph 0 is every missing character's.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace render
