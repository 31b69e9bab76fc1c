/*
 * Checks how control, errors and stacks pass between a coroutine's body and the code that resumes
 * it. Resume runs the body up to its next yield, its end or an exception, then control is back
 * with the resumer. Destroying a suspended coroutine unwinds the body's frame, which the tests see
 * through counted destructors. The live fiber and kept stack counts are static and outlast a
 * single test, so they are compared with an earlier reading or a range, not with an assumed zero.
 */
#include "Common/BaseComponents/FileSystem/CoRoutine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using poly::CoRoutine;

// Notes its destruction, to see a body's frame unwound.
struct Guard {
    explicit Guard(int& counter) : counter_(counter) {}
    ~Guard() { ++counter_; }
    // Refers to the test's variable, which must therefore outlive the coroutine whose body holds
    // the guard.
    int& counter_;
};

TEST(CoRoutineTest, BodyAndResumerTakeTurns) {
    std::string log;
    CoRoutine coroutine([&](const CoRoutine::YieldFunction& yield) {
        for (char c : std::string("abc")) {
            log += c;
            yield();
        }
        log += '.';
    });
    EXPECT_EQ(coroutine.GetState(), CoRoutine::Suspended);
    EXPECT_EQ(log, ""); // nothing runs before the first resume
    for (char expected : std::string("abc")) {
        coroutine.Resume();
        EXPECT_EQ(log.back(), expected);
        EXPECT_EQ(coroutine.GetState(), CoRoutine::Suspended);
        // The resumer adds its own mark between turns, so the finished text records the order in
        // which both sides ran.
        log += '|';
    }
    // Three resumes stop at the three yields; a fourth is needed to leave the loop and add the
    // dot.
    coroutine.Resume();
    EXPECT_EQ(log, "a|b|c|.");
    EXPECT_EQ(coroutine.GetState(), CoRoutine::Finished);
    coroutine.Resume(); // finished: nothing happens
    EXPECT_EQ(log, "a|b|c|.");
}

TEST(CoRoutineTest, DestroyingAnUnfinishedCoroutineUnwindsItsBody) {
    const std::size_t fibers = CoRoutine::GetLiveFiberCount();
    int unwound = 0;
    bool ranOn = false;
    {
        CoRoutine coroutine([&](const CoRoutine::YieldFunction& yield) {
            Guard outer(unwound);
            {
                Guard inner(unwound);
                // The body is destroyed while waiting here. The yield does not return normally, so
                // both guards are released and the line after the inner block is not reached.
                yield();
            }
            ranOn = true;
        });
        coroutine.Resume();
        EXPECT_EQ(CoRoutine::GetLiveFiberCount(), fibers + 1);
        EXPECT_EQ(unwound, 0);
    }
    EXPECT_EQ(unwound, 2);
    EXPECT_FALSE(ranOn);
    EXPECT_EQ(CoRoutine::GetLiveFiberCount(), fibers);

    // One never resumed does not run its body at all.
    bool entered = false;
    {
        CoRoutine coroutine([&](const CoRoutine::YieldFunction&) { entered = true; });
    }
    EXPECT_FALSE(entered);
    EXPECT_EQ(CoRoutine::GetLiveFiberCount(), fibers);
}

TEST(CoRoutineTest, AnErrorOfTheBodyReachesTheResumer) {
    const std::size_t fibers = CoRoutine::GetLiveFiberCount();
    int unwound = 0;
    CoRoutine coroutine([&](const CoRoutine::YieldFunction& yield) {
        Guard guard(unwound);
        yield();
        throw std::runtime_error("producer failed");
    });
    coroutine.Resume();
    try {
        // The exception is thrown on the fiber but comes out of this call. It is delivered once:
        // the later Resume on the finished coroutine throws nothing.
        coroutine.Resume();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) { EXPECT_STREQ(error.what(), "producer failed"); }
    EXPECT_EQ(unwound, 1);
    EXPECT_EQ(coroutine.GetState(), CoRoutine::Finished);
    EXPECT_EQ(CoRoutine::GetLiveFiberCount(), fibers);
    EXPECT_NO_THROW(coroutine.Resume());
}

TEST(CoRoutineTest, ABodyThatSwallowsItsUnwindingIsUnwoundAgain) {
    int swallowed = 0;
    int unwound = 0;
    {
        CoRoutine coroutine([&](const CoRoutine::YieldFunction& yield) {
            Guard guard(unwound);
            try {
                yield();
            } catch (...) { ++swallowed; }
            yield();
        });
        coroutine.Resume();
    }
    EXPECT_EQ(swallowed, 1);
    EXPECT_EQ(unwound, 1);
}

TEST(CoRoutineTest, CoroutinesNestAndDeepRecursionFitsTheStack) {
    std::string log;
    // Each level adds 1, because frame[0] holds n and n is subtracted again, so depth(40) gives
    // 40. The yield at the bottom switches away with all 41 calls still on the stack.
    std::function<int(int, const CoRoutine::YieldFunction&)> depth =
        [&](int n, const CoRoutine::YieldFunction& yield) {
            char frame[256];
            frame[0] = static_cast<char>(n);
            if (n == 0) {
                yield();
                return 0;
            }
            return depth(n - 1, yield) + frame[0] - n + 1;
        };
    CoRoutine outer([&](const CoRoutine::YieldFunction& yieldOuter) {
        CoRoutine inner([&](const CoRoutine::YieldFunction& yieldInner) {
            log += "i";
            yieldInner();
            log += "I";
        });
        inner.Resume();
        log += "o";
        yieldOuter();
        // The second resume of the outer body finishes the inner one, adding "I", then stops at
        // the bottom of the recursion. The number is therefore appended only by the third resume.
        inner.Resume();
        log += std::to_string(depth(40, yieldOuter));
    });
    outer.Resume();
    EXPECT_EQ(log, "io");
    outer.Resume();
    EXPECT_EQ(log, "ioI");
    outer.Resume();
    EXPECT_EQ(log, "ioI40");
    EXPECT_EQ(outer.GetState(), CoRoutine::Finished);
}

// A finished fiber's stack serves the next fiber; a few are kept, the rest go back.
TEST(CoRoutineTest, FinishedFibersLeaveAFewStacksForTheNextOnes) {
    // Starts the coroutines and leaves them all suspended, so their stacks are in use at the same
    // time. The check after the yield shows that the frame survived the switches.
    const auto run = [](std::vector<std::unique_ptr<CoRoutine>>& coroutines, int count) {
        for (int i = 0; i < count; ++i) {
            coroutines.push_back(
                std::make_unique<CoRoutine>([](const CoRoutine::YieldFunction& yield) {
                    char frame[4096];
                    frame[0] = 1;
                    yield();
                    EXPECT_EQ(frame[0], 1);
                }));
            coroutines.back()->Resume();
        }
    };
    std::vector<std::unique_ptr<CoRoutine>> many;
    run(many, 10);
    for (auto& coroutine : many)
        coroutine->Resume();
    many.clear();
    const std::size_t kept = CoRoutine::GetKeptStackCount();
    EXPECT_GE(kept, 1u);
    EXPECT_LE(kept, 4u) << "ten finished fibers keep only a few stacks";

    // The next fibers run on the kept stacks, deep recursion and errors included.
    std::vector<std::unique_ptr<CoRoutine>> next;
    run(next, 1);
    // One new fiber must take exactly one stack from the kept ones.
    EXPECT_EQ(CoRoutine::GetKeptStackCount(), kept - 1);
    std::function<int(int)> depth = [&](int n) { return n == 0 ? 0 : 1 + depth(n - 1); };
    CoRoutine failing([&](const CoRoutine::YieldFunction&) {
        EXPECT_EQ(depth(40), 40);
        throw std::runtime_error("on a kept stack");
    });
    EXPECT_THROW(failing.Resume(), std::runtime_error);
    // This coroutine stayed suspended while the other one failed; finishing it checks that its
    // frame was not disturbed.
    next.front()->Resume();
    EXPECT_EQ(next.front()->GetState(), CoRoutine::Finished);
}

} // namespace
