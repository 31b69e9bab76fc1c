// Damaged input: every refusal is the library's archive exception, nothing huge is
// allocated for a count the input cannot hold, and no damage crashes, hangs or leaks.
#include <functional>
#include <random>
#include <string>
#include <typeinfo>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <gtest/gtest.h>

#include "AllocationProbe.h"
#include "ArchiveFixtureReaders.h"
#include "Common/BaseComponents/Archives/ArchiveFormat.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"

namespace archive_test {
namespace {

// No refusal may allocate more than this for anything.
constexpr std::size_t kAllocationBound = 1 << 20;

std::string BinaryFixture(const char* name) {
    return ReadHexFixture(std::string("binary/") + name + ".hex");
}
std::string XmlFixture(const char* name) {
    return ReadFixture(std::string("xml/") + name + ".xml");
}

// Changes the first occurrence only. A pattern the fixture lacks throws here, outside the expected
// refusal, so the case says what is wrong instead of reading undamaged text.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("fixture lacks " + from);
    return text.replace(at, from.size(), to);
}

// Overwrites in place and keeps the length. A literal of one character changes one byte: "\x04" on
// the count of vector-int, stored little-endian as 3, makes it 4 while the file still holds three
// values. The offset must not lie beyond the end, or std::string throws out_of_range.
std::string SetBytes(std::string bytes, std::size_t offset, const std::string& replacement) {
    return bytes.replace(offset, replacement.size(), replacement);
}

// Offsets into the binary header and the items after it.
constexpr std::size_t kVersionOffset = 4 + poly::archive_format::kSignatureLength;
// Where the first item after the header starts. For a plain vector or string that is its count;
// cases that add 2 step over the bytes that come before the field they damage.
constexpr std::size_t kBody = poly::archive_format::kBinaryHeaderSize;

// A named input and the reader that has to refuse it. The input is a function so that the fixture
// is read inside the test it belongs to.
struct RefusalCase {
    const char* name;
    std::function<std::string()> input;
    std::function<void(const std::string&)> read;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
    return out << c.name;
}

// A damaged input differs from a readable archive in one place, so that a refusal can be laid to
// that place. The cases go from the header over counts, lengths and class information to the XML
// tags and numbers. The reader must match the fixture's own type; otherwise the archive could be
// refused for the wrong reason.
std::vector<RefusalCase> RefusalCases() {
    const auto binaryRecord = BinaryReader<Primitives>("Record");
    return {
        {"XmlOpenedAsBinary", [] { return XmlFixture("record"); }, binaryRecord},
        {"BinaryOpenedAsXml", [] { return BinaryFixture("vector-int"); },
         XmlReader<std::vector<int>>("Values")},
        {"EmptyBinary", [] { return std::string(); }, binaryRecord},
        {"EmptyXml", [] { return std::string(); }, XmlReader<Primitives>("Record")},
        {"WrongBinarySignature",
         [] { return SetBytes(BinaryFixture("header"), 4, "serialization::archivX"); },
         binaryRecord},
        {"WrongSignatureLength", [] { return SetBytes(BinaryFixture("header"), 0, "\x15"); },
         binaryRecord},
        {"NewerLibraryVersion",
         [] { return SetBytes(BinaryFixture("header"), kVersionOffset, "\x12"); }, binaryRecord},
        {"OlderLibraryVersion",
         [] { return SetBytes(BinaryFixture("header"), kVersionOffset, "\x02"); }, binaryRecord},
        {"HeaderWithEightByteLong",
         [] { return SetBytes(BinaryFixture("header"), kVersionOffset + 2, "\x08"); },
         binaryRecord},
        {"HeaderWithFourByteDouble",
         [] { return SetBytes(BinaryFixture("header"), kVersionOffset + 4, "\x04"); },
         binaryRecord},
        {"BigEndianHeader",
         [] {
             // The length is given because the literal begins with zero bytes: taken as a C string
             // it would be empty and change nothing. These four bytes are the number 1 in
             // big-endian order, where a little-endian header has 01 00 00 00.
             return SetBytes(BinaryFixture("header"), kVersionOffset + 5,
                             std::string("\0\0\0\1", 4));
         },
         binaryRecord},
        {"HugeCount",
         [] { return SetBytes(BinaryFixture("vector-int"), kBody, "\xf0\xff\xff\xff"); },
         BinaryReader<std::vector<int>>("Values")},
        {"CountBeyondTheInput", [] { return SetBytes(BinaryFixture("vector-int"), kBody, "\x04"); },
         BinaryReader<std::vector<int>>("Values")},
        {"HugeRecordCount",
         [] { return SetBytes(BinaryFixture("vector-records"), kBody + 2, "\xff\xff\xff\x7f"); },
         BinaryReader<std::vector<Point>>("Points")},
        {"HugeStringLength",
         [] { return SetBytes(BinaryFixture("string"), kBody, "\xff\xff\xff\xff"); },
         BinaryReader<std::string>("Text")},
        {"HugeWideStringLength",
         [] { return SetBytes(BinaryFixture("wide-string"), kBody, "\xff\xff\xff\x7f"); },
         BinaryReader<std::wstring>("Text")},
        {"HugeBinaryObject",
         [] { return SetBytes(BinaryFixture("binary-object"), kBody + 2, "\xff\xff\xff\x7f"); },
         BinaryReader<Blob>("Blob")},
        {"InvalidBoolean",
         [] {
             // Saved here instead of being taken from a fixture. The byte changed below belongs to
             // a bool, for which only 0 and 1 are valid; a 2 copied straight into a bool would be
             // undefined behaviour later.
             Primitives record;
             std::string bytes = SaveBinary("Record", record);
             return SetBytes(bytes, kBody + 2, "\x02"); // after the class information
         },
         binaryRecord},
        {"UnknownExportKey",
         [] { return Replace(BinaryFixture("pointer-polymorphic"), "Circle", "Circus"); },
         ReadShapeBinary},
        // A class of another tree under a pointer to an abstract class: refused before the
        // object is made (once it was made, then refused, and lost).
        {"ClassOfAnotherTreeUnderAnAbstractPointer",
         [] { return Replace(BinaryFixture("pointer-polymorphic"), "Circle", "Marker"); },
         ReadShapeBinary},
        {"ClassIdBeyondTheKnownOnes",
         [] { return SetBytes(BinaryFixture("pointer-twice"), kBody + 2, "\x05"); },
         BinaryReader<NodePair>("Pair")},
        {"NegativeClassId",
         [] { return SetBytes(BinaryFixture("pointer-twice"), kBody + 2, "\xfe\xff"); },
         BinaryReader<NodePair>("Pair")},
        {"WrongXmlSignature",
         [] {
             // The replacement is as long as the original, so only the comparison of the text
             // itself can refuse it.
             return Replace(XmlFixture("record"), "serialization::archive",
                            "serialization::archivX");
         },
         XmlReader<Primitives>("Record")},
        {"NewerXmlVersion",
         [] { return Replace(XmlFixture("record"), "version=\"4\"", "version=\"99\""); },
         XmlReader<Primitives>("Record")},
        {"XmlWithoutClosingTag",
         [] { return Replace(XmlFixture("record"), "</boost_serialization>", ""); },
         XmlReader<Primitives>("Record")},
        {"XmlClosingTagOnly", [] { return std::string("</boost_serialization>\n"); },
         XmlReader<Primitives>("Record")},
        {"XmlHugeCount",
         [] {
             // The number still fits 32 unsigned bits, whose maximum is 4294967295, so it parses.
             // The refusal has to come from comparing the count with what the input can hold.
             return Replace(XmlFixture("record"), "<count>3</count>", "<count>4000000000</count>");
         },
         XmlReader<Primitives>("Record")},
        {"XmlCountBeyondTheInput",
         [] { return Replace(XmlFixture("record"), "<count>3</count>", "<count>2000</count>"); },
         XmlReader<Primitives>("Record")},
        {"XmlHugeBinaryObject",
         [] {
             // Below 2147483647, so it is a valid signed 32-bit size as well. The reader has to
             // refuse it before it makes a buffer of two billion bytes.
             return Replace(XmlFixture("binary-object"), "<Size>60</Size>",
                            "<Size>2000000000</Size>");
         },
         ReadBlobsXml},
        {"XmlBadBase64", [] { return Replace(XmlFixture("binary-object"), "AQIDBA", "AQ*DBA"); },
         ReadBlobsXml},
        {"XmlShortBase64", [] { return Replace(XmlFixture("binary-object"), "AQIDBA", "AQ"); },
         ReadBlobsXml},
        {"XmlMismatchedTag", [] { return Replace(XmlFixture("record"), "</Flag>", "</Flog>"); },
         XmlReader<Primitives>("Record")},
        // Compared with the element's name, a longer end tag once made the reader run past the
        // end of the name: by one character (which the sanitizer sees) or far (which may end
        // the process).
        {"XmlEndTagLongerThanItsElement",
         [] { return Replace(XmlFixture("record"), "</Flag>", "</Flagg>"); },
         XmlReader<Primitives>("Record")},
        {"XmlEndTagFarLongerThanItsElement",
         [] {
             // The end tag's name has 4100 characters against the four of "Flag".
             return Replace(XmlFixture("record"), "</Flag>",
                            "</Flag" + std::string(4096, 'g') + ">");
         },
         XmlReader<Primitives>("Record")},
        {"XmlEndTagShorterThanItsElement",
         [] { return Replace(XmlFixture("record"), "</Flag>", "</Fla>"); },
         XmlReader<Primitives>("Record")},
        {"XmlNotANumber",
         [] { return Replace(XmlFixture("record"), "<Int>-123456</Int>", "<Int>12x</Int>"); },
         XmlReader<Primitives>("Record")},
        {"XmlEmptyNumber",
         [] { return Replace(XmlFixture("record"), "<Int>-123456</Int>", "<Int></Int>"); },
         XmlReader<Primitives>("Record")},
        {"XmlIntOutOfRange",
         [] {
             // Cut to 32 bits this would become 705032704, a believable but wrong value, so the
             // reader has to check the range instead of narrowing.
             return Replace(XmlFixture("record"), "<Int>-123456</Int>", "<Int>5000000000</Int>");
         },
         XmlReader<Primitives>("Record")},
        {"XmlLongBeyondThirtyTwoBits",
         [] {
             // A 64-bit long could hold this number, but the archive's long has 32 bits and ends
             // at -2147483648. Without the check the same text would be accepted or not depending
             // on the platform's long.
             return Replace(XmlFixture("record"), "<Long>-2000000000</Long>",
                            "<Long>-3000000000</Long>");
         },
         XmlReader<Primitives>("Record")},
        {"XmlClassIdBeyondTheKnownOnes",
         [] {
             // A class reference may only name a class the archive has already introduced; the
             // number is an index into those, so an unchecked one would reach past them.
             return Replace(XmlFixture("pointers"), "class_id_reference=\"3\"",
                            "class_id_reference=\"9\"");
         },
         ReadPointersXml},
        {"XmlReferenceToAnObjectOfAnotherClass",
         [] {
             // The new id is as well formed as the old one. The refusal has to come from comparing
             // the class of the object it names with the class the pointer wants, or a pointer of
             // the wrong type would come back.
             return Replace(XmlFixture("pointers"), "object_id_reference=\"_1\"",
                            "object_id_reference=\"_0\"");
         },
         ReadPointersXml},
        {"XmlUnknownExportKey",
         [] { return Replace(XmlFixture("pointers"), "\"Circle\"", "\"Circus\""); },
         ReadPointersXml},
        {"XmlClassOfAnotherTreeUnderAnAbstractPointer",
         [] { return Replace(XmlFixture("pointers"), "\"Circle\"", "\"Marker\""); },
         ReadPointersXml},
    };
}

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, GivesTheArchiveExceptionWithoutAllocatingForIt) {
    EnsureRegistered();
    const std::string input = GetParam().input();
    // Made after the registration and the input, so that their allocations do not count against
    // the bound.
    AllocationProbe probe;
    // Another exception type fails too. If a huge count reached the container, std::bad_alloc or
    // std::length_error would come out instead of the archive's own exception.
    EXPECT_THROW(GetParam().read(input), boost::archive::archive_exception);
    // Catches an allocation that succeeds and is given back before the refusal. A count of
    // 0xfffffff0 ints, for instance, would ask for about 17 GB, where the bound is 1048576 bytes.
    EXPECT_LT(probe.Largest(), kAllocationBound);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusalTest, testing::ValuesIn(RefusalCases()),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                             // Used unchanged as the test's name, so a case's name must be unique
                             // and hold only letters, digits and underscores.
                             return info.param.name;
                         });

// Reads damaged input and reports anything but success or the archive exception.
testing::AssertionResult ReadsOrRefuses(const FixtureReader& reader, const std::string& input,
                                        const std::string& what) {
    AllocationProbe probe;
    // The archive exception derives from std::exception, so its handler must come first; the other
    // way round each refusal would be reported as a failure. Success and refusal both go on to the
    // allocation check.
    try {
        reader.read(input);
    } catch (const boost::archive::archive_exception&) {
    } catch (const std::exception& e) {
        return testing::AssertionFailure() << what << ": " << typeid(e).name() << ": " << e.what();
    }
    // Equality counts as too much here, as it does with EXPECT_LT in RefusalTest.
    if (probe.Largest() >= kAllocationBound) {
        return testing::AssertionFailure() << what << ": allocated " << probe.Largest() << " bytes";
    }
    return testing::AssertionSuccess();
}

// True if the closing tag is the last thing in the text apart from white space. For a text that
// ends in the tag and a newline, the cut that loses only the newline is whole, and the cut that
// also loses the ">" is not.
bool IsXmlWhole(const std::string& text) {
    const std::size_t end = text.find_last_not_of(" \t\r\n\v\f");
    const std::string tag = poly::archive_format::kXmlClosingTag;
    // A blank or empty text has no last character and gives npos. The size test keeps the start of
    // the comparison from wrapping below zero for a text shorter than the tag.
    return end != std::string::npos && end + 1 >= tag.size() &&
           text.compare(end + 1 - tag.size(), tag.size(), tag) == 0;
}

// Tries each proper prefix, from the empty one to the one that lacks a single byte. This needs
// readers that use their fixture up to its last byte: one that stopped earlier would accept the
// last cuts and fail here.
TEST(ArchiveDamageTest, EveryCutOfABinaryFixtureIsRefused) {
    EnsureRegistered();
    for (const FixtureReader& reader : BinaryReaders()) {
        const std::string bytes = BinaryFixture(reader.fixture);
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            EXPECT_THROW(reader.read(bytes.substr(0, length)), boost::archive::archive_exception)
                << reader.fixture << " cut at " << length;
        }
    }
}

TEST(ArchiveDamageTest, EveryCutOfAnXmlFixtureIsRefusedUnlessItKeepsTheClosingTag) {
    EnsureRegistered();
    for (const FixtureReader& reader : XmlReaders()) {
        const std::string text = XmlFixture(reader.fixture);
        for (std::size_t length = 0; length < text.size(); ++length) {
            const std::string cut = text.substr(0, length);
            if (IsXmlWhole(cut)) {
                // Only white space after the closing tag is gone, so nothing the reader needs is
                // missing.
                EXPECT_NO_THROW(reader.read(cut)) << reader.fixture << " cut at " << length;
            } else {
                EXPECT_THROW(reader.read(cut), boost::archive::archive_exception)
                    << reader.fixture << " cut at " << length;
            }
        }
    }
}

// Some hundred variants of each fixture with one to three bytes changed, the same on every
// run: each reads or is refused with the archive exception. (The fuzzers of scripts/fuzz.sh
// go far wider; these keep the common damage in every run.)
void FlipBytes(const std::vector<FixtureReader>& readers, bool xml) {
    // Each test registers for itself and so also works when it is run alone.
    EnsureRegistered();
    constexpr int kVariants = 600;
    for (const FixtureReader& reader : readers) {
        // The flag has to agree with the list of readers, because it picks the folder and the
        // extension under which their fixture names are looked up.
        const std::string original =
            xml ? XmlFixture(reader.fixture) : BinaryFixture(reader.fixture);
        // Seeded afresh for each fixture, so adding or moving one leaves the variants of the
        // others as they were. The standard fixes the sequence of mt19937, and the plain
        // remainders below avoid the distributions, whose results differ between libraries. A
        // variant number in a failure thus names the same damage everywhere.
        std::mt19937 random(12345);
        int failures = 0;
        // Five failures end the work on this fixture and the next one follows, which keeps the
        // output short when a reader is broken throughout.
        for (int variant = 0; variant < kVariants && failures < 5; ++variant) {
            std::string damaged = original;
            const int flips = 1 + static_cast<int>(random() % 3);
            for (int i = 0; i < flips; ++i) {
                // The fixture must not be empty, as the remainder would then divide by zero. Two
                // flips may hit the same byte and even cancel out; the variant then equals the
                // original and simply reads.
                const std::size_t at = random() % damaged.size();
                // The mask runs from 1 to 255 and is never 0, so each flip really changes its
                // byte: 0x41 with mask 1 becomes 0x40.
                damaged[at] = static_cast<char>(damaged[at] ^ (1 + random() % 255));
            }
            const auto result =
                ReadsOrRefuses(reader, damaged,
                               std::string(reader.fixture) + " variant " + std::to_string(variant));
            if (!result) ++failures;
            // Prints the message of the result, which names the fixture and the variant.
            EXPECT_TRUE(result);
        }
    }
}

TEST(ArchiveDamageTest, ChangedBytesOfBinaryFixturesReadOrAreRefused) {
    FlipBytes(BinaryReaders(), false);
}

TEST(ArchiveDamageTest, ChangedBytesOfXmlFixturesReadOrAreRefused) {
    FlipBytes(XmlReaders(), true);
}

} // namespace
} // namespace archive_test
