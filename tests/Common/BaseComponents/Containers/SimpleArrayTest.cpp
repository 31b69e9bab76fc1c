// The owned block with a 32-bit count, and its record: "Size" and one binary block.
#include "Common/BaseComponents/Containers/SimpleArray.h"

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include "../Archives/AllocationProbe.h"
#include "../Archives/ArchiveTestSupport.h"

namespace {

using common::SimpleArray;

// Asking for the present count must leave both address and contents alone. After a change to 5
// only the count is checked, so callers should not read kept values into this test. A count of 0
// leaves no block: Data() is null.
TEST(SimpleArray, ResizeKeepsTheBlockOnlyForTheSameCount) {
    SimpleArray<float> values(4);
    values.Fill(2.5f);
    const float* block = values.Data();
    values.Resize(4);
    EXPECT_EQ(values.Data(), block);
    EXPECT_EQ(values[3], 2.5f);
    values.Resize(5);
    EXPECT_EQ(values.Size(), 5u);
    values.Resize(0);
    EXPECT_TRUE(values.Empty());
    EXPECT_EQ(values.Data(), nullptr);
}

TEST(SimpleArray, CopiesAreDeep) {
    SimpleArray<unsigned short> a(3);
    a.Fill(7);
    SimpleArray<unsigned short> b = a;
    b[0] = 9;
    EXPECT_EQ(a[0], 7);
    EXPECT_NE(a, b);
    b[0] = 7;
    EXPECT_EQ(a, b);
}

// The three element kinds the map stores, with the bytes of their records.
template <class T>
SimpleArray<T> Make(std::initializer_list<T> values) {
    SimpleArray<T> array(static_cast<std::uint32_t>(values.size()));
    std::copy(values.begin(), values.end(), array.begin());
    return array;
}

std::string Header() {
    return archive_test::ReadHexFixture("binary/header.hex");
}

// The length is given because a constructor taking only the pointer would stop at the first zero
// byte and yield an empty string.
const std::string kTrackingAndVersion("\0\0", 2);

TEST(SimpleArrayRecord, IsTheCountAndTheRawElements) {
    const auto shorts = Make<unsigned short>({1, 0x1234, 0xFFFF});
    // The count takes four bytes and each element two, low byte first: 3 is 03 00 00 00 and 0x1234
    // is 34 12.
    const std::string shortBytes = Header() + kTrackingAndVersion + std::string("\3\0\0\0", 4) +
                                   std::string("\1\0\x34\x12\xff\xff", 6);
    EXPECT_EQ(archive_test::SaveBinary("Data", shorts), shortBytes);

    const auto bytes = Make<unsigned char>({0, 1, 255});
    EXPECT_EQ(archive_test::SaveBinary("Data", bytes),
              Header() + kTrackingAndVersion + std::string("\3\0\0\0\0\1\xff", 7));

    // 2.5f has the bit pattern 0x40200000, so its bytes in the record are 00 00 20 40.
    const auto floats = Make<float>({2.5f});
    EXPECT_EQ(archive_test::SaveBinary("Data", floats),
              Header() + kTrackingAndVersion + std::string("\1\0\0\0\0\0\x20\x40", 8));

    const SimpleArray<float> none;
    EXPECT_EQ(archive_test::SaveBinary("Data", none),
              Header() + kTrackingAndVersion + std::string("\0\0\0\0", 4));

    // Starting with nine elements shows that loading replaces the old count instead of filling the
    // first three.
    SimpleArray<unsigned short> read(9);
    archive_test::LoadBinary(shortBytes, "Data", read);
    EXPECT_EQ(read, shorts);
}

TEST(SimpleArrayRecord, RoundTripsThroughXml) {
    const auto floats = Make<float>({1.0f, -0.5f, 1e-7f});
    const std::string text = archive_test::SaveXml("Data", floats);
    EXPECT_NE(text.find("<Size>3</Size>"), std::string::npos) << text;
    SimpleArray<float> read;
    archive_test::LoadXml(text, "Data", read);
    EXPECT_EQ(read, floats);
}

TEST(SimpleArrayRecord, RefusesSizesBeyondTheInputBeforeAllocating) {
    const std::string valid = Header() + kTrackingAndVersion + std::string("\2\0\0\0\1\0\2\0", 8);
    // Claims 4294967295 elements, about 8 GB of shorts, with only two bytes behind the count.
    const std::string huge =
        Header() + kTrackingAndVersion + std::string("\xff\xff\xff\xff\1\0", 6);
    // Claims three shorts, six bytes, while four follow. The two shortened inputs below cut the
    // last element in half and remove both elements.
    const std::string lying = Header() + kTrackingAndVersion + std::string("\3\0\0\0\1\0\2\0", 8);
    for (const std::string& input :
         {huge, lying, valid.substr(0, valid.size() - 1), valid.substr(0, valid.size() - 4)}) {
        // A new probe for each input keeps the limit of 65536 separate for each load. Throwing
        // alone is not enough: the size must be refused before a block of that size is requested.
        archive_test::AllocationProbe probe;
        SimpleArray<unsigned short> read;
        EXPECT_THROW(archive_test::LoadBinary(input, "Data", read),
                     boost::archive::archive_exception);
        EXPECT_LT(probe.Largest(), 1u << 16);
    }
    const std::string xml = archive_test::SaveXml("Data", Make<unsigned char>({1, 2, 3}));
    std::string hugeXml = xml;
    // 14 is the length of the replaced text "<Size>3</Size>"; the three elements after it stay as
    // they were.
    hugeXml.replace(hugeXml.find("<Size>3</Size>"), 14, "<Size>4000000000</Size>");
    archive_test::AllocationProbe probe;
    SimpleArray<unsigned char> read;
    EXPECT_THROW(archive_test::LoadXml(hugeXml, "Data", read), boost::archive::archive_exception);
    EXPECT_LT(probe.Largest(), 1u << 16);
}

} // namespace
