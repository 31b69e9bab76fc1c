/*
 * Checks the conversions between wide text and UTF-8, UTF-16 and the Windows code pages. UTF-8 is
 * tested both through plain functions and through the stream facet, which must agree on valid text
 * but treat bad input differently: the functions put in replacement characters, while the facet
 * stops and reports. The code page is taken from an environment variable, so the tests that depend
 * on it set or clear it first. The wide characters here need a 32-bit wchar_t, as on Linux.
 */
#include "Common/BaseComponents/Common/TextConversion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Common/BaseComponents/Common/Utf8Codecvt.h"
#include "Support/TempDir.h"

namespace {

struct Utf8Case {
    std::wstring wide;
    std::string bytes;
};

class Utf8RoundTrip : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8RoundTrip, ConversionsAndFacetAgree) {
    const auto& c = GetParam();
    EXPECT_EQ(common::ToUtf8(c.wide), c.bytes);
    EXPECT_EQ(common::FromUtf8(c.bytes), c.wide);

    // The same through a wide file stream that carries the facet.
    testing_support::TempDir dir;
    {
        // The end of this block closes the stream, which brings the buffered text to the file
        // before its bytes are read.
        std::wofstream out;
        // The locale is set before the file is opened, as the encoding of a file stream should not
        // change once characters have gone through.
        out.imbue(common::MakeUtf8Locale());
        out.open(dir / "f.txt");
        out << c.wide;
    }
    EXPECT_EQ(testing_support::ReadFileBytes(dir / "f.txt"), c.bytes);
    std::wifstream in;
    in.imbue(common::MakeUtf8Locale());
    in.open(dir / "f.txt");
    std::wstringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), c.wide);
}

INSTANTIATE_TEST_SUITE_P(Characters, Utf8RoundTrip,
                         ::testing::Values(Utf8Case{L"plain ASCII", "plain ASCII"},
                                           Utf8Case{L"\u00e9", "\xC3\xA9"},
                                           Utf8Case{L"\u20ac", "\xE2\x82\xAC"},
                                           Utf8Case{L"\U0001F600", "\xF0\x9F\x98\x80"},
                                           Utf8Case{L"a\u00e9\u20ac\U0001F600z",
                                                    "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"}));

TEST(Utf8, InvalidBytesDecodeAsReplacementCharacters) {
    // The literal is split because a hex escape takes in every hex digit after it, and b would be
    // one.
    EXPECT_EQ(common::FromUtf8("a\x80"
                               "b"),
              L"a\uFFFDb");
    EXPECT_EQ(common::FromUtf8("a\xC3"), L"a\uFFFD"); // truncated sequence
    // The two bytes that begin a three-byte character give one replacement together, and the x
    // after them is kept. In the overlong form below, each byte gives its own.
    EXPECT_EQ(common::FromUtf8("\xE2\x82"
                               "x"),
              L"\uFFFDx");                                    // cut short by an ASCII byte
    EXPECT_EQ(common::FromUtf8("\xC0\xAF"), L"\uFFFD\uFFFD"); // overlong form
}

// One call of the facet: the bytes offered, the result expected, and how many bytes count as read.
// After an error or a cut sequence that is the position where the bad sequence begins.
struct FacetCase {
    std::string bytes;
    std::codecvt_base::result result;
    std::size_t consumed;
};

class Utf8FacetIn : public ::testing::TestWithParam<FacetCase> {};

TEST_P(Utf8FacetIn, ResultAndPosition) {
    common::utf8_codecvt facet(1);
    std::mbstate_t state{};
    const auto& c = GetParam();
    // There is room for more characters than any case yields, so a partial result can only come
    // from cut input, not from a full output.
    wchar_t out[16];
    const char* fromNext = nullptr;
    wchar_t* toNext = nullptr;
    const auto result = facet.in(state, c.bytes.data(), c.bytes.data() + c.bytes.size(), fromNext,
                                 out, out + 16, toNext);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(static_cast<std::size_t>(fromNext - c.bytes.data()), c.consumed);
}

// Partial means that more bytes could still complete the character, as after E2 82. E2 41 is an
// error at once, because 41 cannot continue a sequence.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8FacetIn,
    ::testing::Values(FacetCase{"ab", std::codecvt_base::ok, 2},
                      FacetCase{"a\xF0\x9F\x98\x80", std::codecvt_base::ok, 5},
                      FacetCase{"a\x80", std::codecvt_base::error, 1},       // stray continuation
                      FacetCase{"\xF8", std::codecvt_base::error, 0},        // no such lead byte
                      FacetCase{"a\xE2\x82", std::codecvt_base::partial, 1}, // truncated
                      FacetCase{"\xE2\x41\x41", std::codecvt_base::error, 0},
                      FacetCase{"\xED\xA0\x80", std::codecvt_base::error, 0})); // surrogate

TEST(Utf8Facet, LengthCountsWholeCharacters) {
    common::utf8_codecvt facet(1);
    std::mbstate_t state{};
    const std::string bytes = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    // The limit counts characters but the answer counts bytes: two characters take 1 + 2 = 3
    // bytes, and all four take 1 + 2 + 3 + 4 = 10.
    EXPECT_EQ(facet.length(state, bytes.data(), bytes.data() + bytes.size(), 2), 3);
    EXPECT_EQ(facet.length(state, bytes.data(), bytes.data() + bytes.size(), 10), 10);
    // Five bytes hold the first two characters and two of the three bytes of the euro sign.
    EXPECT_EQ(facet.length(state, bytes.data(), bytes.data() + 5, 10),
              3); // stops before a cut character
}

TEST(Ansi, Windows1252ByDefault) {
    // Cleared first, so that a value set by whoever runs the tests does not decide the result.
    unsetenv("HV3_CODEPAGE");
    EXPECT_EQ(common::ToAnsi(L"\u00e9\u20ac\u0178"), "\xE9\x80\x9F");
    EXPECT_EQ(common::FromAnsi("\xE9\x80\x9F"), L"\u00e9\u20ac\u0178");
    EXPECT_EQ(common::ToAnsi(L"\u4e2d\U0001F600"), "??");
}

TEST(Ansi, CodePageComesFromTheEnvironment) {
    // The variable is changed twice within one process, so its value must not be remembered from
    // an earlier conversion. In 1251 the Cyrillic letter has a byte of its own, while the accented
    // e has none and becomes a question mark.
    setenv("HV3_CODEPAGE", "1251", 1);
    EXPECT_EQ(common::ToAnsi(L"\u0416\u00e9"), "\xC6?");
    EXPECT_EQ(common::FromAnsi("\xC6"), L"\u0416");
    // With 65001 the same functions give UTF-8, so the euro sign takes three bytes.
    setenv("HV3_CODEPAGE", "65001", 1);
    EXPECT_EQ(common::ToAnsi(L"\u20ac"), "\xE2\x82\xAC");
    // The environment belongs to the whole process, and later tests expect the default.
    unsetenv("HV3_CODEPAGE");
}

TEST(Ansi, EmptyAndNullInputs) {
    EXPECT_EQ(common::FromAnsi(nullptr), L"");
    // A length of 0 gives empty text although the pointer leads to characters.
    EXPECT_EQ(common::FromAnsi("abc", 0), L"");
    // The old text shows that an empty input still clears the output.
    std::wstring out = L"old";
    common::FromMultiByte("abc", 0, out, common::CP_UTF8_);
    EXPECT_EQ(out, L"");
    EXPECT_EQ(common::ToAnsi(L""), "");
}

// Each length's first and last character, and wide values no character has (halves of
// surrogate pairs, beyond the last plane) written as the replacement character.
TEST(Utf8, EncodingAtTheLengthBoundariesAndOfInvalidValues) {
    // At 0x7FF, for example, the upper five bits give 0xC0 + 0x1F = 0xDF and the lower six 0x80 +
    // 0x3F = 0xBF; the next value needs three bytes.
    const struct {
        std::wstring wide;
        std::string bytes;
    } cases[] = {
        {std::wstring(1, wchar_t(0x7F)), "\x7F"},
        {std::wstring(1, wchar_t(0x80)), "\xC2\x80"},
        {std::wstring(1, wchar_t(0x7FF)), "\xDF\xBF"},
        {std::wstring(1, wchar_t(0x800)), "\xE0\xA0\x80"},
        {std::wstring(1, wchar_t(0xFFFF)), "\xEF\xBF\xBF"},
        {std::wstring(1, wchar_t(0x10000)), "\xF0\x90\x80\x80"},
        {std::wstring(1, wchar_t(0x10FFFF)), "\xF4\x8F\xBF\xBF"},
        {L"a" + std::wstring(1, wchar_t(0xD800)) + L"b", "a\xEF\xBF\xBD"
                                                         "b"},
        {std::wstring(1, wchar_t(0xDFFF)), "\xEF\xBF\xBD"},
        {std::wstring(1, wchar_t(0x110000)), "\xEF\xBF\xBD"},
        {L"", ""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(common::ToUtf8(test.wide), test.bytes) << test.bytes.size();
}

TEST(Utf16, SurrogatePairsBothWays) {
    const std::wstring text = L"a\u00e9\U0001F600";
    const std::u16string units = common::ToUtf16(text);
    // 0x1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, are added to 0xD800 and its lower
    // ten, 0x200, to 0xDC00.
    EXPECT_EQ(units, (std::u16string{u'a', u'\u00e9', 0xD83D, 0xDE00}));
    EXPECT_EQ(common::FromUtf16(units), text);
    // Half a pair passes through FromUtf16 as it is, whereas ToUtf8 would write it as the
    // replacement character.
    EXPECT_EQ(common::FromUtf16(std::u16string{0xD83D, u'x'}), (std::wstring{0xD83D, L'x'}));
}

} // namespace
