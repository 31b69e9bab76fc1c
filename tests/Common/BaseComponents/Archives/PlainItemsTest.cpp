#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <boost/serialization/vector.hpp>

#include "ArchiveTestSupport.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace {

void AppendPlainTestBytes(std::string& bytes, const void* data, std::size_t size) {
    bytes.append(static_cast<const char*>(data), size);
}

void AppendPlainTestVector(std::string& bytes, const math::vec3& v) {
    for (const float component : {v.x, v.y, v.z})
        AppendPlainTestBytes(bytes, &component, sizeof component);
}

struct PlainTrackingCase {
    const char* name;
    bool tracked;
};

// A list of vectors whose class preamble says tracked has an object id before each vector: the
// ones after the first are read with their ids, as the first is, not straight as plain items.
TEST(PlainItemsTest, ListsOfPlainItemsReadAsTheirPreambleSays) {
    const std::vector<math::vec3> written = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const std::string saved = archive_test::SaveBinary("Points", written);
    // The header, then the count and the item version, then the vectors' class preamble
    // (tracking flag, version) and the vectors.
    constexpr std::size_t kVectorBytes = 12;
    const std::size_t preamble = saved.size() - written.size() * kVectorBytes - 2;
    ASSERT_EQ(saved[preamble], '\0'); // untracked as written

    const PlainTrackingCase cases[] = {{"untracked", false}, {"tracked", true}};
    for (const PlainTrackingCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = saved.substr(0, preamble);
        bytes += c.tracked ? '\1' : '\0';
        bytes += saved[preamble + 1];
        for (std::uint32_t i = 0; i < written.size(); ++i) {
            if (c.tracked) AppendPlainTestBytes(bytes, &i, sizeof i);
            AppendPlainTestVector(bytes, written[i]);
        }
        // Twice: what one archive learned of the class is not taken for another's.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<math::vec3> read;
            archive_test::LoadBinary(bytes, "Points", read);
            ASSERT_EQ(read.size(), written.size());
            for (std::size_t i = 0; i < written.size(); ++i) {
                EXPECT_EQ(read[i].x, written[i].x);
                EXPECT_EQ(read[i].y, written[i].y);
                EXPECT_EQ(read[i].z, written[i].z);
            }
        }
    }
}

} // namespace
