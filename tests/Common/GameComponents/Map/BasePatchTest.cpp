// The patch interface: neighbour links both ways, the kinds, and the answers of the base.
#include "Common/GameComponents/Map/BasePatch.h"

#include <exception>
#include <memory>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/Map/OceanPatch.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "MapTestSupport.h"

namespace {

using map::BasePatch;

// A patch with nothing of its own that records the sides its ClearNeighbour is asked for.
class ProbePatch : public BasePatch {
public:
    // Unlinks while the probe's own part is still alive, so a ClearNeighbour call made from here
    // can still record into the vector.
    ~ProbePatch() override { ClearNeighbours(); }
    void ClearNeighbour(int side) override {
        // Recorded before the base call, because that call can come back into this override
        // through the neighbour. The list then keeps the order of the requests.
        cleared.push_back(side);
        BasePatch::ClearNeighbour(side);
    }
    float GetWaterLevel(float, float) const override { return 7.5f; }
    std::vector<int> cleared;
};

TEST(BasePatch, SetNeighbourLinksBothWaysOnce) {
    ProbePatch a, b, c;
    a.SetNeighbour(3, &b); // b lies on a's +x side, a on b's -x side
    EXPECT_EQ(a.GetNeighbour(3), &b);
    // The back-link sits in the paired side: 0 goes with 1, and 2 with 3.
    EXPECT_EQ(b.GetNeighbour(2), &a);
    a.SetNeighbour(3, &b);
    EXPECT_EQ(a.GetNeighbour(3), &b);

    // Null clears this side only; the old neighbour keeps its back-link.
    a.SetNeighbour(3, nullptr);
    EXPECT_EQ(a.GetNeighbour(3), nullptr);
    EXPECT_EQ(b.GetNeighbour(2), &a);
    // Drops the one-way link that is left, so the next step starts with both patches unlinked.
    b.SetNeighbour(2, nullptr);

    // Relinking without clearing leaves the first neighbour pointing at a.
    a.SetNeighbour(0, &b);
    a.SetNeighbour(0, &c);
    EXPECT_EQ(c.GetNeighbour(1), &a);
    EXPECT_EQ(b.GetNeighbour(1), &a);
    // a's side 0 now holds c, so b's stale link to a is dropped by hand before the destructors
    // start unlinking.
    b.SetNeighbour(1, nullptr);
}

TEST(BasePatch, ClearNeighbourUnlinksBothThroughTheNeighboursOwnSlot) {
    ProbePatch a, b;
    // With no neighbour on the side, the request is recorded on a and goes no further.
    a.ClearNeighbour(1);
    EXPECT_EQ(a.cleared, std::vector<int>{1});
    EXPECT_TRUE(b.cleared.empty());

    a.SetNeighbour(1, &b);
    a.cleared.clear();
    a.ClearNeighbour(1);
    EXPECT_EQ(a.GetNeighbour(1), nullptr);
    EXPECT_EQ(b.GetNeighbour(0), nullptr);
    EXPECT_EQ(b.cleared, std::vector<int>{0}); // the neighbour's override ran, once
    // b's back call reached a again, found the side empty and stopped there.
    EXPECT_EQ(a.cleared, (std::vector<int>{1, 1}));
}

TEST(BasePatch, ADeletedPatchLeavesNoNeighbourPointingAtIt) {
    const auto check = [](std::unique_ptr<BasePatch> centre) {
        // The four neighbours must still exist when the centre is deleted, since its destructor
        // clears their links.
        ProbePatch around[4];
        for (int side = 0; side < 4; ++side)
            centre->SetNeighbour(side, &around[side]);
        EXPECT_EQ(around[0].GetNeighbour(1), centre.get());
        // Deletes through the base pointer, so the unlinking has to work from the destructor of
        // whichever kind was passed in.
        centre.reset();
        for (int side = 0; side < 4; ++side) {
            // Looks at all four slots of a neighbour, not just the paired one, so a back-link
            // stored in a wrong slot would show too.
            for (int s = 0; s < 4; ++s)
                EXPECT_EQ(around[side].GetNeighbour(s), nullptr) << side << " " << s;
        }
    };
    check(std::make_unique<ProbePatch>());
    check(std::make_unique<map::OceanPatch>());
    check(std::make_unique<map::ReliefPatch>());
}

TEST(BasePatch, KindsAndTheirAnswers) {
    const ProbePatch base;
    const map::OceanPatch ocean;
    const map::ReliefPatch relief;
    // The probe doesn't override GetKind, so 3 is the base's own answer.
    EXPECT_EQ(base.GetKind(), 3);
    EXPECT_EQ(ocean.GetKind(), 1);
    EXPECT_EQ(relief.GetKind(), 0);
    EXPECT_FALSE(base.IsRelief());
    EXPECT_FALSE(ocean.IsRelief());
    EXPECT_TRUE(relief.IsRelief());
    // The triangle height of a kind without triangles is its water level.
    EXPECT_EQ(base.GetTriangleHeight(1.0f, 2.0f), 7.5f);
}

TEST(BasePatch, HeightQueriesOfTheBaseThrowItsOwnError) {
    // The error stands outside both exception hierarchies: a handler for std::exception or
    // common::exception does not catch it, so callers must name the type.
    static_assert(!std::is_base_of_v<std::exception, map::PatchCallError>);
    static_assert(!std::is_base_of_v<common::exception, map::PatchCallError>);
    const ProbePatch base;
    float h = 0.0f;
    const math::vec3 p(1, 2, 3);
    const struct {
        // A pointer to member lets one loop run the four queries, which share a signature. The
        // probe overrides none of them, so the base versions answer.
        bool (BasePatch::*query)(const math::vec3&, float&) const;
        const wchar_t* text;
    } cases[] = {
        {&BasePatch::GetBaseHeight, L"BasePatch GetBaseHeight Called"},
        {&BasePatch::GetPrecomputedHeight, L"BasePatch GetPrecomputedHeight Called"},
        {&BasePatch::GetGroundHeight, L"BasePatch GetGroundHeight Called"},
        {&BasePatch::GetSplineHeight, L"BasePatch GetSplineHeight Called"},
    };
    for (const auto& c : cases) {
        try {
            (base.*c.query)(p, h);
            ADD_FAILURE() << "no error";
        } catch (const map::PatchCallError& e) { EXPECT_EQ(e.GetText(), c.text); }
    }
}

TEST(BasePatch, EdgeTrianglesOfTheBaseAreNullWithTheKindsOfTheSide) {
    ProbePatch base;
    // Sides 0 and 1 answer with the left edge, 2 and 3 with the right.
    const int expected[] = {map::LeftEdge, map::LeftEdge, map::RightEdge, map::RightEdge};
    for (int side = 0; side < 4; ++side) {
        map::EdgeTriangles edge;
        // A non-null filler that is not dereferenced: the nulls expected below must then have been
        // written by the call.
        edge.Relief = edge.Water = reinterpret_cast<map::TriangleNode*>(&base);
        base.GetEdgeTriangles(side, edge);
        EXPECT_EQ(edge.Relief, nullptr);
        EXPECT_EQ(edge.Water, nullptr);
        EXPECT_EQ(edge.ReliefEdge, expected[side]) << side;
        EXPECT_EQ(edge.WaterEdge, expected[side]) << side;
    }
    // Side 4 is past the last side, so the kinds set here, 42 and 43, must come back untouched.
    map::EdgeTriangles outside{nullptr, 42, nullptr, 43};
    base.GetEdgeTriangles(4, outside);
    EXPECT_EQ(outside.ReliefEdge, 42);
    EXPECT_EQ(outside.WaterEdge, 43);
}

TEST(BasePatch, ContextSetsAndLayerNamesOfTheBase) {
    ProbePatch base;
    map::PatchContextSets context;
    context.First = {1, 2};
    context.Second = {3};
    base.ClearContextSets(context);
    EXPECT_TRUE(context.First.empty());
    EXPECT_TRUE(context.Second.empty());

    std::vector<std::wstring> names{L"Layer 0"};
    // Starts at 5 with one name in the list, so the empty list and the -1 can't be leftovers.
    std::int32_t count = 5;
    base.GetLayerNames(names, count);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(count, -1);
}

} // namespace
