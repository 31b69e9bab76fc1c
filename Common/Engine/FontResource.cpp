/*
 * Loads a bitmap font from an archive, then measures and wraps text with it. A character is mapped
 * through a two-level table to a glyph rectangle, and the rectangle's size times SizeFactor gives
 * the advances and line height that measuring and wrapping add up. Glyph 0 stands in for
 * characters the tables do not cover and also sets the line height, so a loaded font must have at
 * least one glyph.
 */
#include "Common/Engine/FontResource.h"

#include <algorithm>
#include <locale>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/throw_exception.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"

namespace render {
namespace {

const wchar_t kLineFeed = L'\n';
const wchar_t kCarriageReturn = L'\r';
const wchar_t kTab = L'\t';
const wchar_t kSpace = L' ';

} // namespace

// A default font that cannot be loaded surfaces as one fixed error, whereas the constructor taking
// a name lets the original exception through.
FontResource::FontResource() {
    try {
        Load(L"Default");
    } catch (const std::exception&) { throw COMMON_FAILURE(L"Can't load default font"); }
}

FontResource::FontResource(const std::wstring& name) {
    Load(name);
}

FontResource FontResource::MakeEmpty() {
    return FontResource(EmptyTag());
}

void FontResource::Load(const std::wstring& name) {
    // Font names come from GUI resources and scripts: they must stay in "Fonts/".
    poly::CheckNameBelowFolder(name);
    // Reading into a separate object leaves this font unchanged if the archive throws halfway. It
    // needs the tag because the default constructor itself calls Load and would recurse without
    // end.
    FontResource loaded{EmptyTag()};
    {
        poly::BinaryInputArchive file(poly::GetFileSystem(), L"Fonts/" + name + L".fnt");
        file.GetArchive() >> boost::serialization::make_nvp("FontResource", loaded);
    }
    *this = std::move(loaded);
}

// The high byte of the character picks a table and the low byte an entry in it: 0x0416 reads
// MainTable[4], then entry 0x16 of that table. The result usually refers into Glyphs, so it must
// not be kept across a reload.
const math::vec4& FontResource::GetGlyph(wchar_t c) const {
    static const math::vec4 kNoGlyph;
    if (Glyphs.empty()) return kNoGlyph;
    const auto code = static_cast<std::uint32_t>(c);
    // A code above 0xFFFF would give a first index above 255, so it is replaced before being
    // split.
    const std::uint32_t character = code > 0xFFFF ? kReplacementCharacter : code;
    const std::uint16_t table = MainTable[character >> 8];
    if (table >= Tables.size()) return Glyphs.front();
    const std::uint16_t glyph = Tables[table].Glyphs[character & 0xFF];
    return glyph < Glyphs.size() ? Glyphs[glyph] : Glyphs.front();
}

float FontResource::GetAdvance(wchar_t c) const {
    if (c == kTab) return kTabSpaces * GetAdvance(kSpace);
    const math::vec4& glyph = GetGlyph(c);
    return (glyph.z - glyph.x) * SizeFactor;
}

// Glyph 0 sets the height for the whole font, whichever characters a line holds.
float FontResource::GetLineHeight() const {
    if (Glyphs.empty()) return 0.0f;
    const math::vec4& glyph = Glyphs.front();
    return (glyph.w - glyph.y) * SizeFactor;
}

// The width is that of the widest line. With a line height of 10, "a\nb" measures 20 high, while
// "a\n" and an empty text both measure 10.
math::vec2 FontResource::MeasureText(const std::wstring& text) const {
    const float lineHeight = GetLineHeight();
    math::vec2 extent(0.0f, lineHeight);
    float x = 0.0f;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == kCarriageReturn) continue;
        if (c == kLineFeed) {
            extent.x = std::max(extent.x, x);
            if (i + 1 < text.size()) extent.y += lineHeight;
            x = 0.0f;
            continue;
        }
        x += GetAdvance(c);
    }
    // The last line may have no line feed to close it, so its width is compared here.
    extent.x = std::max(extent.x, x);
    return extent;
}

// Adds up advances and inserts breakCharacter wherever a line reaches maxWidth. The height is the
// line height times the number of lines, truncated to an integer; unlike in MeasureText, a line
// feed at the very end counts as starting another line.
std::wstring FontResource::WrapText(const std::wstring& text, float maxWidth,
                                    wchar_t breakCharacter, std::int32_t& height) const {
    const std::locale locale;
    const float lineHeight = GetLineHeight();
    std::wstring wrapped = text;
    float y = lineHeight;
    float x = 0.0f;
    // Where the current line begins: a break never leaves it empty, so every line takes at
    // least one character and wrapping ends however narrow the width.
    std::size_t lineStart = 0;
    std::size_t i = 0;
    while (i < wrapped.size()) {
        const wchar_t c = wrapped[i];
        if (c == kCarriageReturn) {
            ++i;
            continue;
        }
        if (c == kLineFeed || c == breakCharacter) {
            x = 0.0f;
            y += lineHeight;
            lineStart = ++i;
            continue;
        }
        x += GetAdvance(c);
        // A line that reaches maxWidth exactly already counts as full.
        if (x < maxWidth) {
            ++i;
            continue;
        }
        // The line is full: move the word that overflowed to the next line, breaking after
        // the space or punctuation before it, or break a word too long for a line of its own
        // before its last character that fitted.
        std::size_t breakAt;
        // Scans back from the character before the overflow to the nearest one that is not
        // alphanumeric. With advances of 10 and a width of 55, "ab cdef" overflows at e (index 5),
        // the scan stops at the space (index 2), and the break goes in at 3, before c.
        std::size_t p = i == 0 ? 0 : i - 1;
        while (p > 0 && std::isalnum(wrapped[p], locale))
            --p;
        // Index 0 or an earlier break is taken to mean that the line offers no place to break.
        // With advances of 10 and a width of 35, "abcdef" overflows at d and is broken before c.
        if (p == 0 || wrapped[p] == kLineFeed || wrapped[p] == breakCharacter) {
            breakAt = i == 0 ? 0 : i - 1;
        } else {
            breakAt = p + 1;
        }
        if (breakAt <= lineStart) {
            // Breaking there would start the same line again: break before the character
            // that overflowed, or keep a character wider than a line alone on its line.
            if (i == lineStart) {
                ++i;
                continue;
            }
            breakAt = i;
        }
        wrapped.insert(breakAt, 1, breakCharacter);
        // Resuming on the inserted character sends the loop through the break branch above, which
        // resets x, adds the line height and moves lineStart; the characters moved down are then
        // measured again.
        i = breakAt;
    }
    height = static_cast<std::int32_t>(y);
    return wrapped;
}

template <class Archive>
void FontResource::Table::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("Table", Glyphs);
}

// One function serves both directions, so the order of these fields is the file layout, and
// changing it makes existing font files unreadable.
template <class Archive>
void FontResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Texture", Texture);
    ar& make_nvp("SizeFactor", SizeFactor);
    ar& make_nvp("Glyphs", Glyphs);
    ar& make_nvp("MainTable", MainTable);
    ar& make_nvp("Tables", Tables);
    ar& make_nvp("TTF", TTF);
    ar& make_nvp("TTFSize", TTFSize);
    ar& make_nvp("TTFStyle", TTFStyle);
    ar& make_nvp("Quality", Quality);
    // Checked only on loading, since the fallback glyph and the line height rely on glyph 0. The
    // throw leaves Load before its final assignment, so the previous font survives.
    if (Archive::is_loading::value && Glyphs.empty()) {
        boost::serialization::throw_exception(boost::archive::archive_exception(
            boost::archive::archive_exception::input_stream_error, "font without glyphs"));
    }
}

} // namespace render

// Table is instantiated too, because the font's Tables field serializes objects of that type.
HV3_INSTANTIATE_SERIALIZE(render::FontResource::Table)
HV3_INSTANTIATE_SERIALIZE(render::FontResource)
