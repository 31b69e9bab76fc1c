/*
 * Checks how INI files are read and written through the Windows-style profile functions and the
 * ProfileFile parser behind the encoding and line-end tests. Tests put exact bytes into a
 * temporary directory, query them by section and key, and compare values, returned lengths and,
 * after writes, the bytes of the whole file. Get and List turn the filled buffers into strings
 * that can be compared. Lookups ignore case and take the first section of a name, which the sample
 * tests by holding both [Mounts] and [MOUNTS].
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Win32/Profile.h"
#include "Platform/Win32/ProfileFile.h"
#include "Support/TempDir.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Callers keep the result in a variable or use it within one expression, since the c_str()
// pointers handed on live no longer than the string.
std::wstring Wide(const std::filesystem::path& path) {
    return path.wstring();
}

// Splits a NUL-separated list as the profile functions return it.
std::vector<std::wstring> List(const wchar_t* buffer, std::uint32_t length) {
    std::vector<std::wstring> items;
    std::uint32_t position = 0;
    // Stops at the reported length or at an empty item, the second NUL that ends a list.
    while (position < length && buffer[position] != L'\0') {
        items.emplace_back(buffer + position);
        // The extra 1 steps over the NUL: after "Mounts", 6 characters, the next item starts at 7.
        position += static_cast<std::uint32_t>(items.back().size()) + 1;
    }
    return items;
}

// The string is built from the returned length, so a wrong count shows up as well as wrong text.
// The default "none" tells a missing key from one with an empty value. The buffer holds at most
// 255 characters and the NUL.
std::wstring Get(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                 const wchar_t* fallback = L"none") {
    wchar_t buffer[256];
    const std::uint32_t length =
        platform::GetPrivateProfileStringW(section, key, fallback, buffer, 256, file.c_str());
    return std::wstring(buffer, length);
}

// The write test below compares the whole file with a changed copy of this text, so an edit here,
// even to blanks or tabs, needs the same edit there.
const char kSample[] = "; settings of the tool\r\n"
                       "orphan=before any section\r\n"
                       "[Mounts]\r\n"
                       "  Models =  Media/Models2/  \r\n"
                       "Sounds\t=\tSounds.pack\r\n"
                       "; Textures=commented out\r\n"
                       "NoEqualsSign\r\n"
                       "\r\n"
                       "[options]\r\n"
                       "Quoted=\"  spaced value  \"\r\n"
                       "Single='x'\r\n"
                       "Lonely=\"\r\n"
                       "Empty=\r\n"
                       "[MOUNTS]\r\n"
                       "Models=second section of the same name\r\n";

// SetUp writes the sample anew for each test, so changes by one don't reach the next. file_ is
// built from dir_ and must stay declared after it.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { WriteFileBytes(file_, kSample); }
    TempDir dir_;
    std::filesystem::path file_ = dir_ / "HV3Console.ini";
};

TEST_F(ProfileTest, LooksUpSectionsAndKeysIgnoringCaseWithTrimmedValues) {
    const std::wstring file = Wide(file_);
    // The second section, [MOUNTS], also has a Models key; this value shows that the first one
    // answers.
    EXPECT_EQ(Get(file, L"mounts", L"MODELS"), L"Media/Models2/");
    EXPECT_EQ(Get(file, L"Mounts", L"sounds"), L"Sounds.pack");
    // One pair of quotes, double or single, is taken off and the blanks inside it stay.
    EXPECT_EQ(Get(file, L"Options", L"quoted"), L"  spaced value  ");
    EXPECT_EQ(Get(file, L"Options", L"Single"), L"x");
    // A lone quote has no partner and remains part of the value.
    EXPECT_EQ(Get(file, L"Options", L"Lonely"), L"\"");
    // A key with nothing after '=' exists, so the default "none" isn't used.
    EXPECT_EQ(Get(file, L"Options", L"Empty"), L"");
    // Missing keys, sections and files give the default without its trailing blanks.
    EXPECT_EQ(Get(file, L"Options", L"Missing", L"fallback  "), L"fallback");
    EXPECT_EQ(Get(file, L"Nowhere", L"Models"), L"none");
    // A null default counts as an empty string.
    EXPECT_EQ(Get(Wide(dir_ / "missing.ini"), L"Mounts", L"Models", nullptr), L"");
    // A line without '=' is no key; lines before the first section belong to none.
    EXPECT_EQ(Get(file, L"Mounts", L"NoEqualsSign"), L"none");
    EXPECT_EQ(Get(file, L"", L"orphan"), L"none");
}

TEST_F(ProfileTest, ListsSectionNamesAndSectionLinesInFileOrder) {
    const std::wstring file = Wide(file_);
    wchar_t buffer[512];
    std::uint32_t length = platform::GetPrivateProfileSectionNamesW(buffer, 512, file.c_str());
    // Names keep the file's spelling, and sections that differ in case alone are listed separately
    // although a lookup treats them as one name.
    EXPECT_EQ(List(buffer, length), (std::vector<std::wstring>{L"Mounts", L"options", L"MOUNTS"}));

    // The first section of the name wins; comments and blank lines are left out.
    length = platform::GetPrivateProfileSectionW(L"MOUNTS", buffer, 512, file.c_str());
    // Blanks around the name and value are dropped, so "  Models =  Media/Models2/  " becomes
    // "Models=Media/Models2/". The line without '=' is listed here even though it is no key.
    EXPECT_EQ(List(buffer, length),
              (std::vector<std::wstring>{L"Models=Media/Models2/", L"Sounds=Sounds.pack",
                                         L"NoEqualsSign"}));
    // The length leaves out the NUL that closes the list, which sits right behind the counted
    // characters.
    EXPECT_EQ(buffer[length], L'\0');

    // A null key asks for the key names of the section; NoEqualsSign is missing from them, unlike
    // in the section's lines above.
    length =
        platform::GetPrivateProfileStringW(L"mounts", nullptr, nullptr, buffer, 512, file.c_str());
    EXPECT_EQ(List(buffer, length), (std::vector<std::wstring>{L"Models", L"Sounds"}));

    length = platform::GetPrivateProfileSectionW(L"absent", buffer, 512, file.c_str());
    EXPECT_EQ(length, 0u);
    // An empty list still gets both NULs, so a caller walking the buffer stops at once.
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(buffer[1], L'\0');
}

TEST_F(ProfileTest, CutsResultsToTheBufferAsWindowsDoes) {
    const std::wstring file = Wide(file_);
    wchar_t buffer[8];
    // A value: size - 1 characters and a NUL.
    EXPECT_EQ(
        platform::GetPrivateProfileStringW(L"Mounts", L"Models", L"", buffer, 8, file.c_str()), 7u);
    // Seven of the fourteen characters of "Media/Models2/" fit beside the NUL.
    EXPECT_EQ(std::wstring(buffer), L"Media/M");
    // A list: cut inside an item, which still ends with two NULs; size - 2 is returned.
    EXPECT_EQ(platform::GetPrivateProfileSectionNamesW(buffer, 8, file.c_str()), 6u);
    // The six letters of "Mounts" fill places 0 to 5 and NULs take 6 and 7, so the result is 8 - 2
    // = 6 and "options" is lost.
    EXPECT_EQ(std::wstring(buffer), L"Mounts");
    EXPECT_EQ(buffer[7], L'\0');
}

// The value in a string of its own gives what the buffer form gives, cut alike.
TEST_F(ProfileTest, AValueInItsOwnStringMatchesTheBufferForm) {
    const std::wstring file = Wide(file_);
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* fallback;
    } const cases[] = {{L"mounts", L"MODELS", L"none"},   {L"Options", L"quoted", L"none"},
                       {L"Options", L"Lonely", L"none"},  {L"Options", L"Empty", L"none"},
                       {L"Options", L"Missing", L"fb  "}, {L"Nowhere", L"Models", nullptr},
                       {L"", L"orphan", L"none"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.section) + L"/" + c.key);
        // The limit here counts characters without a NUL, so 255 matches the 256-character buffer
        // in Get, and 7 below matches the buffer of 8 in the test above.
        EXPECT_EQ(platform::GetPrivateProfileValue(c.section, c.key, c.fallback, 255, file.c_str()),
                  Get(file, c.section, c.key, c.fallback));
    }
    EXPECT_EQ(platform::GetPrivateProfileValue(L"Mounts", L"Models", L"", 7, file.c_str()),
              L"Media/M");
    // The default is cut to the limit just as a found value is.
    EXPECT_EQ(platform::GetPrivateProfileValue(L"Mounts", L"Absent", L"fallback", 3, file.c_str()),
              L"fal");
}

TEST_F(ProfileTest, WritesKeepOtherLinesAndReadBack) {
    const std::wstring file = Wide(file_);
    // The four writes cover the four cases in turn: replace a value, add a key, add a section and,
    // with a null value, delete a key.
    ASSERT_TRUE(
        platform::WritePrivateProfileStringW(L"mounts", L"MODELS", L"Other/", file.c_str()));
    ASSERT_TRUE(platform::WritePrivateProfileStringW(L"Mounts", L"Scripts", L"Media/Scripts2/",
                                                     file.c_str()));
    ASSERT_TRUE(platform::WritePrivateProfileStringW(L"New", L"Key", L"Value", file.c_str()));
    ASSERT_TRUE(platform::WritePrivateProfileStringW(L"Options", L"Single", nullptr, file.c_str()));

    EXPECT_EQ(Get(file, L"Mounts", L"Models"), L"Other/");
    EXPECT_EQ(Get(file, L"Mounts", L"Scripts"), L"Media/Scripts2/");
    EXPECT_EQ(Get(file, L"new", L"key"), L"Value");
    EXPECT_EQ(Get(file, L"Options", L"Single"), L"none");

    // The key keeps its spelling, a new key joins the end of its section ahead of the blank
    // line, a new section goes to the end, and comments stay.
    EXPECT_EQ(ReadFileBytes(file_), "; settings of the tool\r\n"
                                    "orphan=before any section\r\n"
                                    "[Mounts]\r\n"
                                    "Models=Other/\r\n"
                                    "Sounds\t=\tSounds.pack\r\n"
                                    "; Textures=commented out\r\n"
                                    "NoEqualsSign\r\n"
                                    "Scripts=Media/Scripts2/\r\n"
                                    "\r\n"
                                    "[options]\r\n"
                                    "Quoted=\"  spaced value  \"\r\n"
                                    "Lonely=\"\r\n"
                                    "Empty=\r\n"
                                    "[MOUNTS]\r\n"
                                    "Models=second section of the same name\r\n"
                                    "[New]\r\n"
                                    "Key=Value\r\n");

    // A null key removes the whole section, header and keys, again whatever the case of its name.
    ASSERT_TRUE(platform::WritePrivateProfileStringW(L"OPTIONS", nullptr, nullptr, file.c_str()));
    wchar_t buffer[512];
    const std::uint32_t length =
        platform::GetPrivateProfileSectionNamesW(buffer, 512, file.c_str());
    EXPECT_EQ(List(buffer, length), (std::vector<std::wstring>{L"Mounts", L"MOUNTS", L"New"}));
}

TEST(Profile, CreatesAMissingFileAndRefusesWhatItCannotWrite) {
    TempDir dir;
    const std::wstring file = Wide(dir / "created.ini");
    ASSERT_TRUE(platform::WritePrivateProfileStringW(L"Section", L"Key", L"1", file.c_str()));
    EXPECT_EQ(ReadFileBytes(dir / "created.ini"), "[Section]\r\nKey=1\r\n");

    // A write needs a section name, and the next call shows that missing folders on the path
    // aren't created.
    EXPECT_FALSE(platform::WritePrivateProfileStringW(nullptr, L"Key", L"1", file.c_str()));
    EXPECT_FALSE(platform::WritePrivateProfileStringW(
        L"Section", L"Key", L"1", Wide(dir / "no-such-folder" / "x.ini").c_str()));
    // A folder in place of the file is neither read as empty nor replaced.
    std::filesystem::create_directory(dir / "folder.ini");
    EXPECT_FALSE(platform::WritePrivateProfileStringW(L"Section", L"Key", L"1",
                                                      Wide(dir / "folder.ini").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.ini"));
    // No temporary file is left behind by any of these.
    std::size_t files = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir.Path())) {
        (void)item;
        ++files;
    }
    // The two entries are created.ini and folder.ini; a third would be a leftover of one of the
    // writes.
    EXPECT_EQ(files, 2u);
}

TEST(Profile, ReadsAnsiUtf8AndUtf16FilesAndKeepsTheirEncoding) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        platform::ProfileFile::Encoding encoding;
    };
    // The same text in three encodings: é is the byte E9 in the ANSI file, C3 A9 in UTF-8, and E9
    // 00 in UTF-16. The last string needs its length spelled out because it contains NULs and
    // would otherwise end after "[": 2 bytes of mark plus 13 characters of 2 bytes make 28.
    const std::vector<Case> cases = {
        {"ansi.ini", "[S]\r\nk=caf\xE9\r\n", platform::ProfileFile::Encoding::Ansi},
        {"utf8.ini", "\xEF\xBB\xBF[S]\r\nk=caf\xC3\xA9\r\n",
         platform::ProfileFile::Encoding::Utf8Bom},
        {"utf16.ini", std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0c\0a\0f\0\xE9\0\r\0\n\0", 28),
         platform::ProfileFile::Encoding::Utf16LeBom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir / c.name, c.bytes);
        const std::wstring file = Wide(dir / c.name);
        EXPECT_EQ(Get(file, L"S", L"k"), L"caf\u00E9");
        EXPECT_EQ(platform::ProfileFile::FromBytes(c.bytes).GetEncoding(), c.encoding);
        // Rewriting the same value gives the same bytes back.
        ASSERT_TRUE(platform::WritePrivateProfileStringW(L"S", L"k", L"caf\u00E9", file.c_str()));
        // The comparison includes the byte order mark, so a rewrite that dropped it or changed the
        // encoding would fail.
        EXPECT_EQ(ReadFileBytes(dir / c.name), c.bytes);
    }
}

TEST(Profile, SplitsLinesAtEveryKindOfLineEnd) {
    // The text ends its lines with LF, CR and CR LF in turn, and the last line has no end at all;
    // each still yields its own key.
    const auto file = platform::ProfileFile::FromBytes("[A]\nx=1\ry=2\r\nz=3");
    const auto* section = file.FindSection(L"a");
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->keys.size(), 3u);
    EXPECT_EQ(*section->keys[0].value, L"1");
    EXPECT_EQ(*section->keys[1].value, L"2");
    EXPECT_EQ(*section->keys[2].value, L"3");
    // A header without its closing bracket is an ordinary line.
    const auto broken = platform::ProfileFile::FromBytes("[A]\n[B\nk=v\n");
    // "[B" opens no section, so it and k=v both fall to [A], where it comes first.
    ASSERT_EQ(broken.Sections().size(), 1u);
    EXPECT_EQ(broken.Sections()[0].keys[0].name, L"[B");
}

} // namespace
