// Fonts: the file layout, measuring and wrapping, the font table with its default-font
// fallback, text queues and their flush, the font listing, and damaged font files.
#include "Common/Engine/FontResource.h"
#include "Common/Engine/FontTable.h"

#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "EngineTestSupport.h"
#include "FontTestSupport.h"

namespace {

using engine_test::FontFolder;
using engine_test::MakeTestFont;
using render::FontResource;
using render::FontTable;

// ---- measuring and wrapping ----

TEST(FontResource, LooksGlyphsUpThroughBothTables) {
    const FontResource font = MakeTestFont();
    // U+0141, U+FFFC and 0x7F get 6, the same advance that glyph zero has in the test of indices
    // past the tables. The values beyond 0xFFFF, 0x1F600 and -1, measure 14 just as U+FFFD does.
    // Brace-initialising a wchar_t with 0x1F600 compiles only where wchar_t is wider than 16 bits.
    struct Case {
        wchar_t c;
        float advance;
    } cases[] = {
        {L'A', 10},  {L'z', 10},   {L' ', 4},   {L'.', 2},     {L'\x7f', 6},
        {0x0141, 6}, {0xFFFD, 14}, {0xFFFC, 6}, {0x1F600, 14}, {static_cast<wchar_t>(-1), 14},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.advance, font.GetAdvance(c.c)) << "U+" << std::hex << unsigned(c.c);
    }
    EXPECT_EQ(16.0f, font.GetLineHeight());
}

TEST(FontResource, MeasuresLinesTabsAndReturns) {
    const FontResource font = MakeTestFont();
    // The width is that of the widest line and the height is 16 a line. "A B." gives 10 + 4 + 10 +
    // 2 = 26. A tab adds 16 both at the start and after a letter, so A, tab, B is 10 + 16 + 10 =
    // 36; a carriage return adds nothing. A line feed at the very end opens no further line: two
    // line feeds alone are 32 high, not 48. An empty text still has one line.
    struct Case {
        const wchar_t* text;
        float width, height;
    } cases[] = {
        {L"", 0, 16},        {L"AB", 20, 16},     {L"A B.", 26, 16}, {L"AB\nA", 20, 32},
        {L"A\nBCD", 30, 32}, {L"A\n", 10, 16},    {L"\n\n", 0, 32},  {L"\t", 16, 16},
        {L"A\tB", 36, 16},   {L"A\r\nB", 10, 32}, {L"\r\r", 0, 16},  {L"\U0001F600", 14, 16},
    };
    for (const Case& c : cases) {
        const math::vec2 extent = font.MeasureText(c.text);
        EXPECT_EQ(c.width, extent.x) << common::ToUtf8(c.text);
        EXPECT_EQ(c.height, extent.y) << common::ToUtf8(c.text);
    }
}

TEST(FontResource, WrapsAfterTheSpaceOrInsideALongWord) {
    const FontResource font = MakeTestFont();
    // In 35 units, "AB CD" reaches 34 at C and 44 at D, so the line breaks after the space.
    // "ABCDEF" has no space: D brings the line to 40 and the break goes before C, which leaves AB;
    // the next line starts at C, and F overflows it in the same way. Breaks are inserted and no
    // character is dropped, so the space stays at the end of its line. The height is 16 for each
    // resulting line.
    struct Case {
        const wchar_t* text;
        float width;
        wchar_t breakCharacter;
        const wchar_t* wrapped;
        std::int32_t height;
    } cases[] = {
        // The second word overflows: the break follows the space.
        {L"AB CD", 35, L'\n', L"AB \nCD", 32},
        {L"AB CD", 35, L'|', L"AB |CD", 32},
        // Everything fits.
        {L"AB CD", 100, L'\n', L"AB CD", 16},
        {L"", 5, L'\n', L"", 16},
        // One long word breaks before the character preceding the one that overflowed.
        {L"ABCDEF", 35, L'\n', L"AB\nCD\nEF", 48},
        {L"ABCDEFGH", 35, L'\n', L"AB\nCD\nEF\nGH", 64},
        // Line feeds and break characters already there start new lines.
        {L"A\nBCD", 25, L'\n', L"A\nB\nCD", 48},
        {L"A|B", 100, L'|', L"A|B", 32},
        // After a tab or a carriage return, which are not part of a word.
        {L"A\tB", 30, L'\n', L"A\t\nB", 32},
        {L"AB\rCD", 35, L'\n', L"AB\r\nCD", 32},
        // Narrower than any character: one character a line, and it ends.
        {L"AB", 1, L'\n', L"A\nB", 32},
        {L"ABC", 0, L'\n', L"A\nB\nC", 48},
        {L"A B", -5, L'\n', L"A\n \nB", 48},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that a call that leaves the height unwritten fails the check, 16 being
        // the least expected.
        std::int32_t height = -1;
        const std::wstring wrapped = font.WrapText(c.text, c.width, c.breakCharacter, height);
        EXPECT_EQ(common::ToUtf8(c.wrapped), common::ToUtf8(wrapped))
            << common::ToUtf8(c.text) << " in " << c.width;
        EXPECT_EQ(c.height, height) << common::ToUtf8(c.text) << " in " << c.width;
    }
}

// ---- the file ----

// The bytes of a font file laid out by hand: a null texture, one glyph and one table.
std::string HandMadeFontFile() {
    // Builds 1143 bytes. Their offsets matter to the damaged-file test, which patches bytes by
    // position: the header takes 0 to 34, the glyph count starts at 47 and the MainTable count at
    // 73. A field added or resized before these moves them.
    std::string bytes;
    const auto u8 = [&](unsigned v) { bytes.push_back(static_cast<char>(v)); };
    const auto u16 = [&](unsigned v) {
        u8(v & 0xFF);
        u8(v >> 8);
    };
    const auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // The bits of the float are copied into an integer and then written low byte first: 1.5f is
    // 0x3FC00000 and comes out as 00 00 C0 3F.
    const auto f32 = [&](float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    };
    u32(22);
    bytes += "serialization::archive";
    u8(4);
    u8(4), u8(4), u8(4), u8(8);
    u32(1);
    u8(0), u8(0);   // FontResource: tracking level 0, version 0
    u8(0), u8(0);   // "Texture": the counted pointer's record
    u16(0xFFFF);    // a null pointer
    f32(1.5f);      // "SizeFactor"
    u8(0), u8(0);   // "Glyphs": the collection
    u32(1), u32(0); // count, item_version
    u8(0), u8(0);   // the rectangle record
    f32(0), f32(0), f32(4), f32(8);
    // The count is stored although the size of the array is fixed, which gives the reader
    // something to check: a count of 257 has to be refused.
    u32(256); // "MainTable": a fixed array of 256
    for (int i = 0; i < 256; ++i)
        u16(0);
    u8(0), u8(0);   // "Tables": the collection
    u32(1), u32(0); // count, item_version
    u8(0), u8(0);   // the table record
    u32(256);       // its "Table"
    for (int i = 0; i < 256; ++i)
        u16(0);
    u32(5); // "TTF": five UTF-16 units
    for (const char c : std::string("Arial"))
        u16(static_cast<unsigned char>(c));
    u32(12); // "TTFSize"
    u32(1);  // "TTFStyle"
    u32(4);  // "Quality"
    return bytes;
}

TEST(FontFile, ReadsAndWritesTheHandMadeLayout) {
    // MakeEmpty is used because a default-constructed FontResource loads the default font, and it
    // throws when there is none.
    FontResource font = FontResource::MakeEmpty();
    font.SizeFactor = 1.5f;
    font.Glyphs = {{0, 0, 4, 8}};
    // The new table and MainTable are expected to be zeros. Quality is not set here, so the 4 in
    // the file is what MakeEmpty gives.
    font.Tables.resize(1);
    font.TTF = L"Arial";
    font.TTFSize = 12;
    font.TTFStyle = 1;
    const std::string expected = HandMadeFontFile();
    EXPECT_EQ(expected, engine_test::FontBytes(font));

    FontFolder folder;
    folder.WriteBytes("Arial.fnt", expected);
    const FontResource loaded(L"Arial");
    EXPECT_FALSE(loaded.Texture);
    EXPECT_EQ(1.5f, loaded.SizeFactor);
    // The glyph is 8 high and SizeFactor is 1.5, so a line is 12 high.
    EXPECT_EQ(12.0f, loaded.GetLineHeight());
    EXPECT_EQ(L"Arial", loaded.TTF);
    EXPECT_EQ(12, loaded.TTFSize);
    EXPECT_EQ(1, loaded.TTFStyle);
    EXPECT_EQ(4, loaded.Quality);
    EXPECT_EQ(expected, engine_test::FontBytes(loaded));
}

TEST(FontFile, KeepsTheGlyphTextureAndEveryField) {
    // Declared first so that it is destroyed last: the textures of both fonts are made on this
    // renderer and are let go before it is deleted.
    engine_test::ProcessRenderer renderer;
    FontFolder folder;
    FontResource font = MakeTestFont();
    render::TextureDesc desc;
    desc.Type = render::TexturePlain;
    desc.Usage = render::UsageDynamic;
    desc.Width = 4;
    desc.Height = 2;
    desc.MipLevels = 1;
    desc.Format = render::FormatA8R8G8B8;
    font.Texture = new render::Texture(desc);
    ASSERT_TRUE(font.Texture->GetImpl());
    folder.Write("Test", font);

    const FontResource loaded(L"Test");
    ASSERT_TRUE(loaded.Texture);
    ASSERT_TRUE(loaded.Texture->GetImpl()) << "the texture is made on the renderer";
    EXPECT_EQ(desc, loaded.Texture->GetDescription());
    EXPECT_EQ(font.Glyphs, loaded.Glyphs);
    EXPECT_EQ(std::memcmp(font.MainTable, loaded.MainTable, sizeof(font.MainTable)), 0);
    // ASSERT rather than EXPECT, because the loop below indexes both lists by the size of the
    // first.
    ASSERT_EQ(font.Tables.size(), loaded.Tables.size());
    for (std::size_t i = 0; i < font.Tables.size(); ++i) {
        EXPECT_EQ(0, std::memcmp(font.Tables[i].Glyphs, loaded.Tables[i].Glyphs,
                                 sizeof(font.Tables[i].Glyphs)));
    }
    EXPECT_EQ(L"Test Sans", loaded.TTF);
    EXPECT_EQ(engine_test::FontBytes(font), engine_test::FontBytes(loaded));
}

// Damaged files: each refused with the archive's error, so the font table falls back.
TEST(FontFile, DamagedFilesAreRefused) {
    const std::string good = HandMadeFontFile();
    // The glyph count occupies bytes 47 to 50, low byte first, so 0x40 in byte 49 turns 1 into
    // 0x00400001.
    std::string lyingGlyphs = good;
    lyingGlyphs[49] = '\x40'; // 4194305 glyphs, far more than the bytes left
    // The MainTable count occupies bytes 73 to 76; a 1 in byte 73 turns 0x0100 into 0x0101.
    std::string longMainTable = good;
    longMainTable[73] = '\x01'; // "MainTable" count 257 into an array of 256
    // Written by the normal writer, so its layout is sound and the lack of glyphs is what gets it
    // refused. Characters without a glyph fall back to glyph zero, which therefore has to exist.
    FontResource empty = FontResource::MakeEmpty();
    empty.SizeFactor = 1.0f;
    // Sixty bytes end inside the glyph's first coordinate, one byte short of it. Dropping the last
    // 40 removes the 26 bytes after the table and the final 14 bytes, or 7 entries, of the table
    // itself.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated in the glyphs", good.substr(0, 60)},
        {"truncated in the tables", good.substr(0, good.size() - 40)},
        {"lying glyph count", lyingGlyphs},
        {"main table longer than 256", longMainTable},
        {"no glyphs", engine_test::FontBytes(empty)},
        {"not an archive", "FNT1"},
    };
    FontFolder folder;
    for (const Case& c : cases) {
        folder.WriteBytes("Broken.fnt", c.bytes);
        EXPECT_THROW(FontResource{L"Broken"}, boost::archive::archive_exception) << c.name;
    }
}

TEST(FontFile, IndicesPastTheTablesOrGlyphsDrawGlyphZero) {
    FontResource font = MakeTestFont();
    // The high byte of a character picks the entry in MainTable, which names a table, and the low
    // byte picks the glyph index there. So 0x0141 meets the missing table 40, and Z (0x5A) meets
    // the missing glyph 999.
    font.MainTable[0x01] = 40;         // no table 40
    font.Tables[0].Glyphs[L'Z'] = 999; // no glyph 999
    font.Tables[2].Glyphs[0x41] = 6;   // just past the last glyph
    FontFolder folder;
    folder.Write("Damaged", font);
    const FontResource loaded(L"Damaged");
    for (const wchar_t c : {L'Z', wchar_t(0x0141), wchar_t(0x0241)}) {
        EXPECT_EQ(6.0f, loaded.GetAdvance(c)) << std::hex << unsigned(c);
    }
    // Only the damaged entries fall back: Y shares a table with Z and keeps its 10, so the text
    // below measures 10 + 6 + 6 = 22.
    EXPECT_EQ(10.0f, loaded.GetAdvance(L'Y'));
    EXPECT_EQ(22.0f, loaded.MeasureText(L"YZ\x0141").x);
}

// ---- the font table ----

TEST(FontTable, LoadsFontsOnFirstUseAndFallsBackToTheDefault) {
    FontFolder folder;
    folder.Write("Default", MakeTestFont());
    FontResource big = MakeTestFont();
    big.SizeFactor = 4.0f;
    folder.Write("Big", big);
    engine_test::LogCapture log;

    FontTable table;
    render::FontEntry& bigEntry = table.GetFont(L"Big");
    EXPECT_EQ(4.0f, bigEntry.Font.SizeFactor);
    EXPECT_EQ(&bigEntry, &table.GetFont(L"Big")) << "loaded once";

    // The default font is loaded for the fallback even when nobody asked for it before.
    render::FontEntry& missing = table.GetFont(L"Missing");
    EXPECT_EQ(&missing, &table.GetFont(L"Default"));
    EXPECT_EQ(&missing, &table.GetFont(L"Missing"));
    EXPECT_EQ(2u, table.GetEntries().size()) << "a failed font takes no entry";
    // One line for each request for Missing; the successful request for Default between them logs
    // nothing.
    const std::vector<std::string> expected = {"Error loading font Missing, used default",
                                               "Error loading font Missing, used default"};
    EXPECT_EQ(expected, log.Lines()) << "logged on every call";

    // Once its file is there, the font is found on the next call.
    folder.Write("Missing", big);
    EXPECT_EQ(4.0f, table.GetFont(L"Missing").Font.SizeFactor);
}

TEST(FontTable, WithoutADefaultFontTheFallbackFails) {
    FontFolder folder;
    engine_test::LogCapture log;
    FontTable table;
    try {
        table.GetFont(L"Missing");
        FAIL() << "no default font";
    } catch (const common::failure& error) {
        EXPECT_NE(std::wstring::npos, error.GetText().find(L"Default font not found"));
    }
    try {
        // The default constructor loads the default font by itself, without a FontTable, and fails
        // with a message of its own.
        FontResource font;
        FAIL() << "no default font";
    } catch (const common::failure& error) {
        EXPECT_NE(std::wstring::npos, error.GetText().find(L"Can't load default font"));
    }
    EXPECT_THROW(table.Reset(), common::failure);

    folder.Write("Default", MakeTestFont());
    // Other has no file, so this falls back to Default and adds no entry of its own.
    table.GetFont(L"Other");
    table.Reset();
    ASSERT_EQ(1u, table.GetEntries().size());
    EXPECT_EQ(L"Default", table.GetEntries().begin()->first);
}

TEST(FontTable, QueuesTextsAndFlushesThemFontByFont) {
    FontFolder folder;
    folder.Write("Default", MakeTestFont());
    folder.Write("Big", MakeTestFont());
    FontTable table;
    table.DrawText(L"", L"Default", {1, 2, 0}, 0xFFFFFFFF);
    EXPECT_TRUE(table.GetEntries().empty()) << "an empty text loads and queues nothing";

    table.DrawText(L"one", L"Default", {1, 2, 0.5f}, 0xFF00FF00);
    table.DrawTextClipped(L"two", L"Big", {3, 4, 0}, {10, 20, 30, 40}, 0xFF0000FF);
    table.DrawText(L"three", L"Big", {5, 6, 0}, 0xFFFF0000);
    const auto& defaultQueue = table.GetFont(L"Default").Queue;
    ASSERT_EQ(1u, defaultQueue.size());
    EXPECT_EQ(L"one", defaultQueue.front().Text);
    EXPECT_EQ(math::vec3(1, 2, 0.5f), defaultQueue.front().Position);
    EXPECT_EQ(0xFF00FF00u, defaultQueue.front().Color);
    EXPECT_TRUE(defaultQueue.front().Unclipped);

    table.Flush(nullptr);
    EXPECT_EQ(2u, table.GetFont(L"Big").Queue.size()) << "no drawer: the texts stay";

    // Writes down what the table passes to its drawer. Begin notes the queue length, which shows
    // that the queue is still full when drawing starts and is emptied later.
    struct Drawer : render::TextDrawImpl {
        std::vector<std::string> calls;
        void Begin(render::FontEntry& font) override {
            calls.push_back("Begin " + std::to_string(font.Queue.size()));
        }
        void End() override { calls.push_back("End"); }
        void DrawText(const render::QueuedText& text, const math::vec3& position,
                      std::uint32_t) override {
            calls.push_back(common::ToUtf8(text.Text) + " at " + std::to_string(int(position.x)));
        }
        void DrawTextClipped(const render::QueuedText& text, const math::vec3&,
                             const render::ClipRect& clip, std::uint32_t) override {
            calls.push_back(common::ToUtf8(text.Text) + " clipped to " +
                            std::to_string(clip.Right));
        }
    } drawer;
    table.Flush(&drawer);
    // Default was queued first, yet Big is drawn first because of the name order; within Big the
    // texts keep the order in which they were queued. The 30 is the third number of the clip
    // rectangle.
    const std::vector<std::string> expected = {"Begin 2", "two clipped to 30", "three at 5", "End",
                                               "Begin 1", "one at 1",          "End"};
    EXPECT_EQ(expected, drawer.calls) << "fonts in name order";
    for (const auto& [name, entry] : table.GetEntries())
        EXPECT_TRUE(entry.Queue.empty());
    drawer.calls.clear();
    table.Flush(&drawer);
    EXPECT_TRUE(drawer.calls.empty()) << "empty queues are not begun";
}

TEST(FontTable, ListsTheFontFilesOfTheFontsFolder) {
    FontFolder folder;
    folder.Write("Default", MakeTestFont());
    // The contents need not be a font, because the listing goes by file name: the extension
    // matches in either case and is cut off, a file named just "fnt" does not count, and neither
    // does a folder with a matching name.
    folder.WriteBytes("BIG.FNT", "x");
    folder.WriteBytes("readme.txt", "x");
    folder.WriteBytes("fnt", "x");
    folder.MakeFolder("Old.fnt");
    // Names are appended, so what the caller already had in the list stays in front.
    std::vector<std::wstring> names{L"kept"};
    FontTable::ListFontNames(names);
    const std::vector<std::wstring> expected = {L"kept", L"BIG", L"Default"};
    EXPECT_EQ(expected, names);
}

// Font names come from GUI resources and scripts: one that leaves "Fonts/" is not opened, even
// where it would lead back to a font.
TEST(FontTable, AFontNameLeavingTheFontsFolderIsRefused) {
    FontFolder folder;
    folder.Write("Default", MakeTestFont());
    EXPECT_THROW(FontResource(L"Sub/../Default"), common::failure);
    // The same file opens under its plain name, so the refusal above is down to the path and not
    // to a missing font.
    EXPECT_NO_THROW(FontResource(L"Default"));
}

// A "Fonts/" mounted on a folder that is not there (a fresh install without fonts), or not
// mounted at all, has no fonts.
TEST(FontTable, ListsNoFontsOfAFontsFolderThatIsNotThere) {
    const testing_support::TempDir dir;
    for (const bool mounted : {true, false}) {
        SCOPED_TRACE(mounted ? "mounted on a missing folder" : "not mounted");
        // A new file system for each round keeps the mount of the first round out of the second.
        poly::CreateFileSystem();
        if (mounted) {
            poly::GetFileSystem().Mount(
                L"Fonts/", poly::CreateDiskContext(
                               common::FromUtf8((dir.Path() / "missing").string()) + L"/"));
        }
        std::vector<std::wstring> names{L"kept"};
        EXPECT_NO_THROW(FontTable::ListFontNames(names));
        poly::CreateFileSystem();
        EXPECT_EQ(std::vector<std::wstring>{L"kept"}, names);
    }
}

// ---- the renderer's text operations ----

TEST(RendererText, DrawsAndMeasuresWithTheDefaultOrANamedFont) {
    engine_test::ProcessRenderer renderer;
    FontFolder folder;
    folder.Write("Default", MakeTestFont());
    FontResource half = MakeTestFont();
    half.SizeFactor = 0.75f;
    folder.Write("Half", half);

    renderer->DrawText(L"AB", 7, 8, 0xFFFFFFFF);
    renderer->DrawTextDepth(L"C", 1, 2, 0.25f, 0xFF000000);
    renderer->DrawTextFont(L"D", L"Half", {1, 2, 3}, {4, 5, 6, 7}, 0xFF00FF00);
    const auto& queue = renderer->GetFontTable().GetFont(L"Default").Queue;
    ASSERT_EQ(2u, queue.size());
    // DrawText takes no depth and leaves z at 0, while DrawTextDepth puts its third number there.
    EXPECT_EQ(math::vec3(7, 8, 0), queue.front().Position);
    EXPECT_EQ(math::vec3(1, 2, 0.25f), queue.back().Position);
    const auto& clipped = renderer->GetFontTable().GetFont(L"Half").Queue;
    ASSERT_EQ(1u, clipped.size());
    EXPECT_FALSE(clipped.front().Unclipped);
    EXPECT_EQ(6, clipped.front().Clip.Right);

    std::int32_t width = 0, height = 0;
    renderer->GetTextExtent(L"AB", width, height);
    EXPECT_EQ(20, width);
    EXPECT_EQ(16, height);
    math::vec2 extent;
    // A line is 16 high in Default and 6 high in Half, and widths shrink by the same ratio: the
    // letter and the space take 14 in Default, so 14 x 6 / 16 = 5.25 here.
    renderer->GetTextExtentFontF(L"A ", L"Half", extent);
    EXPECT_EQ(math::vec2(5.25f, 6.0f), extent);
    renderer->GetTextExtentFont(L"A ", L"Half", width, height);
    EXPECT_EQ(5, width) << "truncated";
    EXPECT_EQ(6, height);
    renderer->GetTextExtentF(L"A\nA", extent);
    EXPECT_EQ(math::vec2(10, 32), extent);

    std::wstring wrapped;
    renderer->WrapText(wrapped, L"AB CD", L"Default", 35, height, L'\n');
    EXPECT_EQ(L"AB \nCD", wrapped);
    EXPECT_EQ(32, height);
    // The fields are filled by position; the empty string and the 0 are where WrapTextEx puts its
    // results. The text splits into three lines, hence 3 x 16 = 48.
    render::WrapTextParams params{L"", L"ABCDEF", L"Default", 35, 0, L'|'};
    renderer->WrapTextEx(params);
    EXPECT_EQ(L"AB|CD|EF", params.Result);
    EXPECT_EQ(48, params.Height);
}

} // namespace
