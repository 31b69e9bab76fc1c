/*
 * Loads fonts on first use, collects texts per font and hands them to a back end's drawer in one
 * pass. Queueing, measuring and wrapping all find their font through GetFont, so each of them may
 * load a file and advance the change stamp. A text is queued in the entry that GetFont really
 * gave, so texts for an unloadable font wait among the default font's. Flush empties the queues,
 * while Reset drops the entries together with the texts still in them.
 */
#include "Common/Engine/FontTable.h"

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/StringHelpers.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"

namespace render {

const wchar_t* const FontTable::kDefaultFont = L"Default";

FontEntry& FontTable::GetFont(const std::wstring& name) {
    const auto found = entries_.find(name);
    if (found != entries_.end()) return found->second;
    try {
        // The font is read before emplace runs, so a failed load leaves neither an entry nor a new
        // stamp. Map entries do not move when others are added, so the reference holds until the
        // table is emptied.
        FontEntry& loaded = entries_.emplace(name, FontEntry(FontResource(name))).first->second;
        ++changeStamp_;
        return loaded;
    } catch (const std::exception&) {
        debug::Log(boost::wformat(L"Error loading font %s, used default") % name);
    }
    const auto fallback = entries_.find(kDefaultFont);
    if (fallback != entries_.end()) return fallback->second;
    // The console back end never resets the table, so the default font may not be loaded
    // yet although its file is there.
    try {
        // Also reached when the name asked for is "Default" itself: its file is then tried a
        // second time, and this failure is the one that throws.
        FontEntry& loaded =
            entries_.emplace(kDefaultFont, FontEntry(FontResource(kDefaultFont))).first->second;
        ++changeStamp_;
        return loaded;
    } catch (const std::exception&) { throw COMMON_FAILURE(L"Default font not found"); }
}

void FontTable::Reset() {
    // Counted before the load below, which may throw: the table is empty by then, and the stamp
    // already says so.
    ++changeStamp_;
    entries_.clear();
    entries_.emplace(kDefaultFont, FontEntry(FontResource()));
}

void FontTable::DrawText(const std::wstring& text, const std::wstring& font,
                         const math::vec3& position, std::uint32_t color) {
    if (text.empty()) return;
    // Flush chooses the drawer's method by the last field, not by the rectangle, so the empty
    // ClipRect is only a filler.
    GetFont(font).Queue.push_back({text, position, color, ClipRect(), true});
}

void FontTable::DrawTextClipped(const std::wstring& text, const std::wstring& font,
                                const math::vec3& position, const ClipRect& clip,
                                std::uint32_t color) {
    if (text.empty()) return;
    GetFont(font).Queue.push_back({text, position, color, clip, false});
}

math::vec2 FontTable::GetTextExtentF(const std::wstring& font, const std::wstring& text) {
    return GetFont(font).Font.MeasureText(text);
}

void FontTable::GetTextExtent(const std::wstring& font, const std::wstring& text,
                              std::int32_t& width, std::int32_t& height) {
    const math::vec2 extent = GetTextExtentF(font, text);
    // An extent of 12.7 by 16.0 gives 12 and 16.
    width = static_cast<std::int32_t>(extent.x);
    height = static_cast<std::int32_t>(extent.y);
}

std::wstring FontTable::WrapText(const std::wstring& font, const std::wstring& text,
                                 std::int32_t maxWidth, std::int32_t& height,
                                 wchar_t breakCharacter) {
    return GetFont(font).Font.WrapText(text, static_cast<float>(maxWidth), breakCharacter, height);
}

void FontTable::Flush(TextDrawImpl* drawer) {
    if (drawer == nullptr) return;
    for (auto& [name, entry] : entries_) {
        if (entry.Queue.empty()) continue;
        drawer->Begin(entry);
        for (const QueuedText& text : entry.Queue) {
            if (text.Unclipped) {
                drawer->DrawText(text, text.Position, text.Color);
            } else {
                drawer->DrawTextClipped(text, text.Position, text.Clip, text.Color);
            }
        }
        drawer->End();
        // Emptied only after End, so the drawer sees the whole queue from Begin on, and one that
        // throws leaves this font's texts queued.
        entry.Queue.clear();
    }
}

void FontTable::ListFontNames(std::vector<std::wstring>& names) {
    const poly::PolyContext root = poly::GetFileSystem();
    // The root answers a folder of no mount with "Path not found": no fonts either.
    try {
        if (!root.IsDirectory(L"Fonts/")) return;
    } catch (const common::path_not_found_error&) { return; }
    const poly::PolyContext fonts = root.OpenDirectory(L"Fonts/", false);
    const auto end = poly::PolyContext::EnumEnd();
    for (auto entry = fonts.Enumerate(); entry != end; ++entry) {
        if (!entry->isDirectory && common::HasExtension(entry->name, L".fnt")) {
            // Appended to what the caller's list already holds; "a.fnt" becomes "a", the form
            // GetFont takes.
            names.push_back(common::RemoveFileExtension(entry->name));
        }
    }
}

void TextDrawImpl::Begin(FontEntry&) {}

void TextDrawImpl::End() {}

void TextDrawImpl::DrawText(const QueuedText&, const math::vec3&, std::uint32_t) {}

void TextDrawImpl::DrawTextClipped(const QueuedText&, const math::vec3&, const ClipRect&,
                                   std::uint32_t) {}

} // namespace render
