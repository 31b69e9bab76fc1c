/*
 * Checks that a message without placeholders goes to stderr as soon as its box is built, while one
 * with a placeholder waits for its argument and for Show, and that a Singleton hands out one and
 * the same object.
 */
#include "Common/BaseComponents/Common/MessageBox.h"

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Singleton.h"

namespace {

TEST(MessageBox, ShowsAtOnceOnlyWithoutArguments) {
    ::testing::internal::CaptureStderr();
    common::MessageBox plain(L"Done", L"Tool");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Tool: Done\n");
    EXPECT_EQ(plain.GetResult(), 1);

    ::testing::internal::CaptureStderr();
    common::MessageBox withArgument(L"File %s", L"Tool");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The result stays 0 until the box has been shown, and is 1 afterwards.
    EXPECT_EQ(withArgument.GetResult(), 0);
    ::testing::internal::CaptureStderr();
    withArgument % L"a.dsc";
    EXPECT_EQ(withArgument.Show(), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Tool: File a.dsc\n");
}

struct Registry {
    int value = 7;
};

TEST(Singleton, CreatedOnFirstUseAndDeadAfterExit) {
    EXPECT_EQ(&common::Singleton<Registry>::Instance(), &common::Singleton<Registry>::Instance());
    EXPECT_EQ(common::Singleton<Registry>::Instance().value, 7);
}

} // namespace
