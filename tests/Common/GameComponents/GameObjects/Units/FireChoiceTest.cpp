// The target search's choice by score and line of fire, against the walk that traces the line
// of each candidate beating the best so far, in visiting order.
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Common/GameComponents/GameObjects/Units/FireChoice.h"

namespace {

using Choice = objects::FireChoice<int>;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// What the walk settled on: an index into the scores, or -1 when no clear line beat the score to
// beat, in which case score stays at that starting value.
struct WalkResult {
    int chosen = -1;
    float score = 0.0f;
    std::vector<bool> traced;
};

// The search as a plain walk: a candidate's line is traced when its score beats the best so
// far, and a clear one becomes the best.
WalkResult Walk(const std::vector<float>& scores, const std::vector<bool>& clear, float toBeat) {
    WalkResult result;
    result.score = toBeat;
    result.traced.assign(scores.size(), false);
    for (std::size_t i = 0; i < scores.size(); ++i) {
        // Written as a negated greater-than so that ties and not-a-number on either side are
        // skipped; minus infinity does not beat minus infinity either.
        if (!(scores[i] > result.score)) continue;
        result.traced[i] = true;
        // A blocked line leaves the best unchanged. With scores 2, 3, 3 to beat 0 and only the
        // second blocked, all three are traced and the third is chosen.
        if (!clear[i]) continue;
        result.chosen = static_cast<int>(i);
        result.score = scores[i];
    }
    return result;
}

// Random score lists run through both Walk and Choose. The chosen index must agree, which also
// fixes that the earliest of equal clear scores wins, while Choose may trace fewer lines than the
// walk.
TEST(FireChoice, ChoosesWhatAWalkTracingEachNewBestChooses) {
    struct Case {
        const char* name;
        std::vector<float> scores; // drawn from, so that equal scores meet often
        float toBeat;
        double clearShare;
    };
    const Case cases[] = {
        {"few scores, many ties, half clear", {1.0f, 2.0f, 3.0f}, 0.0f, 0.5},
        {"every line clear", {0.5f, 1.0f, 1.5f, 2.0f}, 0.0f, 1.0},
        {"every line blocked", {0.5f, 1.0f, 1.5f, 2.0f}, 0.0f, 0.0},
        {"few lines clear", {0.25f, 1.0f, 4.0f, 16.0f, 64.0f}, 0.0f, 0.15},
        {"scores at and below the score to beat", {-1.0f, 0.0f, 1.0f, 2.0f}, 1.0f, 0.5},
        {"endless and not-a-number scores", {kInf, kNaN, 1.0f, kInf, 0.0f}, 0.0f, 0.4},
        {"every score beats a score to beat of minus endless",
         {-kInf, -5.0f, 0.0f, 5.0f},
         -kInf,
         0.5},
        {"a score to beat that is not a number", {1.0f, 2.0f}, kNaN, 1.0},
    };
    std::mt19937 random(95);
    // Shared by every trial, so candidates left over from an earlier Choice could surface as a
    // wrong result.
    Choice::Entries storage;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uniform_int_distribution<std::size_t> pick(0, c.scores.size() - 1);
        // Zero is included, so a search with no offers is covered too.
        std::uniform_int_distribution<int> size(0, 40);
        std::bernoulli_distribution isClear(c.clearShare);
        for (int trial = 0; trial < 400; ++trial) {
            const int count = size(random);
            std::vector<float> scores;
            std::vector<bool> clear;
            for (int i = 0; i < count; ++i) {
                scores.push_back(c.scores[pick(random)]);
                clear.push_back(isClear(random));
            }
            const WalkResult walk = Walk(scores, clear, c.toBeat);

            Choice choice(storage, c.toBeat);
            for (int i = 0; i < count; ++i)
                choice.Offer(scores[std::size_t(i)], i);
            std::vector<int> asked(std::size_t(count), 0);
            const Choice::Entry* chosen = choice.Choose([&](int i) {
                ++asked[std::size_t(i)];
                return clear[std::size_t(i)];
            });
            // Values are indexes from 0, so -1 can stand for a null result without clashing.
            ASSERT_EQ(chosen ? chosen->Value : -1, walk.chosen) << "trial " << trial;
            if (chosen) { EXPECT_EQ(chosen->Score, walk.score); }
            for (int i = 0; i < count; ++i) {
                EXPECT_LE(asked[std::size_t(i)], 1) << "a line traced twice";
                if (asked[std::size_t(i)]) {
                    // Checked one way only: a line the walk traced may go unasked here, but not
                    // the reverse.
                    EXPECT_TRUE(walk.traced[std::size_t(i)])
                        << "a line the walk leaves alone traced, trial " << trial;
                }
            }
        }
    }
}

TEST(FireChoice, ASearchMadeWhileAnotherChoosesKeepsTheirCandidatesApart) {
    Choice::Entries storage;
    Choice outer(storage, 0.0f);
    for (int i = 0; i < 5; ++i)
        outer.Offer(float(10 - i), i);
    // Differs from the -1 of a search that finds nothing, so a callback that never reached
    // candidate 0 is told apart.
    int innerChosen = -2;
    const Choice::Entry* chosen = outer.Choose([&](int i) {
        if (i == 0) {
            // The first line traced asks for a search of its own.
            Choice inner(storage, 0.0f);
            for (int j = 100; j < 140; ++j)
                inner.Offer(float(j), j);
            // Scores equal values here, so the highest multiple of 7 from 100 to 139 wins: 133.
            const Choice::Entry* found = inner.Choose([](int j) { return j % 7 == 0; });
            innerChosen = found ? found->Value : -1;
            // Refusing candidate 0 makes the outer search go on after the inner one has used the
            // same storage.
            return false;
        }
        return i == 3;
    });
    EXPECT_EQ(innerChosen, 133);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Value, 3);
    // Candidate 3 was offered at 10 - 3, so its entry must have kept both value and score.
    EXPECT_EQ(chosen->Score, 7.0f);
}

} // namespace
