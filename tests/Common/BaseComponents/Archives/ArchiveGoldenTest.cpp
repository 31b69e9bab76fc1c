// What the archives write is compared byte for byte with hand-made fixtures of the original
// layout, and the fixtures read back to the values they were made from.
#include <functional>
#include <memory>
#include <sstream>

#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"

namespace archive_test {
namespace {

// One fixture with the code that writes its value and the code that checks it. Both are functions,
// so archives are made inside the running test and not while the list is built.
struct GoldenCase {
    const char* fixture;
    std::function<std::string()> write;
    std::function<void(const std::string&)> readAndCheck;
};

// Googletest prints a parameter through this operator, so a failure names the fixture instead of
// dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const GoldenCase& c) {
    return out << c.fixture;
}

// Eight characters but nine UTF-16 units: the last one lies beyond the basic plane and takes a
// surrogate pair.
const std::wstring kWideText = L"Gr\u00fc\u00dfe \u20ac\U0001F600";

// The writer and the check of the base-part case both call this, so the two sides cannot drift
// apart.
Point3 MakePoint3() {
    Point3 point;
    point.X = 1;
    point.Y = 0.5f;
    point.Z = -3;
    return point;
}

std::vector<GoldenCase> BinaryCases() {
    return {
        {"header",
         [] {
             std::ostringstream out;
             { poly::BinaryOArchive archive(out); }
             // The inner scope has ended the archive by now, so anything its constructor or
             // destructor writes is in the stream. No value goes in, which leaves the header
             // alone.
             return out.str();
         },
         [](const std::string& bytes) {
             // Opening the archive is the whole check: an exception from the constructor fails the
             // test.
             poly::BinaryIArchive archive(bytes.data(), bytes.size());
         }},
        {"string", [] { return SaveBinary("Text", std::string("Hello, <world>")); },
         [](const std::string& bytes) {
             std::string text;
             LoadBinary(bytes, "Text", text);
             EXPECT_EQ(text, "Hello, <world>");
         }},
        {"wide-string", [] { return SaveBinary("Text", kWideText); },
         [](const std::string& bytes) {
             std::wstring text;
             LoadBinary(bytes, "Text", text);
             EXPECT_EQ(text, kWideText);
         }},
        {"vector-int",
         [] {
             return SaveBinary("Values", std::vector<int>{1, -2, 300});
         },
         [](const std::string& bytes) {
             std::vector<int> values;
             LoadBinary(bytes, "Values", values);
             EXPECT_EQ(values, (std::vector<int>{1, -2, 300}));
         }},
        {"vector-records",
         [] {
             return SaveBinary("Points", std::vector<Point>{{1, 0.5f}, {2, -1.25f}});
         },
         [](const std::string& bytes) {
             std::vector<Point> points;
             LoadBinary(bytes, "Points", points);
             EXPECT_EQ(points, (std::vector<Point>{{1, 0.5f}, {2, -1.25f}}));
         }},
        {"pointer-twice",
         [] {
             NodePair pair;
             // One object under both members: the archive has to store it once and refer back to
             // it for Second, and reading must give one object again, not two equal ones.
             pair.First = pair.Second = new Node{7};
             return SaveBinary("Pair", pair);
         },
         [](const std::string& bytes) {
             NodePair pair;
             LoadBinary(bytes, "Pair", pair);
             // A failed ASSERT leaves this lambda, so the dereference below does not meet a null
             // pointer.
             ASSERT_NE(pair.First, nullptr);
             EXPECT_EQ(pair.First, pair.Second);
             EXPECT_EQ(pair.First->Value, 7);
         }},
        {"pointer-null", [] { return SaveBinary("Pair", NodePair{}); },
         [](const std::string& bytes) {
             NodePair pair;
             LoadBinary(bytes, "Pair", pair);
             EXPECT_EQ(pair.First, nullptr);
             EXPECT_EQ(pair.Second, nullptr);
         }},
        {"pointer-polymorphic",
         [] {
             const std::unique_ptr<Shape> shape = std::make_unique<Circle>(MakeCircle());
             // Saved through a pointer to the base class, so the archive has to find the real
             // class and write its export key, "Circle", for the reader to make the right object.
             const Shape* pointer = shape.get();
             return SaveBinary("Shape", pointer);
         },
         [](const std::string& bytes) {
             Shape* pointer = nullptr;
             LoadBinary(bytes, "Shape", pointer);
             // The caller owns what the archive made. The cast below gives null for an object of
             // another class, so it checks the type as well as the load.
             const std::unique_ptr<Shape> shape(pointer);
             const auto* circle = dynamic_cast<const Circle*>(shape.get());
             ASSERT_NE(circle, nullptr);
             EXPECT_EQ(circle->Id, 5);
             EXPECT_EQ(circle->Radius, 2.5f);
         }},
        {"base-part", [] { return SaveBinary("Point", MakePoint3()); },
         [](const std::string& bytes) {
             Point3 point;
             LoadBinary(bytes, "Point", point);
             EXPECT_EQ(point, MakePoint3());
         }},
        {"counted-pointer",
         [] {
             SharedPair pair;
             pair.A = pair.B = new CountedValue;
             pair.A->Value = 42;
             return SaveBinary("Shared", pair);
         },
         [](const std::string& bytes) {
             SharedPair pair;
             LoadBinary(bytes, "Shared", pair);
             ASSERT_NE(pair.A, nullptr);
             EXPECT_EQ(pair.A, pair.B);
             EXPECT_EQ(pair.A->Value, 42);
             // Exactly the two owners A and B may remain once LoadBinary has returned. A higher
             // count would mean a reference that nobody gives back, and a lower one would free the
             // object while a member still points to it.
             EXPECT_EQ(pair.A->GetRefCount(), 2);
         }},
        {"binary-object",
         [] {
             // The bytes 0xfe and 0xff are negative where char is signed, so a sign-extending copy
             // would show.
             return SaveBinary("Blob", Blob{{1, 2, 3, 0xfe, 0xff}});
         },
         [](const std::string& bytes) {
             Blob blob;
             LoadBinary(bytes, "Blob", blob);
             EXPECT_EQ(blob.Data, (std::vector<unsigned char>{1, 2, 3, 0xfe, 0xff}));
         }},
    };
}

class BinaryGoldenTest : public testing::TestWithParam<GoldenCase> {};

TEST_P(BinaryGoldenTest, WritesTheFixtureByteForByte) {
    const std::string expected =
        ReadHexFixture(std::string("binary/") + GetParam().fixture + ".hex");
    const std::string written = GetParam().write();
    EXPECT_EQ(testing::PrintToString(std::vector<unsigned char>(written.begin(), written.end())),
              testing::PrintToString(std::vector<unsigned char>(expected.begin(), expected.end())));
}

// Starts from the stored file and not from what the writer gives, so a mistake made alike in
// writing and reading cannot hide.
TEST_P(BinaryGoldenTest, ReadsTheFixtureBack) {
    const std::string bytes = ReadHexFixture(std::string("binary/") + GetParam().fixture + ".hex");
    GetParam().readAndCheck(bytes);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BinaryGoldenTest, testing::ValuesIn(BinaryCases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                             std::string name = info.param.fixture;
                             for (char& c : name) {
                                 // Googletest allows letters, digits and underscores in these
                                 // names, so "vector-int" becomes "vector_int". The results must
                                 // also differ from each other.
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

} // namespace
} // namespace archive_test
