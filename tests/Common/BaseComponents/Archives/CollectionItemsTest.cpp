/*
 * Checks that poly::Collection and the serialization library's vector support can stand in for
 * each other in an archive. A helper saves the same three vectors either way into a string, and
 * the first test compares the two strings byte for byte, then loads the collection form into
 * vectors that already hold other items. The second test raises a saved count above the number of
 * items that follow, and expects an exception and an untouched target.
 */
#include "Common/BaseComponents/Archives/CollectionItems.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/vector.hpp>
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "Common/BaseComponents/Archives/ArchiveFormat.h"

namespace archive_test {
namespace {

using boost::serialization::make_nvp;

// The same items saved through the library's vector form and through poly::Collection.
template <class Archive>
std::string SaveBoth(bool asCollection, std::vector<Point>& points, std::vector<int>& numbers,
                     std::vector<int>& more) {
    EnsureRegistered();
    std::ostringstream out;
    {
        // The inner block destroys the archive before out.str() is called, so what it writes at
        // its end, such as the XML closing tag, is in the result.
        Archive archive(out);
        if (asCollection) {
            // make_nvp takes its value by non-const reference, so each collection needs a named
            // variable; a temporary would not compile.
            auto a = poly::Collection(points);
            auto b = poly::Collection(numbers);
            auto c = poly::Collection(more);
            archive << make_nvp("Points", a) << make_nvp("Numbers", b) << make_nvp("More", c);
        } else {
            archive << make_nvp("Points", points) << make_nvp("Numbers", numbers)
                    << make_nvp("More", more);
        }
    }
    return out.str();
}

TEST(CollectionItemsTest, WrittenAsTheLibraryWritesAVectorAndReadBack) {
    std::vector<Point> points = {{1, 0.5f}, {2, -3.0f}};
    std::vector<int> numbers = {7, -8, 9};
    std::vector<int> more;
    for (bool xml : {false, true}) {
        const std::string library =
            xml ? SaveBoth<poly::XmlOArchive>(false, points, numbers, more)
                : SaveBoth<poly::BinaryOArchive>(false, points, numbers, more);
        const std::string ours = xml ? SaveBoth<poly::XmlOArchive>(true, points, numbers, more)
                                     : SaveBoth<poly::BinaryOArchive>(true, points, numbers, more);
        EXPECT_EQ(ours, library) << (xml ? "xml" : "binary");

        // The old contents differ from the saved ones: a load that appended would leave {5, 5.0f}
        // in front of the two points, and the 1 in readMore would survive an empty collection.
        std::vector<Point> readPoints = {{5, 5.0f}};
        std::vector<int> readNumbers;
        std::vector<int> readMore = {1};
        auto a = poly::Collection(readPoints);
        auto b = poly::Collection(readNumbers);
        auto c = poly::Collection(readMore);
        if (xml) {
            poly::XmlIArchive archive(ours.data(), ours.size());
            archive >> make_nvp("Points", a) >> make_nvp("Numbers", b) >> make_nvp("More", c);
        } else {
            poly::BinaryIArchive archive(ours.data(), ours.size());
            archive >> make_nvp("Points", a) >> make_nvp("Numbers", b) >> make_nvp("More", c);
        }
        EXPECT_EQ(readPoints, points);
        EXPECT_EQ(readNumbers, numbers);
        EXPECT_TRUE(readMore.empty());
    }
}

TEST(CollectionItemsTest, ACountThatLiesFailsAndLeavesTheVectorAsItWas) {
    std::vector<std::unique_ptr<Point>> points;
    points.push_back(std::make_unique<Point>(Point{1, 2.0f}));
    points.push_back(std::make_unique<Point>(Point{3, 4.0f}));
    std::ostringstream out;
    {
        poly::BinaryOArchive archive(out);
        auto items = poly::Collection(points);
        archive << make_nvp("Points", items);
    }
    std::string bytes = out.str();
    // The count follows the header and the class information (tracking and version bytes).
    const std::size_t count = poly::archive_format::kBinaryHeaderSize + 2;
    // Two points were saved, so a 2 here confirms the offset before the byte is changed; with 3
    // the data promises a third item that was never written.
    ASSERT_EQ(bytes[count], 2);
    bytes[count] = 3;

    std::vector<std::unique_ptr<Point>> read;
    read.push_back(std::make_unique<Point>(Point{9, 9.0f}));
    auto items = poly::Collection(read);
    poly::BinaryIArchive archive(bytes.data(), bytes.size());
    EXPECT_THROW(archive >> make_nvp("Points", items), boost::archive::archive_exception);
    // Items read before the failure must not show: the vector still holds the one point it had.
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->X, 9);
}

} // namespace
} // namespace archive_test
