// XML archives compared as text with hand-made fixtures (numbers in element text compare as
// values there; their exact text is pinned by the table below), and read back.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <regex>
#include <sstream>

#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"

namespace archive_test {
namespace {

using boost::serialization::make_nvp;

// A final line break adds no empty line: "a" and "a\n" both give one line. That is why SameXml
// looks at the end of the document separately.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// True only if strtod consumes the whole text, so "1.5x" and "0.5 " are not numbers, while leading
// blanks are accepted.
bool ParseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// Lines must match, except that the text of an element holding a number compares as a value.
testing::AssertionResult SameXml(const std::string& written, const std::string& expected) {
    // The length is tested first, as size() - 2 would wrap around for a shorter text.
    if (written.size() < 2 || written.substr(written.size() - 2) == "\n\n" ||
        written.back() != '\n') {
        return testing::AssertionFailure() << "the document must end in exactly one line break";
    }
    const std::vector<std::string> got = Lines(written);
    const std::vector<std::string> want = Lines(expected);
    // Group 1 is the indent with the opening tag, group 3 the text, and \2 demands a closing tag
    // of the same name. Tags with attributes or digits do not match, so such lines have to be
    // identical.
    static const std::regex element(R"(^(\s*<([A-Za-z_]+)>)([^<]*)(</\2>)$)");
    // Runs to the longer of the two, so a surplus line on either side is reported against
    // "<missing>", which the pattern cannot match.
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        const std::string a = i < got.size() ? got[i] : "<missing>";
        const std::string b = i < want.size() ? want[i] : "<missing>";
        if (a == b) continue;
        std::smatch ma;
        std::smatch mb;
        double va = 0;
        double vb = 0;
        // Indent and tag must still agree exactly. "<Double>0.1</Double>" equals
        // "<Double>0.10000000000000001</Double>", as both texts parse to the same double.
        if (std::regex_match(a, ma, element) && std::regex_match(b, mb, element) &&
            ma[1] == mb[1] && ParseNumber(ma[3], va) && ParseNumber(mb[3], vb) && va == vb) {
            continue;
        }
        return testing::AssertionFailure() << "line " << i + 1 << ": wrote\n"
                                           << a << "\nexpected\n"
                                           << b;
    }
    return testing::AssertionSuccess();
}

// The values must stay in step with xml/record.xml. Many need the full range of their type: 200
// does not fit a signed char, 4000000000 exceeds a signed 32-bit integer and 18000000000000000000
// a signed 64-bit one. Text holds the characters XML must escape, and WideText ends in one that
// takes two units where wchar_t has 16 bits.
Primitives MakeRecord() {
    Primitives record;
    record.Flag = true;
    record.Letter = 'A';
    record.Small = -5;
    record.Byte = 200;
    record.Wide = L'\u00e9';
    record.Short = -1234;
    record.UShort = 65000;
    record.Int = -123456;
    record.UInt = 4000000000u;
    record.Long = -2000000000L;
    record.ULong = 4000000000UL;
    record.LongLong = -9000000000000LL;
    record.ULongLong = 18000000000000000000ULL;
    record.Float = 0.375f;
    record.Double = 0.1;
    record.Text = "a<b & \"c\" 'd'>";
    record.WideText = L"Gr\u00fc\u00dfe \u20ac <ok>\U0001F600";
    record.Paint = Colour::Blue;
    record.Ints = {1, -2, 300};
    record.Floats = {0.5f, 1e10f};
    return record;
}

// Bytes 0, 1, 2 and so on, starting over at 0 after 255, so a shifted or dropped byte is noticed.
std::vector<unsigned char> Counting(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    return bytes;
}

// One fixture, used in both directions: write makes the document from scratch, and readAndCheck
// gets the text of the fixture, not what write returned.
struct XmlCase {
    const char* fixture;
    std::function<std::string()> write;
    std::function<void(const std::string&)> readAndCheck;
};

// Lets the test framework show a case by its fixture name instead of dumping the bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const XmlCase& c) {
    return out << c.fixture;
}

std::vector<XmlCase> XmlCases() {
    return {
        {"header",
         [] {
             // The inner scope destroys the archive before the text is taken, so that whatever its
             // destructor writes is included. The cases below that build their own archive do the
             // same.
             std::ostringstream out;
             { poly::XmlOArchive archive(out); }
             return out.str();
         },
         [](const std::string& text) { poly::XmlIArchive archive(text.data(), text.size()); }},
        {"record", [] { return SaveXml("Record", MakeRecord()); },
         [](const std::string& text) {
             Primitives record;
             LoadXml(text, "Record", record);
             EXPECT_EQ(record, MakeRecord());
         }},
        {"pointers",
         [] {
             std::ostringstream out;
             {
                 poly::XmlOArchive archive(out);
                 const std::unique_ptr<Shape> shape = std::make_unique<Circle>(MakeCircle());
                 // Saved through the abstract base, so the archive itself has to record that the
                 // object is a Circle.
                 const Shape* pointer = shape.get();
                 archive << make_nvp("Shape", pointer);
                 NodePair pair;
                 // One node behind both pointers; the destructor of the pair deletes it once.
                 pair.First = pair.Second = new Node{7};
                 archive << make_nvp("Pair", pair);
                 const NodePair empty;
                 archive << make_nvp("Empty", empty);
             }
             return out.str();
         },
         [](const std::string& text) {
             poly::XmlIArchive archive(text.data(), text.size());
             Shape* pointer = nullptr;
             archive >> make_nvp("Shape", pointer);
             // Loading leaves the caller a raw pointer to own, so it is wrapped before an
             // assertion can leave the function.
             const std::unique_ptr<Shape> shape(pointer);
             const auto* circle = dynamic_cast<const Circle*>(shape.get());
             // Returns from the lambda on failure, which keeps the lines below from dereferencing
             // null.
             ASSERT_NE(circle, nullptr);
             EXPECT_EQ(circle->Id, 5);
             EXPECT_EQ(circle->Radius, 2.5f);
             NodePair pair;
             archive >> make_nvp("Pair", pair);
             ASSERT_NE(pair.First, nullptr);
             // Compares addresses, not values: two separate nodes holding 7 would fail.
             EXPECT_EQ(pair.First, pair.Second);
             EXPECT_EQ(pair.First->Value, 7);
             NodePair empty;
             archive >> make_nvp("Empty", empty);
             EXPECT_EQ(empty.First, nullptr);
             EXPECT_EQ(empty.Second, nullptr);
         }},
        {"binary-object",
         [] {
             std::ostringstream out;
             {
                 poly::XmlOArchive archive(out);
                 const Blob blob{Counting(60)};
                 const Blob tail{{1, 2, 3, 4}};
                 archive << make_nvp("Blob", blob) << make_nvp("Tail", tail);
             }
             return out.str();
         },
         [](const std::string& text) {
             poly::XmlIArchive archive(text.data(), text.size());
             Blob blob;
             Blob tail;
             archive >> make_nvp("Blob", blob) >> make_nvp("Tail", tail);
             EXPECT_EQ(blob.Data, Counting(60));
             // The extra parentheses keep the macro from splitting its arguments at the commas
             // inside the braces.
             EXPECT_EQ(tail.Data, (std::vector<unsigned char>{1, 2, 3, 4}));
         }},
    };
}

class XmlGoldenTest : public testing::TestWithParam<XmlCase> {
protected:
    // Needed because some cases build their archives directly and so bypass Save and Load, which
    // would register the types.
    void SetUp() override { EnsureRegistered(); }
};

TEST_P(XmlGoldenTest, WritesTheFixture) {
    // ReadFixture throws on a missing or empty file, so the test fails with the name of the
    // fixture.
    const std::string expected = ReadFixture(std::string("xml/") + GetParam().fixture + ".xml");
    EXPECT_TRUE(SameXml(GetParam().write(), expected));
}

TEST_P(XmlGoldenTest, ReadsTheFixtureBack) {
    GetParam().readAndCheck(ReadFixture(std::string("xml/") + GetParam().fixture + ".xml"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XmlGoldenTest, testing::ValuesIn(XmlCases()),
                         [](const testing::TestParamInfo<XmlCase>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "binary-object" becomes "binary_object".
                             std::string name = info.param.fixture;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

// The element text of a float and a double, as the original program's files have it.
std::pair<std::string, std::string> NumberTexts(float f, double d) {
    Primitives record;
    record.Float = f;
    record.Double = d;
    const std::string text = SaveXml("Record", record);
    const auto between = [&](const std::string& open, const std::string& close) {
        // Starts just behind the opening tag: in "<Float>0.5</Float>" that is 7 characters on,
        // which leaves "0.5". The closing bracket in the search text keeps "<Floats>" from
        // matching.
        const std::size_t begin = text.find(open) + open.size();
        return text.substr(begin, text.find(close) - begin);
    };
    return {between("<Float>", "</Float>"), between("<Double>", "</Double>")};
}

TEST(XmlNumberTextTest, FloatsInShortestNotationWithThreeDigitExponents) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // The texts are compared exactly, unlike in SameXml. Floats show at most 8 significant digits
    // and doubles 17, without trailing zeros: 0.1 is "0.1" as a float but "0.10000000000000001" as
    // a double. Exponents have three digits, and negative zero keeps its sign.
    struct Case {
        float f;
        double d;
        const char* floatText;
        const char* doubleText;
    } const cases[] = {
        {0.5f, 0.5, "0.5", "0.5"},
        {0.1f, 0.1, "0.1", "0.10000000000000001"},
        {1.0f / 3, 1.0 / 3, "0.33333334", "0.33333333333333331"},
        {100.0f, -2.0, "100", "-2"},
        {1e10f, 1e20, "1e+010", "1e+020"},
        {1e-5f, 1e-300, "9.9999997e-006", "1e-300"},
        {123456789.0f, 1e300, "1.2345679e+008", "1.0000000000000001e+300"},
        {-0.0f, 0.0, "-0", "0"},
        {std::numeric_limits<float>::infinity(), -kInf, "inf", "-inf"},
    };
    for (const Case& c : cases) {
        const auto texts = NumberTexts(c.f, c.d);
        EXPECT_EQ(texts.first, c.floatText) << c.f;
        EXPECT_EQ(texts.second, c.doubleText) << c.d;
    }
}

TEST(XmlNumberTextTest, ReadsEveryNotationOfNumbers) {
    const std::string fixture = ReadFixture("xml/record.xml");
    struct Case {
        const char* text;
        float expected;
    } const cases[] = {
        {"3.75000000e-01", 0.375f}, // the library's newer text
        {"+0.375", 0.375f},
        {"  0.375 ", 0.375f},
        {"1e+010", 1e10f},
        {"1.#INF", std::numeric_limits<float>::infinity()},
        {"-1.#INF", -std::numeric_limits<float>::infinity()},
        {"inf", std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases) {
        std::string text = fixture;
        const std::string old = "<Float>0.375</Float>";
        // The fixture must contain exactly this element; if it is not found, replace throws
        // std::out_of_range and the test fails.
        text.replace(text.find(old), old.size(), std::string("<Float>") + c.text + "</Float>");
        // A fresh record for each text, so a value left from the previous one cannot pass the
        // check.
        Primitives record;
        LoadXml(text, "Record", record);
        EXPECT_EQ(record.Float, c.expected) << c.text;
    }
    // Kept apart from the table because NaN is unequal even to itself, so EXPECT_EQ could not
    // pass. The sign is not checked.
    for (const char* nan : {"nan", "-nan", "1.#QNAN", "-1.#IND"}) {
        std::string text = fixture;
        const std::string old = "<Float>0.375</Float>";
        text.replace(text.find(old), old.size(), std::string("<Float>") + nan + "</Float>");
        Primitives record;
        LoadXml(text, "Record", record);
        EXPECT_TRUE(std::isnan(record.Float)) << nan;
    }
}

} // namespace
} // namespace archive_test
