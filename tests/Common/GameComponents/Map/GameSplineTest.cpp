// The map's splines under "Splines": id order, one spline per id, both archive forms.
#include "Common/GameComponents/Map/GameSpline.h"

#include <sstream>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "MapTestSupport.h"

namespace {

using map::GameSpline;
using map::GameSplineContainer;

// The points are taken by value and moved in, so a caller's temporary list is not copied again.
GameSpline MakeSpline(long long id, std::vector<math::vec3> points) {
    GameSpline spline;
    spline.Id = id;
    spline.Points = std::move(points);
    return spline;
}

// Writes under the name the reader expects. The result includes the archive's own header, so
// comparisons with a fixture cover that too.
std::string WriteSplines(const GameSplineContainer& splines) {
    return map_test::WriteBinary([&](poly::BinaryOArchive& ar) {
        ar << boost::serialization::make_nvp("Splines", splines);
    });
}

void ReadSplines(const std::string& bytes, GameSplineContainer& splines) {
    map_test::ReadBinary(bytes, [&](poly::BinaryIArchive& ar) {
        ar >> boost::serialization::make_nvp("Splines", splines);
    });
}

// Lists the ids in the container's own order, so a comparison checks sorting and content at once.
std::vector<long long> Ids(const GameSplineContainer& splines) {
    std::vector<long long> ids;
    for (const GameSpline& s : splines.GetSplines())
        ids.push_back(s.Id);
    return ids;
}

TEST(GameSplines, SavedInIdOrderWhateverTheOrderBuilt) {
    GameSplineContainer splines;
    // The larger id goes in first. It is 2 to the power of 32, which would turn into 0 if cut to
    // 32 bits.
    EXPECT_TRUE(splines.Insert(MakeSpline(0x100000000LL, {})));
    EXPECT_TRUE(splines.Insert(MakeSpline(-3, {{1, 2, 3}, {4, 5, 6}})));
    // A second spline with a known id is refused, and the points of the first stay.
    EXPECT_FALSE(splines.Insert(MakeSpline(-3, {{7, 7, 7}})));
    const std::string fixture = map_test::ReadHexFixture("splines.hex");
    EXPECT_EQ(WriteSplines(splines), fixture);

    GameSplineContainer back;
    ReadSplines(fixture, back);
    // Ids are ordered as signed numbers, so -3 comes before the large one.
    EXPECT_EQ(Ids(back), (std::vector<long long>{-3, 0x100000000LL}));
    EXPECT_EQ(back.GetSplines().begin()->Points, (std::vector<math::vec3>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(WriteSplines(back), fixture);
}

TEST(GameSplines, DuplicateStoredIdKeepsTheFirst) {
    // The fixture's second spline given the id of the first, after it in the file.
    std::string bytes = map_test::ReadHexFixture("splines.hex");
    // The ids are stored with the lowest byte first. The length has to be given, because the text
    // would otherwise end at its first zero byte.
    const std::string secondId("\x00\x00\x00\x00\x01\x00\x00\x00", 8);
    const std::string firstId("\xfd\xff\xff\xff\xff\xff\xff\xff", 8);
    // Searching from the end finds the later record.
    const std::size_t at = bytes.rfind(secondId);
    ASSERT_NE(at, std::string::npos);
    // Both ids take eight bytes, so the rest of the archive keeps its place.
    bytes.replace(at, 8, firstId);

    GameSplineContainer splines;
    splines.Insert(MakeSpline(42, {}));
    ReadSplines(bytes, splines);
    ASSERT_EQ(Ids(splines), (std::vector<long long>{-3})); // emptied first, then one kept
    // Two points identify the first record, since the second one has none.
    EXPECT_EQ(splines.GetSplines().begin()->Points.size(), 2u);
}

TEST(GameSplines, XmlFixtureReadAndRewritten) {
    const std::string fixture =
        testing_support::ReadFileBytes(std::string(HV3_TEST_DATA_DIR) + "/map/splines.xml");
    // An empty fixture ends the test here instead of reaching the parser.
    ASSERT_FALSE(fixture.empty());
    GameSplineContainer splines;
    {
        poly::XmlIArchive ar(fixture.data(), fixture.size());
        ar >> boost::serialization::make_nvp("Splines", splines);
    }
    EXPECT_EQ(Ids(splines), (std::vector<long long>{-3, 0x100000000LL}));
    std::ostringstream out;
    {
        poly::XmlOArchive ar(out);
        ar << boost::serialization::make_nvp("Splines", splines);
    }
    // The inner scope has ended the archive by now, so anything written on its destruction is part
    // of the text compared.
    EXPECT_EQ(out.str(), fixture);
    // The same splines as the binary fixture.
    EXPECT_EQ(WriteSplines(splines), map_test::ReadHexFixture("splines.hex"));
}

TEST(GameSplines, XmlFormKeepsSixtyFourBitIds) {
    GameSplineContainer splines;
    // Below the 32-bit minimum of -2147483648, so a narrower type on the way to or from text would
    // change it.
    splines.Insert(MakeSpline(-9000000000LL, {{0.5f, 0, 0}}));
    splines.Insert(MakeSpline(7, {}));
    std::ostringstream out;
    {
        poly::XmlOArchive ar(out);
        ar << boost::serialization::make_nvp("Splines", splines);
    }
    const std::string xml = out.str();
    EXPECT_NE(xml.find("<Id>-9000000000</Id>"), std::string::npos) << xml;
    GameSplineContainer back;
    {
        poly::XmlIArchive ar(xml.data(), xml.size());
        ar >> boost::serialization::make_nvp("Splines", back);
    }
    EXPECT_EQ(Ids(back), (std::vector<long long>{-9000000000LL, 7}));
    EXPECT_EQ(back.GetSplines().begin()->Points, (std::vector<math::vec3>{{0.5f, 0, 0}}));
}

TEST(GameSplines, DamagedRecordLeavesTheSetAsItWas) {
    const std::string fixture = map_test::ReadHexFixture("splines.hex");
    // Wherever the input breaks off, reading must throw and keep spline 42. A successful read
    // would have replaced it, so the old set may be given up only once all is read.
    for (const std::string& bytes : map_test::Truncations(fixture)) {
        SCOPED_TRACE(bytes.size());
        GameSplineContainer splines;
        splines.Insert(MakeSpline(42, {}));
        EXPECT_THROW(ReadSplines(bytes, splines), boost::archive::archive_exception);
        EXPECT_EQ(Ids(splines), (std::vector<long long>{42}));
    }
    // A point count that lies ends at the end of the input.
    std::string lying = fixture;
    const std::size_t pointCount = 35 + 2 + 2 + 8 + 2 + 8 + 2;
    // Raises the count's fourth byte, which makes it at least 0x7f000000, over two billion points
    // where two are stored. Reading must fail with the archive's exception when the data runs out.
    lying[pointCount + 3] = '\x7f';
    GameSplineContainer splines;
    EXPECT_THROW(ReadSplines(lying, splines), boost::archive::archive_exception);
}

} // namespace
