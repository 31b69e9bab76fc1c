// Records written by our archives read back equal, in both forms; values the original's widths
// cannot hold are refused on writing; the XML form is the library's own in both directions.
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Common/TextConversion.h"

namespace archive_test {
namespace {

using boost::serialization::make_nvp;

// Puts the members at the edges of what the archive's widths can hold, together with the text and
// float values that are easiest to lose in the XML form.
Primitives Extremes() {
    Primitives p;
    p.Flag = true;
    p.Letter = static_cast<char>(-128);
    p.Small = -128;
    p.Byte = 255;
    // The largest single wide character the archives take: it is stored in 16 bits, and larger
    // ones are refused on writing.
    p.Wide = static_cast<wchar_t>(0xFFFF);
    p.Short = std::numeric_limits<short>::min();
    p.UShort = std::numeric_limits<unsigned short>::max();
    p.Int = std::numeric_limits<int>::min();
    p.UInt = std::numeric_limits<unsigned int>::max();
    // The limits of 32 bits and not those of long, which may be wider here; the archives refuse a
    // long beyond them.
    p.Long = std::numeric_limits<std::int32_t>::min();
    p.ULong = std::numeric_limits<std::uint32_t>::max();
    p.LongLong = std::numeric_limits<long long>::min();
    p.ULongLong = std::numeric_limits<unsigned long long>::max();
    p.Float = std::numeric_limits<float>::denorm_min();
    p.Double = -std::numeric_limits<double>::max();
    // Holds the characters XML has to escape, white space that must survive, and the byte 0xe9,
    // which is not valid UTF-8 on its own. A narrow string therefore has to come back byte for
    // byte, not as decoded text.
    p.Text = "tab\there, line\nbreak, <markup> & \"quotes\" 'apostrophes' \x7f\xe9";
    p.WideText = L"\u00e9\u4e2d\U0001F600 & <x> \"'";
    p.Paint = Colour::Blue;
    p.Ints = {std::numeric_limits<int>::max(), 0, -1};
    // NaN is unequal even to itself, so the comparison of Primitives must treat it specially for
    // the round trips to pass. Values such as 0.1f and 1.0f / 3 need up to nine significant digits
    // in the XML text to come back exactly.
    p.Floats = {std::numeric_limits<float>::quiet_NaN(),
                std::numeric_limits<float>::infinity(),
                -std::numeric_limits<float>::infinity(),
                -0.0f,
                std::numeric_limits<float>::max(),
                std::numeric_limits<float>::min(),
                std::numeric_limits<float>::lowest(),
                0.1f,
                1.0f / 3};
    return p;
}

// Everyday values beside the extremes, with both strings empty; members not set here keep their
// defaults.
Primitives Ordinary() {
    Primitives p;
    p.Flag = false;
    p.Letter = 'z';
    p.Int = 42;
    p.Float = 2.05f;
    p.Double = 1e-7;
    p.Text = "";
    p.WideText = L"";
    return p;
}

TEST(ArchiveRoundTripTest, EveryPrimitiveWidthInBothForms) {
    for (const Primitives& original : {Extremes(), Ordinary()}) {
        Primitives fromBinary;
        LoadBinary(SaveBinary("Record", original), "Record", fromBinary);
        EXPECT_EQ(fromBinary, original);
        Primitives fromXml;
        LoadXml(SaveXml("Record", original), "Record", fromXml);
        EXPECT_EQ(fromXml, original);
    }
}

TEST(ArchiveRoundTripTest, RecordsSavedByFreeFunctions) {
    const FreeRecord record{-4, 0.75f};
    const FreeSplit split{L"\u00e9t\u00e9"};
    FreeRecord fromBinary;
    FreeRecord fromXml;
    LoadBinary(SaveBinary("Record", record), "Record", fromBinary);
    LoadXml(SaveXml("Record", record), "Record", fromXml);
    EXPECT_EQ(fromBinary, record);
    EXPECT_EQ(fromXml, record);
    FreeSplit splitFromBinary;
    FreeSplit splitFromXml;
    LoadBinary(SaveBinary("Split", split), "Split", splitFromBinary);
    LoadXml(SaveXml("Split", split), "Split", splitFromXml);
    EXPECT_EQ(splitFromBinary.Name, split.Name);
    EXPECT_EQ(splitFromXml.Name, split.Name);
}

// The archives can also be opened on a stream instead of a pointer and a size. Both ways have to
// give the same record.
TEST(ArchiveRoundTripTest, ReadsFromStreamsAsFromMemory) {
    std::stringstream binary(SaveBinary("Record", Extremes()));
    Primitives fromBinary;
    {
        poly::BinaryIArchive archive(binary);
        archive >> make_nvp("Record", fromBinary);
    }
    EXPECT_EQ(fromBinary, Extremes());
    std::stringstream xml(SaveXml("Record", Extremes()));
    Primitives fromXml;
    {
        poly::XmlIArchive archive(xml);
        archive >> make_nvp("Record", fromXml);
    }
    EXPECT_EQ(fromXml, Extremes());
}

TEST(ArchiveRoundTripTest, LargeCollectionsAndSharedCountedObjects) {
    std::vector<Point> points(20000);
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = {static_cast<int>(i), static_cast<float>(i) / 7};
    }
    SharedPair pair;
    // The counting pointers take over the raw object, so nothing here deletes it.
    pair.A = pair.B = new CountedValue;
    pair.A->Value = -9;
    SharedPair apart;
    apart.A = new CountedValue;
    apart.B = new CountedValue;
    apart.B->Value = 3;

    // Takes one function that makes an output archive and one that makes an input archive, so both
    // forms go through the same steps although their types differ.
    const auto check = [&](auto save, auto load) {
        std::ostringstream out;
        {
            // The scope ends the archive before the text is taken; the XML form writes its closing
            // tag only then.
            auto archive = save(out);
            *archive << make_nvp("Points", points) << make_nvp("Pair", pair)
                     << make_nvp("Apart", apart);
        }
        // Declared before the input archive, which gets only a pointer and a size, so the bytes
        // outlive it.
        const std::string bytes = out.str();
        auto archive = load(bytes);
        std::vector<Point> readPoints;
        SharedPair readPair;
        SharedPair readApart;
        *archive >> make_nvp("Points", readPoints) >> make_nvp("Pair", readPair) >>
            make_nvp("Apart", readApart);
        EXPECT_EQ(readPoints, points);
        ASSERT_TRUE(readPair.A && readApart.A && readApart.B);
        EXPECT_EQ(readPair.A, readPair.B);
        EXPECT_EQ(readPair.A->Value, -9);
        // Two separate objects must stay separate, as much as the shared one above must stay
        // shared.
        EXPECT_NE(readApart.A, readApart.B);
        EXPECT_EQ(readApart.B->Value, 3);
    };
    check([](std::ostream& out) { return std::make_unique<poly::BinaryOArchive>(out); },
          [](const std::string& in) {
              return std::make_unique<poly::BinaryIArchive>(in.data(), in.size());
          });
    check([](std::ostream& out) { return std::make_unique<poly::XmlOArchive>(out); },
          [](const std::string& in) {
              return std::make_unique<poly::XmlIArchive>(in.data(), in.size());
          });
}

TEST(ArchiveRoundTripTest, WideStringsBeyondTheBasicPlane) {
    // A lone surrogate stays a unit of its own in the binary form; in UTF-8 it cannot be
    // written and becomes the replacement character.
    const std::wstring text = std::wstring(L"a\U00010348b") + static_cast<wchar_t>(0xD800) + L"c";
    // The units are a, D800, DF48, b, D800, c. Reading has to join the first D800 with the DF48
    // after it and leave the second alone, because c is no low surrogate.
    std::wstring fromBinary;
    LoadBinary(SaveBinary("Text", text), "Text", fromBinary);
    EXPECT_EQ(fromBinary, text);
    std::wstring fromXml;
    LoadXml(SaveXml("Text", text), "Text", fromXml);
    EXPECT_EQ(fromXml, std::wstring(L"a\U00010348b\uFFFDc"));
}

// A text in the binary form is its count of UTF-16 units and the units, little-endian, however
// long: pairs and replacement characters where the text is written in pieces.
TEST(ArchiveRoundTripTest, LongWideStringsAreTheirUnitsInTheBinaryForm) {
    const std::wstring pair = L"\U0001F600";
    // One past the last code point, 0x10FFFF, so it has no UTF-16 form. It is made by a cast
    // because no escape in a literal may spell it.
    const std::wstring beyond(1, static_cast<wchar_t>(0x110000));
    // A piece of 256 bytes holds 128 units. After 127 letters the pair's high half is the last
    // unit of the first piece and its low half the first of the second; after 128 letters the pair
    // starts a new piece.
    const std::wstring cases[] = {
        L"",
        std::wstring(127, L'x') + pair + L"y", // the pair across a 256-byte piece
        std::wstring(128, L'x') + pair,
        std::wstring(300, L'\u00e9') + beyond + std::wstring(200, L'z') + pair,
    };
    const std::string empty = SaveBinary("Text", std::wstring());
    // An empty text ends in its count, four zero bytes. Without them the rest is what precedes the
    // count in the archive of each text here.
    const std::string header = empty.substr(0, empty.size() - 4);
    for (const std::wstring& text : cases) {
        SCOPED_TRACE(text.size());
        const std::u16string units = common::ToUtf16(text);
        // The count stands before the units, so a length worked out separately has to agree with
        // the conversion, replacement characters included.
        EXPECT_EQ(common::Utf16Length(text), units.size());
        std::string expected = header;
        // Lowest byte first: 127 letters, a pair and one letter make 130 units, written as 82 00
        // 00 00.
        for (int shift = 0; shift < 32; shift += 8)
            expected += static_cast<char>((units.size() >> shift) & 0xFF);
        for (char16_t unit : units) {
            // Low byte before high byte: the unit D83D becomes 3D D8.
            expected += static_cast<char>(unit & 0xFF);
            expected += static_cast<char>(unit >> 8);
        }
        EXPECT_EQ(SaveBinary("Text", text), expected);
    }
}

TEST(ArchiveRoundTripTest, ValuesBeyondTheOriginalWidthsAreRefusedOnWriting) {
    const auto refusedByBoth = [](auto value) {
        EXPECT_THROW(SaveBinary("Value", value), boost::archive::archive_exception);
        EXPECT_THROW(SaveXml("Value", value), boost::archive::archive_exception);
    };
    // Needs a 64-bit long. Cut to 32 bits the value would be 0, so without a refusal the loss
    // would go unnoticed until the file is read.
    refusedByBoth(long{1} << 40);
    refusedByBoth(-(long{1} << 40));
    // 4294967296, the first value too large for 32 unsigned bits.
    refusedByBoth(static_cast<unsigned long>(std::numeric_limits<std::uint32_t>::max()) + 1);
    // A wide string can store this character as two units, but a single character has room for
    // one; cut to 16 bits it would become 0xF600.
    refusedByBoth(static_cast<wchar_t>(0x1F600));
}

TEST(ArchiveRoundTripTest, XmlOutputLeftByAnExceptionHasNoClosingTag) {
    std::ostringstream out;
    try {
        // Lives inside the try block, so the exception destroys it on the way out. Its destructor
        // has to tell this from a normal end and leave the closing tag out, as the tag marks a
        // complete file.
        poly::XmlOArchive archive(out);
        const int value = 5;
        archive << make_nvp("Value", value);
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(out.str().find("</boost_serialization>"), std::string::npos);
    Primitives record;
    const std::string text = out.str();
    EXPECT_THROW(LoadXml(text, "Record", record), boost::archive::archive_exception);
}

// A locale whose numbers use a decimal comma and digit groups.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // One byte with the value 3, meaning groups of three digits: -123456 would print as "-123.456"
    // and 0.5 as "0,5".
    std::string do_grouping() const override { return "\3"; }
};

TEST(ArchiveRoundTripTest, XmlTextIgnoresTheProcessLocales) {
    // Written before the locales change, as the measure for the text written under them.
    const std::string expected = SaveXml("Record", Extremes());
    // The new locale owns the facet and deletes it with its last copy.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    // Copied into a string because the next call of setlocale may overwrite the text the pointer
    // leads to.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C.UTF-8");
    std::ostringstream out;
    // The stream carries the comma locale itself, so the archive meets it there as well as in the
    // process.
    out.imbue(std::locale());
    {
        const Primitives record = Extremes();
        poly::XmlOArchive archive(out);
        archive << make_nvp("Record", record);
    }
    std::istringstream in(out.str());
    in.imbue(std::locale());
    Primitives record;
    {
        poly::XmlIArchive archive(in);
        archive >> make_nvp("Record", record);
    }
    // Both locales go back before the checks, so that failure messages and later tests do not run
    // under the changed ones.
    std::setlocale(LC_ALL, previousC.c_str());
    std::locale::global(previous);
    // Comparing the records alone would not do: if writing and reading both used the comma, the
    // values would still agree.
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(record, Extremes());
}

// A record the library's own XML archives can also read and write.
struct LibraryNode {
    int Value = 0;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& make_nvp("Value", Value);
    }
};

struct LibraryRecord {
    int Int = 0;
    float Float = 0;
    double Double = 0;
    std::string Text;
    std::vector<int> Ints;
    std::vector<char> Bytes;
    LibraryNode* First = nullptr;
    LibraryNode* Second = nullptr;

    LibraryRecord() = default;
    // The destructor frees the nodes, so a member-wise copy would free them twice.
    LibraryRecord(const LibraryRecord&) = delete;
    ~LibraryRecord() {
        // Both members may hold the same node, which must be deleted once. Null members need no
        // test, as deleting null does nothing.
        if (Second != First) delete Second;
        delete First;
    }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& make_nvp("Int", Int) & make_nvp("Float", Float) & make_nvp("Double", Double);
        ar& make_nvp("Text", Text) & make_nvp("Ints", Ints) & make_nvp("Bytes", Bytes);
        // A statement of its own after the one that reads Bytes: the pointer and the size are
        // taken when this call is made, and within one chain that could happen before the vector
        // has its contents.
        ar& make_nvp("Blob", boost::serialization::make_binary_object(Bytes.data(), Bytes.size()));
        ar& make_nvp("First", First) & make_nvp("Second", Second);
    }
};

void Fill(LibraryRecord& record) {
    record.Int = -77;
    record.Float = 0.1f;
    record.Double = 1e-300;
    record.Text = "<a & b>";
    record.Ints = {5, 6, 7};
    // The cast keeps the low eight bits, so i = 37 gives 259 and is stored as 3. The 99 bytes are
    // 33 groups of three, or 132 base64 characters without padding of their own.
    for (int i = 0; i < 99; ++i)
        record.Bytes.push_back(static_cast<char>(i * 7));
    record.First = record.Second = new LibraryNode{12};
}

void ExpectFilled(const LibraryRecord& record) {
    // Filled by the same function as the record that was saved, so a new member needs a value
    // there and a check here.
    LibraryRecord expected;
    Fill(expected);
    EXPECT_EQ(record.Int, expected.Int);
    EXPECT_EQ(record.Float, expected.Float);
    EXPECT_EQ(record.Double, expected.Double);
    EXPECT_EQ(record.Text, expected.Text);
    EXPECT_EQ(record.Ints, expected.Ints);
    EXPECT_EQ(record.Bytes, expected.Bytes);
    ASSERT_NE(record.First, nullptr);
    // Identity and not equality: the shared node must not have become two.
    EXPECT_EQ(record.First, record.Second);
    EXPECT_EQ(record.First->Value, 12);
}

TEST(ArchiveRoundTripTest, TheLibraryReadsOurXmlAndWeReadItsXml) {
    LibraryRecord original;
    Fill(original);

    std::ostringstream ours;
    {
        poly::XmlOArchive archive(ours);
        archive << make_nvp("Record", original);
    }
    // 99 bytes: whole groups only, so our text ends in the one "=" the library must skip.
    ASSERT_NE(ours.str().find("=\n"), std::string::npos);
    {
        std::istringstream in(ours.str());
        boost::archive::xml_iarchive archive(in);
        LibraryRecord record;
        record.Bytes.resize(original.Bytes.size());
        archive >> make_nvp("Record", record);
        ExpectFilled(record);
    }

    std::ostringstream theirs;
    {
        boost::archive::xml_oarchive archive(theirs);
        archive << make_nvp("Record", original);
    }
    // Shows which version number the library writes. Our reader has to take it as well as the 4 in
    // the fixture's header.
    ASSERT_NE(theirs.str().find("version=\"18\""), std::string::npos);
    {
        // Kept in a variable because the archive gets a pointer into it; a temporary would be gone
        // after that statement.
        const std::string text = theirs.str();
        poly::XmlIArchive archive(text.data(), text.size());
        LibraryRecord record;
        record.Bytes.resize(original.Bytes.size());
        archive >> make_nvp("Record", record);
        ExpectFilled(record);
    }
}

} // namespace
} // namespace archive_test

namespace archive_test {
namespace {

// An owner may let go of a counted object it loaded before the archive ends; a later
// reference to the object still finds it.
TEST(ArchiveRoundTripTest, CountedObjectsLiveAsLongAsTheirArchive) {
    SharedPair first;
    first.A = first.B = new CountedValue;
    first.A->Value = 41;
    SharedPair again;
    // The same object as in the first pair, so the archive holds only a reference to it here; B
    // stays null.
    again.A = first.A;
    const auto check = [&](const std::string& bytes, auto load) {
        auto archive = load(bytes);
        SharedPair readFirst;
        *archive >> make_nvp("First", readFirst);
        ASSERT_TRUE(readFirst.A);
        // Drops both owners the test has. Unless the archive held a reference of its own, the
        // count would reach zero and the object would be deleted, and the second pair would get a
        // pointer to freed memory.
        readFirst.A.reset();
        readFirst.B.reset();
        SharedPair readAgain;
        *archive >> make_nvp("Again", readAgain);
        ASSERT_TRUE(readAgain.A);
        EXPECT_EQ(readAgain.A->Value, 41);
        EXPECT_FALSE(readAgain.B);
    };
    std::ostringstream binary;
    {
        poly::BinaryOArchive archive(binary);
        archive << make_nvp("First", first) << make_nvp("Again", again);
    }
    // The temporary string lives until the call returns and so outlasts the archive made from it
    // inside.
    check(binary.str(), [](const std::string& bytes) {
        return std::make_unique<poly::BinaryIArchive>(bytes.data(), bytes.size());
    });
    std::ostringstream xml;
    {
        poly::XmlOArchive archive(xml);
        archive << make_nvp("First", first) << make_nvp("Again", again);
    }
    check(xml.str(), [](const std::string& bytes) {
        return std::make_unique<poly::XmlIArchive>(bytes.data(), bytes.size());
    });
}

} // namespace
} // namespace archive_test
