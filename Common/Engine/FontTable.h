#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/FontResource.h"
#include "Common/Engine/RenderTypes.h"

namespace render {

class TextDrawImpl;

// A text waiting to be drawn with its font.
struct QueuedText {
    std::wstring Text;
    // Screen pixels and depth.
    math::vec3 Position;
    std::uint32_t Color = 0;
    // Passed through to the drawer.
    ClipRect Clip;
    bool Unclipped = true;
};

// A font and the texts queued for it this frame.
struct FontEntry {
    explicit FontEntry(FontResource font) : Font(std::move(font)) {}

    FontResource Font;
    std::list<QueuedText> Queue;
};

// The renderer's fonts by name, each with its queue of texts. Fonts are loaded on first use;
// the font "Default" stands in for every font that cannot be loaded.
class FontTable {
public:
    using Entries = std::map<std::wstring, FontEntry>;

    static const wchar_t* const kDefaultFont;

    // The entry of that name, loading the font on first use. A font that cannot be loaded is
    // logged ("Error loading font %s, used default") and the default font's entry is given
    // instead (loaded now if needed); without one, common::failure "Default font not found".
    // A font that failed is tried again on the next call.
    FontEntry& GetFont(const std::wstring& name);
    // Empties the table and loads the default font (whose failure passes to the caller).
    void Reset();

    // Queues the text, unless it is empty.
    void DrawText(const std::wstring& text, const std::wstring& font, const math::vec3& position,
                  std::uint32_t color);
    void DrawTextClipped(const std::wstring& text, const std::wstring& font,
                         const math::vec3& position, const ClipRect& clip, std::uint32_t color);
    // MeasureText of the font.
    math::vec2 GetTextExtentF(const std::wstring& font, const std::wstring& text);
    // The float extent truncated towards zero.
    void GetTextExtent(const std::wstring& font, const std::wstring& text, std::int32_t& width,
                       std::int32_t& height);
    std::wstring WrapText(const std::wstring& font, const std::wstring& text, std::int32_t maxWidth,
                          std::int32_t& height, wchar_t breakCharacter);
    // Hands every queue to the drawer, font by font in name order, and empties it. Without a
    // drawer the queues keep their texts.
    void Flush(TextDrawImpl* drawer);

    // The names of the ".fnt" files of "Fonts/" without their extension, in the order the
    // folder lists them; none when "Fonts/" is missing or not mounted.
    static void ListFontNames(std::vector<std::wstring>& names);

    const Entries& GetEntries() const { return entries_; }
    // For changes: counted as one (GetChangeStamp).
    Entries& GetEntries() {
        ++changeStamp_;
        return entries_;
    }
    // Releases every font.
    void Clear() {
        ++changeStamp_;
        entries_.clear();
    }

    // A number that changes with every change of the fonts of any table: a font loaded, a
    // table emptied or reset, its entries handed out for changing. A text measured with a font
    // measures the same while the number stays (nothing changes a loaded font in place).
    static std::uint64_t GetChangeStamp() { return changeStamp_; }

private:
    static inline std::uint64_t changeStamp_ = 0;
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
