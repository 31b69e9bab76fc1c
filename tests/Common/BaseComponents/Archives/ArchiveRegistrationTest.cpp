// Every export key registered so far resolves to its class in all four archives.
#include <algorithm>

#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "Common/BaseComponents/Archives/ArchiveRegistry.h"

namespace archive_test {
namespace {

TEST(ArchiveRegistrationTest, EveryRegisteredExportKeyResolves) {
    EnsureRegistered();
    // Registering again, as a second start-up call would, changes nothing.
    RegisterArchiveTypes();
    const std::vector<std::string> keys = poly::GetRegisteredExportKeys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Circle"), 1);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(poly::FindUnresolvedExportKeys(), std::vector<std::string>());
}

TEST(ArchiveRegistrationTest, AKeyWithoutAClassDoesNotResolve) {
    EnsureRegistered();
    EXPECT_EQ(poly::FindUnresolvedExportKeys({"Circle", "Square", ""}),
              (std::vector<std::string>{"Square", ""}));
}

} // namespace
} // namespace archive_test
