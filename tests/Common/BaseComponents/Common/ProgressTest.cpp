/*
 * Checks the process-wide Progress object, which passes each call on to the sink set in it.
 * Without a sink, reports vanish and queries get fixed answers; with one, arguments go in and
 * results come back unchanged. Since all tests share that one object, the fixture takes the sink
 * out again after each of them.
 */
#include "Common/BaseComponents/Common/Progress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::Return;
using ::testing::SetArgReferee;

class MockSink : public common::BasicProgress {
public:
    MOCK_METHOD(void, SetRange, (double, double), (override));
    MOCK_METHOD(void, GetRange, (double&, double&), (override));
    MOCK_METHOD(void, SetText, (const std::wstring&), (override));
    MOCK_METHOD(bool, SetPos, (double), (override));
    MOCK_METHOD(void, Reset, (), (override));
    MOCK_METHOD(void, Start, (const std::wstring&), (override));
};

// Removes the sink a test set, so the process-wide forwarder is clean for the next test.
class ProgressTest : public ::testing::Test {
protected:
    // This runs after the test's body, when a sink declared there is already destroyed, so SetSink
    // must not call the sink it replaces.
    ~ProgressTest() override { common::Progress::Instance().SetSink(nullptr); }
};

TEST_F(ProgressTest, WithoutSinkReportsAreDroppedAndQueriesAreNeutral) {
    common::Progress& progress = common::Progress::Instance();
    ASSERT_EQ(nullptr, progress.GetSink());
    // Starting values outside the expected answer show that GetRange writes both.
    double minimum = -1.0;
    double maximum = -1.0;
    // This range is dropped, so the query after it still answers 0 to 100.
    progress.SetRange(5.0, 7.0);
    progress.GetRange(minimum, maximum);
    EXPECT_EQ(0.0, minimum);
    EXPECT_EQ(100.0, maximum);
    for (double position : {-10.0, 0.0, 50.0, 1e9})
        EXPECT_TRUE(progress.SetPos(position));
    progress.SetText(L"x");
    progress.Start(L"y");
    progress.Reset();
}

TEST_F(ProgressTest, EveryCallReachesTheSinkWithItsArgumentsAndResult) {
    MockSink sink;
    common::Progress& progress = common::Progress::Instance();
    progress.SetSink(&sink);
    {
        // While this object lives, expectations are tied to the order they are written in, so the
        // calls below must arrive in the same order.
        InSequence order;
        EXPECT_CALL(sink, Start(std::wstring(L"Saving map")));
        EXPECT_CALL(sink, SetRange(0.0, 12.0));
        EXPECT_CALL(sink, GetRange(_, _))
            .WillOnce(DoAll(SetArgReferee<0>(2.0), SetArgReferee<1>(3.0)));
        EXPECT_CALL(sink, SetText(std::wstring(L"patches")));
        // The mock answers false because true is also what comes back without a sink.
        EXPECT_CALL(sink, SetPos(4.5)).WillOnce(Return(false));
        EXPECT_CALL(sink, Reset());
    }
    progress.Start(L"Saving map");
    progress.SetRange(0.0, 12.0);
    double minimum = 0.0;
    double maximum = 0.0;
    progress.GetRange(minimum, maximum);
    EXPECT_EQ(2.0, minimum);
    EXPECT_EQ(3.0, maximum);
    progress.SetText(L"patches");
    EXPECT_FALSE(progress.SetPos(4.5)) << "the sink's answer comes back";
    progress.Reset();
}

} // namespace
