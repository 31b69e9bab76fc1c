/*
 * Checks how LocaleText is stored in binary and XML archives and how it picks a text for a locale
 * id. Saved output must equal the fixtures byte for byte, and loading a fixture must give back an
 * equal object. The remaining tests corrupt the stored pair count or cut the data short, and
 * require an archive_exception without a large allocation.
 */
#include "Common/BaseComponents/Locale/LocaleText.h"

#include "../Archives/AllocationProbe.h"
#include "../Archives/ArchiveTestSupport.h"

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include <string>

namespace locale_text_test {
namespace {

using archive_test::LoadBinary;
using archive_test::LoadXml;
using archive_test::ReadFixture;
using archive_test::ReadHexFixture;
using archive_test::SaveBinary;
using archive_test::SaveXml;
using common::LocaleText;

// Includes characters outside ASCII, one of them too large for a single byte, and an empty
// translation for id 7, which is stored but not used by GetText.
LocaleText Greeting() {
    return LocaleText(L"Hello", {{1, L"Hallo"}, {2, L"Gr\u00fc\u00df dich \u20ac"}, {7, L""}});
}

struct Form {
    const char* binaryFixture;
    const char* xmlFixture;
    LocaleText text;
};

// The same texts in both forms, with no pairs and with several.
TEST(LocaleTextTest, BothFormsMatchTheHandMadeFilesAndReadBack) {
    const Form forms[] = {
        {"binary/locale-text-empty.hex", "xml/locale-text-empty.xml", LocaleText(L"Only")},
        {"binary/locale-text.hex", "xml/locale-text.xml", Greeting()},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.binaryFixture);
        const std::string binary = ReadHexFixture(form.binaryFixture);
        EXPECT_EQ(binary, SaveBinary("LocaleText", form.text));
        // The target starts with another text and a pair for id 9, so the comparison fails if
        // loading adds to the old contents instead of replacing them.
        LocaleText fromBinary(L"stale", {{9, L"stale"}});
        LoadBinary(binary, "LocaleText", fromBinary);
        EXPECT_EQ(form.text, fromBinary);
        EXPECT_EQ(binary, SaveBinary("LocaleText", fromBinary));

        const std::string xml = ReadFixture(form.xmlFixture);
        EXPECT_EQ(xml, SaveXml("LocaleText", form.text));
        LocaleText fromXml(L"stale", {{9, L"stale"}});
        LoadXml(xml, "LocaleText", fromXml);
        EXPECT_EQ(form.text, fromXml);
        EXPECT_EQ(xml, SaveXml("LocaleText", fromXml));
    }
    EXPECT_EQ(std::string::npos, SaveXml("LocaleText", LocaleText(L"Only")).find("LocalePair"));
}

TEST(LocaleTextTest, ATranslationStandsInForTheTextWhereItHasOne) {
    const LocaleText text = Greeting();
    EXPECT_EQ(L"Hallo", text.GetText(1));
    EXPECT_EQ(L"Hello", text.GetText(3)); // no translation
    EXPECT_EQ(L"Hello", text.GetText(7)); // an empty one
}

// The binary form of LocaleText(L"A") up to its count, the count being the given bytes.
std::string BinaryWithCount(const std::string& countBytes) {
    // With no pairs the count is the last thing written, so cutting 4 bytes removes exactly the
    // count.
    std::string bytes = SaveBinary("LocaleText", LocaleText(L"A"));
    bytes.resize(bytes.size() - 4);
    return bytes + countBytes;
}

TEST(LocaleTextTest, ACountTheInputCannotHoldIsRefusedBeforeAnythingIsAllocated) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"huge count", BinaryWithCount(std::string("\xff\xff\xff\x7f", 4))},
        {"negative count", BinaryWithCount(std::string("\xff\xff\xff\xff", 4))},
        // Two pairs promised, one present: enough bytes for the count, not for the pairs.
        {"pair missing",
         [] {
             std::string bytes = SaveBinary("LocaleText", LocaleText(L"A", {{1, L"B"}}));
             // The single pair takes the last 12 bytes and the count the 4 before them. Its lowest
             // byte comes first, so writing 2 there turns a count of 1 into 2.
             const std::size_t countAt = bytes.size() - 4 - 2 - 4 - 2 - 4;
             bytes[countAt] = 2;
             return bytes;
         }()},
        {"cut short", SaveBinary("LocaleText", Greeting()).substr(0, 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        archive_test::AllocationProbe probe;
        LocaleText text;
        EXPECT_THROW(LoadBinary(c.bytes, "LocaleText", text), boost::archive::archive_exception);
        // The limit is 1 MiB. Room for 2147483647 pairs would exceed it even at one byte each, so
        // reserving by the stored count fails here.
        EXPECT_LT(probe.Largest(), 1u << 20);
    }

    std::string xml = SaveXml("LocaleText", LocaleText(L"A"));
    const std::string count = "<LocaleCount>0</LocaleCount>";
    // If the saved XML did not hold this exact element, find would return npos and replace would
    // throw, so the test cannot go on with an unedited document.
    xml.replace(xml.find(count), count.size(), "<LocaleCount>2147483647</LocaleCount>");
    archive_test::AllocationProbe probe;
    LocaleText text;
    EXPECT_THROW(LoadXml(xml, "LocaleText", text), boost::archive::archive_exception);
    EXPECT_LT(probe.Largest(), 1u << 20);
}

} // namespace
} // namespace locale_text_test
