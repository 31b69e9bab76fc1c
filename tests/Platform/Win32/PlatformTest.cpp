/*
 * Checks that crt_rand yields a fixed sequence for a seed and that MessageBoxW prints to standard
 * error and returns at once.
 */
#include <gtest/gtest.h>

#include "Platform/Win32/CRand.h"
#include "Platform/Win32/MessageBox.h"

namespace {

TEST(CRand, MatchesTheOriginalRuntimeSequence) {
    platform::crt_srand(1);
    EXPECT_EQ(platform::crt_rand(), 41);
    EXPECT_EQ(platform::crt_rand(), 18467);
    EXPECT_EQ(platform::crt_rand(), 6334);
    // Seeding again restarts the sequence, so 41 comes back instead of a fourth value.
    platform::crt_srand(1);
    EXPECT_EQ(platform::crt_rand(), 41);
}

TEST(MessageBox, WritesCaptionAndTextToStandardErrorAndAnswersOk) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(platform::MessageBoxW(nullptr, L"Dump can not be created.", L"Error", 0),
              platform::IDOK_);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: Dump can not be created.\n");
}

} // namespace
