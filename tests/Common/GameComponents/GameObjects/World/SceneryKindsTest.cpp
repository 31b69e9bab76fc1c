// Stands, supply depots, trees and ruins as the game drives them: hits, stock changes,
// deaths and their remains, ticked by Live then ApplyChanges.
#include <cmath>
#include <string>
#include <vector>

#include "Common/BaseComponents/Common/Timer.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TreeDesc.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameObjects/World/Effect.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/GameObjects/World/Stand.h"
#include "Common/GameComponents/GameObjects/World/Supply.h"
#include "Common/GameComponents/GameObjects/World/Tree.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Models/ModelState.h"
#include "WorldKinds.h"

#include <gtest/gtest.h>

namespace {

using object_testing::WorldKinds;
using objects::GameObject;
using Remains = objects::GameObject::Remains;
namespace of = objects::object_flags;

// Every test gets its own world of descs. The tests change a desc or give it a model first and
// make the object afterwards, because the object takes its health, stock and model groups from the
// desc.
class SceneryKinds : public ::testing::Test {
protected:
    // A ruin set up to fall along +x from a crate that falls when run into.
    static boost::intrusive_ptr<objects::Ruin> FallingRuin() {
        WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, {L"all"}});
        // Type 1 is what lets SetupFalling tip the ruin over; with type 0 the same push leaves it
        // standing.
        WorldKinds::Desc(WorldKinds::kStand).CollisionType = 1;
        const auto stand = WorldKinds::Make<objects::Stand>(WorldKinds::kStand);
        auto ruin = WorldKinds::Make<objects::Ruin>(WorldKinds::kRuin);
        ruin->SetupFalling(*stand, {1.0f, 0.0f, 0.0f});
        return ruin;
    }

    WorldKinds world_;
};

// Stand -----------------------------------------------------------------------------------

TEST_F(SceneryKinds, ADestroyedStandSwapsToItsDebrisOnlyWhenTheModelHasBoth) {
    // One model to try: its frame groups, and whether dying should exchange part_a for its debris.
    struct Case {
        const char* name;
        std::vector<std::wstring> groups;
        bool swapped;
    };
    const Case cases[] = {
        {"both groups", {L"all", L"part_a", L"debris_part_a"}, true},
        {"no debris", {L"all", L"part_a"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, c.groups});
        auto stand = WorldKinds::Make<objects::Stand>(WorldKinds::kStand);
        // Taken on each pass, because the ruins of earlier cases stay in the list of created
        // objects.
        const std::size_t before = WorldKinds::CreatedOf<objects::Ruin>().size();
        stand->Die(Remains::With);
        const objects::ObjectModel& model = stand->GetModel();
        // Without a debris group to replace it, part_a has to stay visible.
        EXPECT_EQ(model.IsGroupVisible(model.FindGroupIndex(L"part_a")), !c.swapped);
        // Only the first model has a debris group, so there is none to look up in the other case.
        if (c.swapped) {
            EXPECT_TRUE(model.IsGroupVisible(model.FindGroupIndex(L"debris_part_a")));
        }
        // The remains come either way: the stand's ruin desc is made.
        EXPECT_EQ(WorldKinds::CreatedOf<objects::Ruin>().size(), before + 1);
        EXPECT_TRUE(stand->GameObjectFlags & of::kDying);
    }
}

TEST_F(SceneryKinds, AStandDyingWithoutRemainsKeepsItsPartsAndLeavesNothing) {
    // The model has both halves of the swap, so only Remains::Without can be what keeps part_a in
    // view.
    WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, {L"part_a", L"debris_part_a"}});
    auto stand = WorldKinds::Make<objects::Stand>(WorldKinds::kStand);
    // Counts created objects of all kinds, so a stray effect would show up as well as a ruin.
    const std::size_t created = WorldKinds::Created().size();
    stand->Die(Remains::Without);
    EXPECT_TRUE(stand->GetModel().IsGroupVisible(stand->GetModel().FindGroupIndex(L"part_a")));
    EXPECT_EQ(WorldKinds::Created().size(), created);
    EXPECT_TRUE(stand->GameObjectFlags & of::kDying);
    // Dying also changes how the map treats the stand: its category becomes 5 and its fogged bit
    // is gone.
    EXPECT_EQ(stand->Category, 5);
    EXPECT_FALSE(stand->GameObjectFlags & of::kFogged);
}

TEST_F(SceneryKinds, StandDamageShowsOnTheAllGroupAndKillsBelowOneHealth) {
    WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, {L"all"}});
    auto stand = WorldKinds::Make<objects::Stand>(WorldKinds::kStand);
    // Index 0 is the group named all, whose frame takes the damage value checked below.
    ASSERT_EQ(stand->DamageGroup, 0);
    // From 100 health a hit of 25 leaves 75, and the frame shows the lost share: 1 - 75 / 100 =
    // 0.25.
    stand->OnDirectHit(nullptr, 25.0f, 0.0f, 0, {}, 0.0f);
    EXPECT_FLOAT_EQ(stand->Health, 75.0f);
    EXPECT_FLOAT_EQ(stand->GetModel().GetState().Frames[0].Damage, 0.25f);
    // Splash: two touched points, one at the blast's centre and one halfway out, add up.
    std::vector<models::Model::DamageZoneHit> zones(2);
    zones[0].Point = {0.0f, 0.0f, 0.0f};
    zones[1].Point = {5.0f, 0.0f, 0.0f};
    // Power fades with distance over the radius of 10: the point at the centre takes 20 and the
    // one 5 away takes 20 * (1 - 5 / 10) = 10. Together they bring 75 down to 45.
    stand->OnSplashHit(nullptr, 20.0f, -1.0f, zones, {0.0f, 0.0f, 0.0f}, 10.0f);
    EXPECT_FLOAT_EQ(stand->Health, 45.0f);
    // Leaves 45 - 44.5 = 0.5, which is under one, so the stand dies and its health is set to 0
    // instead of staying at the half.
    stand->TakeDamage(nullptr, 44.5f);
    EXPECT_TRUE(stand->GameObjectFlags & of::kDying);
    EXPECT_EQ(stand->Health, 0.0f);
}

// Supply depot ----------------------------------------------------------------------------

desc_testing::ModelShape SkDepotModel(std::vector<std::wstring> groups) {
    return {L"", {}, std::move(groups)};
}

// Holds the four stacks in a row and also a part with its debris, so a depot with this model could
// swap to debris when it dies with remains.
const std::vector<std::wstring> kSkFullDepot = {
    L"all", L"part_a", L"debris_part_a", L"boxes_01", L"boxes_02", L"boxes_03", L"boxes_04"};

TEST_F(SceneryKinds, AFuelDepotShowsOneStackLessPerQuarterOfItsStock) {
    WorldKinds::GiveModel(WorldKinds::kSupply, SkDepotModel(kSkFullDepot));
    auto depot = WorldKinds::Make<objects::Supply>(WorldKinds::kSupply);
    // A depot starts with its full stock, hence with all four stacks; the steps below count down
    // from there.
    ASSERT_EQ(depot->BoxStage, 4);
    const objects::ObjectModel& model = depot->GetModel();
    // Looks the group up by name on each call and reads the live model, so it reflects the stage
    // after the latest change of stock.
    auto shown = [&](const wchar_t* group) {
        return model.IsGroupVisible(model.FindGroupIndex(group));
    };
    // A stock to bring the depot down to, and the stage it should then show.
    struct Step {
        float fuel;
        int stage;
    };
    // The stage is the stock over 25, rounded up: 76 gives 3.04 and so 4, while 75 gives exactly
    // 3. Each pair of steps brackets one limit. The steps must run downwards, since each consumes
    // the difference from the stock before.
    for (const Step step : {Step{76, 4}, Step{75, 3}, Step{51, 3}, Step{50, 2}, Step{26, 2},
                            Step{25, 1}, Step{1, 1}}) {
        SCOPED_TRACE(step.fuel);
        depot->ConsumeFuel(depot->Fuel - step.fuel);
        EXPECT_EQ(depot->BoxStage, step.stage);
        EXPECT_TRUE(shown(L"boxes_01"));
        EXPECT_EQ(shown(L"boxes_02"), step.stage >= 2);
        EXPECT_EQ(shown(L"boxes_03"), step.stage >= 3);
        EXPECT_EQ(shown(L"boxes_04"), step.stage >= 4);
        EXPECT_FALSE(depot->IsDyingOrDead());
    }
    // From 1 back to 100: a refilled depot shows its hidden stacks again.
    depot->AddFuel(99.0f);
    EXPECT_EQ(depot->BoxStage, 4);
    EXPECT_TRUE(shown(L"boxes_04"));

    const std::size_t created = WorldKinds::Created().size();
    // Leaves 0.5, under one unit, which counts as used up and kills the depot.
    depot->ConsumeFuel(99.5f);
    EXPECT_TRUE(depot->GameObjectFlags & of::kDying);
    // A depot that runs empty dies without remains: the swap its model allows does not happen, and
    // nothing is created.
    EXPECT_TRUE(model.IsGroupVisible(model.FindGroupIndex(L"part_a")));
    EXPECT_EQ(WorldKinds::Created().size(), created);
}

TEST_F(SceneryKinds, AnAmmunitionDepotAtExactlyThreeQuartersShowsThreeStacks) {
    objects::GameObjectDesc& desc = WorldKinds::Desc(WorldKinds::kSupply);
    // Type 3 makes the ammunition the stock that drives the stacks, where the other depot tests
    // use fuel. Set before the depot is made, which starts from these values.
    desc.SupplyType = 3;
    desc.Ammo = 100;
    WorldKinds::GiveModel(WorldKinds::kSupply, SkDepotModel(kSkFullDepot));
    auto depot = WorldKinds::Make<objects::Supply>(WorldKinds::kSupply);
    // The stock goes 100, 75, 1, 0. At 75 the stage is already 3, at 1 one stack is still shown,
    // and at 0 the depot dies.
    depot->ConsumeAmmo(25);
    EXPECT_EQ(depot->BoxStage, 3);
    depot->ConsumeAmmo(74);
    EXPECT_EQ(depot->BoxStage, 1);
    depot->ConsumeAmmo(1);
    EXPECT_TRUE(depot->GameObjectFlags & of::kDying);
}

TEST_F(SceneryKinds, BoxStacksCountOnlyInARowFromTheFirst) {
    // The box groups of a model, the stages they should give, and whether the desc should complain
    // about them.
    struct Case {
        std::vector<std::wstring> boxes;
        int stages;
        bool logged;
    };
    const Case cases[] = {
        {{L"boxes_01"}, 1, false},
        {{L"boxes_01", L"boxes_02", L"boxes_03", L"boxes_04"}, 4, false},
        {{L"boxes_01", L"boxes_02", L"boxes_04"}, 0, true},
        {{L"boxes_02", L"boxes_03"}, 0, true},
    };
    for (const Case& c : cases) {
        testing_support::LogCapture log;
        objects::SupplyDesc desc;
        desc.SupplyType = 1;
        desc.ModelFile = L"fuel.xmdl";
        // Taking the model is what counts the stacks, so no depot has to be made. A gap voids the
        // whole count: boxes 01, 02 and 04 give 0 stages and not 2.
        desc.TakeModel(desc_testing::MakeModel(SkDepotModel(c.boxes)));
        EXPECT_EQ(desc.BoxStageCount, c.stages);
        const std::vector<std::string> lines = log.Lines();
        // The emptiness check comes first because back() on an empty vector is undefined. Only the
        // last line logged is looked at.
        EXPECT_EQ(!lines.empty() && lines.back().find("Incorrect boxes for model(fuel.xmdl)") !=
                                        std::string::npos,
                  c.logged);
    }
}

TEST_F(SceneryKinds, ADestroyedDepotExplodesOnlyWithFiveOrMoreFuelLeft) {
    // Without debris groups the depot leaves no remains: its own explosion is all it makes.
    WorldKinds::GiveModel(WorldKinds::kSupply,
                          SkDepotModel({L"boxes_01", L"boxes_02", L"boxes_03", L"boxes_04"}));
    // The two values lie on either side of the limit, and exactly 5 already explodes.
    for (const float fuel : {4.9f, 5.0f}) {
        SCOPED_TRACE(fuel);
        auto depot = WorldKinds::Make<objects::Supply>(WorldKinds::kSupply, {3, 0, 4});
        // Sets the stock outright, so the depot keeps its health and dies only by the call to Die
        // below.
        depot->SetFuel(fuel);
        // Counted on each pass, since detonations from an earlier pass remain in the list.
        const std::size_t before = WorldKinds::CreatedOf<objects::Detonation>().size();
        depot->Die(Remains::With);
        const auto detonations = WorldKinds::CreatedOf<objects::Detonation>();
        ASSERT_EQ(detonations.size(), before + (fuel >= 5.0f ? 1u : 0u));
        if (fuel >= 5.0f) {
            EXPECT_EQ(detonations.back()->GetPosition(), (math::vec3{3, 0, 4}));
            EXPECT_EQ(detonations.back()->Attacker, nullptr); // the depot has no alliance
        }
        EXPECT_TRUE(depot->GameObjectFlags & of::kDying);
    }
}

TEST_F(SceneryKinds, ADepotWhoseExplosionDescFailsLogsItAndDiesOn) {
    auto& desc = static_cast<objects::SupplyDesc&>(WorldKinds::Desc(WorldKinds::kSupply));
    // Names a desc that does not exist, so making the explosion fails in the middle of the depot's
    // death.
    desc.DieExplosionDesc = L"Detonations/missing.dsc";
    WorldKinds::GiveModel(WorldKinds::kSupply, SkDepotModel(kSkFullDepot));
    auto depot = WorldKinds::Make<objects::Supply>(WorldKinds::kSupply);
    // Capture starts once the depot exists, so the text holds only what its death logs.
    testing_support::LogCapture log;
    depot->Die(Remains::With);
    EXPECT_TRUE(depot->GameObjectFlags & of::kDying);
    const std::string text = log.Text();
    // The message names both the desc that failed and the desc of the depot that asked for it.
    EXPECT_NE(text.find("Incorrect EffectDesc(Detonations/missing.dsc) in Supplies/fuel.dsc!"),
              std::string::npos);
}

TEST_F(SceneryKinds, ObjectsWithoutHealthIgnoreHits) {
    // Zero health in the desc means the object cannot be damaged, not that it is dead. It has to
    // be set before the objects are made.
    WorldKinds::Desc(WorldKinds::kSupply).Health = 0.0f;
    WorldKinds::Desc(WorldKinds::kStand).Health = 0.0f;
    WorldKinds::GiveModel(WorldKinds::kSupply, SkDepotModel(kSkFullDepot));
    WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, {L"all"}});
    auto depot = WorldKinds::Make<objects::Supply>(WorldKinds::kSupply);
    auto stand = WorldKinds::Make<objects::Stand>(WorldKinds::kStand);
    for (GameObject* object : std::vector<GameObject*>{depot.get(), stand.get()}) {
        // Both ways of being hit are tried, each with 500 power, five times the health the stand
        // has in the other tests.
        object->OnDirectHit(nullptr, 500.0f, 0.0f, 0, {}, 0.0f);
        object->OnSplashHit(nullptr, 500.0f, 0.0f, {}, object->GetPosition(), 10.0f);
        EXPECT_FALSE(object->IsDyingOrDead());
    }
}

// Tree ------------------------------------------------------------------------------------

class Trees : public SceneryKinds {
protected:
    // Runs before each tree test; a test that wants another model, such as one without a crown,
    // gives it before calling MakeTree.
    void SetUp() override {
        WorldKinds::GiveModel(WorldKinds::kTree, {L"", {}, {L"Trunk", L"Crown"}});
    }
    boost::intrusive_ptr<objects::Tree> MakeTree() {
        return WorldKinds::Make<objects::Tree>(WorldKinds::kTree);
    }
};

TEST_F(Trees, DirectHitsOfTwoHundredOrLessDoNothingAndLargerOnesCountAThird) {
    auto tree = MakeTree();
    // Exactly 200 is still ignored, so the limit itself belongs to the hits that do nothing.
    tree->OnDirectHit(nullptr, 200.0f, 0.0f, 0, {}, 0.0f);
    EXPECT_EQ(tree->Health, 100.0f);
    tree->OnDirectHit(nullptr, 300.0f, 0.0f, 0, {}, 0.0f);
    // A third of 300 is about 100, the tree's whole health, so this comes to zero or next to it.
    // The expected value uses the same float factor, which lets the comparison be exact.
    EXPECT_EQ(tree->Health, 100.0f - 300.0f * 0.33333334f);
}

TEST_F(Trees, ASplashThrowsOffOneEffectAndTakesAThirtyThirdOfThePower) {
    auto tree = MakeTree();
    const std::size_t before = WorldKinds::CreatedOf<objects::Effect>().size();
    // The damage is 33 / 33 = 1, so 99 health is left. The list of touched zones is empty, so a
    // tree takes splash damage without any.
    tree->OnSplashHit(nullptr, 33.0f, 0.0f, {}, tree->GetPosition(), 5.0f);
    EXPECT_NEAR(tree->Health, 99.0f, 0.001f);
    const auto effects = WorldKinds::CreatedOf<objects::Effect>();
    ASSERT_EQ(effects.size(), before + 1);
    EXPECT_EQ(effects.back()->DescName, WorldKinds::kEffect);
}

// The level is compared with health cut to a whole number: 20.5 counts as 20 and the crown stands,
// while 19.9 counts as 19 and it goes.
TEST_F(Trees, TheCrownGoesOnceWhenHealthTruncatesBelowTheCrownLevel) {
    auto tree = MakeTree();
    const int crown = tree->GetModel().FindGroupIndex(L"Crown");
    tree->TakeDamage(nullptr, 79.5f);
    EXPECT_FLOAT_EQ(tree->Health, 20.5f);
    EXPECT_TRUE(tree->IsCrownStanding());
    EXPECT_TRUE(tree->GetModel().IsGroupVisible(crown));
    // Brings 20.5 down to 19.9, just past the level.
    tree->TakeDamage(nullptr, 0.6f);
    EXPECT_FALSE(tree->IsCrownStanding());
    EXPECT_FALSE(tree->GetModel().IsGroupVisible(crown));
    // Shown again by someone else, the crown is not hidden a second time.
    tree->GetModel().SetGroupVisible(crown, true);
    // Health is still below the level here, so a tree that hid its crown on every hit would hide
    // it again; losing the crown happens once.
    tree->TakeDamage(nullptr, 1.0f);
    EXPECT_TRUE(tree->GetModel().IsGroupVisible(crown));
}

TEST_F(Trees, ATreeWithoutACrownGroupStillLosesItsCrownAndThrowsLeavesAfterwards) {
    auto& desc = static_cast<objects::TreeDesc&>(WorldKinds::Desc(WorldKinds::kTree));
    desc.DestructionEffect = L"";
    // Replaces the model from SetUp, leaving no Crown group to hide.
    WorldKinds::GiveModel(WorldKinds::kTree, {L"", {}, {L"Trunk"}});
    auto tree = MakeTree();
    const std::size_t before = WorldKinds::CreatedOf<objects::Effect>().size();
    // With the crown still standing this splash creates no effect, though it takes 1 health as
    // usual.
    tree->OnSplashHit(nullptr, 33.0f, 0.0f, {}, tree->GetPosition(), 5.0f);
    EXPECT_EQ(WorldKinds::CreatedOf<objects::Effect>().size(), before);
    // Takes 99 down to 9, below the crown level but well above death, so the tree can be splashed
    // again.
    tree->TakeDamage(nullptr, 90.0f);
    EXPECT_FALSE(tree->IsCrownStanding());
    // The same splash as before now creates one effect; the only thing that changed in between is
    // the lost crown.
    tree->OnSplashHit(nullptr, 33.0f, 0.0f, {}, tree->GetPosition(), 5.0f);
    EXPECT_EQ(WorldKinds::CreatedOf<objects::Effect>().size(), before + 1);
}

TEST_F(Trees, ATreeAtExactlyNoHealthDiesWithItsRemains) {
    // Gives the tree a ruin to leave, so that the count below can tell a death with remains from
    // one without.
    WorldKinds::Desc(WorldKinds::kTree).RuinDescs = {WorldKinds::kRuin};
    auto tree = MakeTree();
    // Takes exactly the 100 health there is; reaching zero is enough to die, it need not go below.
    tree->TakeDamage(nullptr, 100.0f);
    EXPECT_EQ(tree->Health, 0.0f);
    EXPECT_TRUE(tree->GameObjectFlags & of::kDying);
    EXPECT_EQ(WorldKinds::CreatedOf<objects::Ruin>().size(), 1u);
}

TEST_F(Trees, ATreeStandsUprightOnTheGroundWhateverItWasGiven) {
    auto tree = MakeTree();
    objects::Transformation& next = tree->NextStateRef().Transformation;
    // Sets a tilted up vector and a height of 7, both of which the placement has to throw away.
    next.Set({1.0f, 7.0f, 2.0f}, math::Normalized(math::vec3{0.3f, 1.0f, 0.0f}), 0.5f);
    tree->MarkTransformChanged();
    // Corrects the next state in place, so the reference taken above shows the result.
    tree->FixPlacementWithRender();
    EXPECT_EQ(next.GetUp(), math::vec3::UNIT_Y);
    // Only the height is replaced, by that of the map cell under x and z.
    EXPECT_FLOAT_EQ(next.GetPosition().y,
                    map::GameMap::Instance().GetCellHeight({1.0f, 7.0f, 2.0f}));
    // Guards the check above: were the ground itself at 7, a tree left untouched would pass it.
    EXPECT_NE(next.GetPosition().y, 7.0f);
    EXPECT_FALSE(tree->GameObjectFlags & of::kPlacementRenderPending);
}

// Ruin ------------------------------------------------------------------------------------

TEST_F(SceneryKinds, AStandingRuinDiesOnTheTenthTickOfOneSecondAndForeverAtZero) {
    // Zero stands for no limit. It also fits the comparison at the end, because a ruin that never
    // dies leaves diedAt at 0.
    for (const int lifetime : {10, 0}) {
        SCOPED_TRACE(lifetime);
        WorldKinds::Desc(WorldKinds::kRuin);
        static_cast<objects::RuinDesc&>(WorldKinds::Desc(WorldKinds::kRuin)).TimeToLive = lifetime;
        auto ruin = WorldKinds::Make<objects::Ruin>(WorldKinds::kRuin);
        int diedAt = 0;
        // Thirty ticks are three times the finite lifetime, enough to notice a ruin of unlimited
        // life dying by mistake.
        for (int tick = 1; tick <= 30 && diedAt == 0; ++tick) {
            WorldKinds::Tick(tick, {ruin.get()});
            if (ruin->GameObjectFlags & of::kDying) diedAt = tick;
        }
        // For 10 the ruin must die on tick 10 itself, neither one earlier nor one later.
        EXPECT_EQ(diedAt, lifetime);
    }
}

TEST_F(SceneryKinds, AFallingRuinTipsTwentyFiveTicksThenStandsAndOnlyThenCountsDown) {
    const auto ruin = FallingRuin();
    ASSERT_TRUE(ruin->IsFalling());
    // A ruin set up from another object takes no damage, so only its lifetime can end it.
    EXPECT_TRUE(ruin->GameObjectFlags & of::kNoHealth);
    EXPECT_EQ(ruin->GetModelName(), L"crate.xmdl");
    int tick = 0;
    // The limit of 100 ends the loop if the ruin never comes to rest; the count below then fails
    // instead of the test hanging.
    while (ruin->IsFalling() && tick < 100)
        WorldKinds::Tick(++tick, {ruin.get()});
    EXPECT_EQ(tick, 25);
    // An up vector with y at 0.3 or less is tipped by at least about 72 degrees, so the ruin is
    // lying down.
    EXPECT_LE(ruin->CurrentState().Transformation.GetUp().y, 0.3f);
    EXPECT_GT(ruin->CurrentState().Transformation.GetUp().x, 0.9f); // away from the push
    // Still the full 10 after 25 ticks, because the lifetime does not run during the fall. The ten
    // ticks that follow use it up, so the ruin dies on tick 35.
    EXPECT_EQ(ruin->TimeToLive, 10);
    for (int i = 0; i < 10; ++i)
        WorldKinds::Tick(++tick, {ruin.get()});
    EXPECT_TRUE(ruin->GameObjectFlags & of::kDying);
}

TEST_F(SceneryKinds, AFallingRuinIsDrawnOnItsOwnUntilItLies) {
    const auto ruin = FallingRuin();
    using models::ModelState;
    // A reference into the ruin's live model state, so the later checks see the flags as each tick
    // leaves them.
    const ModelState& state = ruin->GetModel().GetState();
    // A view batched it before it started to fall.
    ruin->GetModel().GetStateRef().Flags |= ModelState::Batched;
    // One tick of falling has to drop the batched bit and set the other: a ruin left in a batch
    // while it moves would be drawn by two rules at once.
    WorldKinds::Tick(1, {ruin.get()});
    EXPECT_EQ(state.Flags & (ModelState::Batched | ModelState::DrawnSingly),
              ModelState::DrawnSingly);
    int tick = 1;
    while (ruin->IsFalling() && tick < 100)
        WorldKinds::Tick(++tick, {ruin.get()});
    // Once the fall is over the bit must go, otherwise the ruin would be kept out of batches for
    // the rest of its life.
    EXPECT_EQ(state.Flags & ModelState::DrawnSingly, 0u) << "lying, it may be batched again";
}

TEST_F(SceneryKinds, ARuinPushedStraightUpOrOnlyStandingGetsNoRotation) {
    WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, {L"all"}});
    WorldKinds::Desc(WorldKinds::kStand).CollisionType = 1;
    auto stand = WorldKinds::Make<objects::Stand>(WorldKinds::kStand);
    auto ruin = WorldKinds::Make<objects::Ruin>(WorldKinds::kRuin);
    // A push straight up has no horizontal part and so gives no axis to tip about. The ruin must
    // simply stand, though it still gets the bit for having no health.
    ruin->SetupFalling(*stand, {0.0f, 3.0f, 0.0f});
    EXPECT_FALSE(ruin->IsFalling());
    EXPECT_TRUE(ruin->GameObjectFlags & of::kNoHealth);
    WorldKinds::Tick(1, {ruin.get()});
    const math::mat4x4& m = ruin->CurrentState().Transformation.GetMatrix();
    for (int i = 0; i < 4; ++i) {
        // Normalizing a zero vector would fill the matrix with NaN, so each element is checked
        // after a tick has used the transform.
        for (int j = 0; j < 4; ++j)
            EXPECT_FALSE(std::isnan(m(i, j)));
    }
    // Another collision type falls without rotation too.
    WorldKinds::Desc(WorldKinds::kStand).CollisionType = 0;
    auto other = WorldKinds::Make<objects::Ruin>(WorldKinds::kRuin);
    other->SetupFalling(*stand, {1.0f, 0.0f, 0.0f});
    EXPECT_FALSE(other->IsFalling());
}

TEST_F(SceneryKinds, ARuinLiesWhereItFellAndShowsTheSourcesModel) {
    WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, {L"all", L"part_a"}});
    auto stand = WorldKinds::Make<objects::Stand>(WorldKinds::kStand);
    // Hides part_a on the source first, so that the ruin can only match by copying which groups
    // are shown and not just the model.
    stand->GetModel().SetGroupVisible(1, false);
    // Placed 6 m up on purpose: a ruin keeps the height it was given, where a tree would be set
    // down on the ground.
    auto ruin = WorldKinds::Make<objects::Ruin>(WorldKinds::kRuin, {0.0f, 6.0f, 0.0f});
    ruin->SetupFromObject(*stand);
    EXPECT_EQ(ruin->GetModelName(), L"crate.xmdl");
    EXPECT_FALSE(ruin->GetModel().IsGroupVisible(1));
    // A copy of the matrix, not a reference, so it still holds the old placement after the fix.
    const math::mat4x4 before = ruin->NextState().Transformation.GetMatrix();
    ruin->MarkTransformChanged();
    ruin->FixPlacementWithRender();
    EXPECT_EQ(ruin->NextState().Transformation.GetMatrix(), before);
    EXPECT_FALSE(ruin->GameObjectFlags & of::kPlacementRenderPending);
}

TEST_F(SceneryKinds, ARestoredRuinPlaysItsSavedTrackFromItsSavedStart) {
    desc_testing::ModelShape shape{L"", {}, {L"all"}};
    shape.tracks = {L"fall", L"lie"};
    // Saves a model with tracks 0 and 1 under this name, because a restored ruin finds its model
    // again by the saved name.
    world_.SaveModel(L"crate.xmdl", shape);
    // A saved pair of running and last played track, with -1 for none, and the pair the restored
    // ruin should report.
    struct Case {
        const char* name;
        std::int32_t track;
        std::int32_t lastPlayed;
        std::int32_t playing;
        std::int32_t last;
        // The game clock when it is restored: the load's, not the one the start was taken on.
        float now = 0.0f;
    };
    const Case cases[] = {
        {"a running track", 1, -1, 1, 1},
        {"a running track whose end the loading clock passed", 1, -1, 1, 1, 5000.0f},
        {"the track it stopped on", -1, 0, -1, 0},
        {"a running track the model lacks", 7, -1, -1, -1},
        {"a stopped track the model lacks", -1, 9, -1, -1},
    };
    common::Timer& clock = GameTimer::Instance().GetClock();
    // The clock is shared with other tests, so its time is kept here and put back at the end.
    const float before = clock.GetGameTime();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the ruin is made and restored, so that a start taken from the clock would be
        // 0 or 5000 and never the saved 0.75.
        clock.SetTime(c.now);
        auto ruin = WorldKinds::Make<objects::Ruin>(WorldKinds::kRuin);
        ruin->ModelName = L"crate.xmdl";
        auto record = std::make_unique<objects::RuinSaveState>();
        record->AnimationTrack = c.track;
        record->LastPlayedTrack = c.lastPlayed;
        // Written in every case, though only a track that is still running has to bring it back.
        record->AnimationStart = 0.75f;
        ruin->SetSaveState(std::move(record));
        ruin->RestoreFromSaveState();
        const objects::ObjectModel& model = ruin->GetModel();
        ASSERT_TRUE(model.HasModel());
        // Track 7 does not exist in the model, so nothing plays and no last track is remembered; a
        // last track of 9 is dropped the same way.
        EXPECT_EQ(model.GetAnimationTrack(), c.playing);
        EXPECT_EQ(model.GetLastPlayedTrack(), c.last);
        if (c.playing >= 0) {
            // Exact comparison is fine, since 0.75 has an exact float value and must come through
            // unchanged.
            EXPECT_EQ(model.GetAnimationStart(), 0.75f);
            // Saved again, the ruin keeps its start.
            ruin->FillSaveState();
            // The save state is held by its base type. The cast gives null if the ruin stored
            // another kind, which the next line catches.
            const auto* again = dynamic_cast<const objects::RuinSaveState*>(ruin->GetSaveState());
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->AnimationTrack, c.playing);
            EXPECT_EQ(again->AnimationStart, 0.75f);
        }
    }
    clock.SetTime(before);
}

// Remains ---------------------------------------------------------------------------------

TEST_F(SceneryKinds, RemainsOfEmptyListsDrawTwoNumbersAndTheEffectOne) {
    WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, {L"all"}});
    WorldKinds::Desc(WorldKinds::kStand).RuinDescs.clear();
    auto stand = WorldKinds::Make<objects::Stand>(WorldKinds::kStand);
    // Both generators start from 77. The second is advanced by the three draws the remains should
    // make, so equal states at the end prove the number of draws. One draw more or less would
    // shift every random result that follows in the game.
    math::GetGameRandom().SetState(77);
    math::RandomGenerator expected(77);
    for (int i = 0; i < 3; ++i)
        expected.Next(32767);
    // Taken after the stand is made, so only the remains could raise it.
    const std::size_t created = WorldKinds::Created().size();
    stand->CreateStandingRemains();
    EXPECT_EQ(math::GetGameRandom().GetState(), expected.GetState());
    // The draws happen even though there is nothing to pick from: the random sequence advances and
    // still nothing is created.
    EXPECT_EQ(WorldKinds::Created().size(), created);
}

TEST_F(SceneryKinds, RemainsThatCannotBeMadeAreLoggedAndTheDeathGoesOn) {
    // A desc that does not load makes no ruin and no effect.
    objects::GameObjectDesc& desc = WorldKinds::Desc(WorldKinds::kStand);
    // Neither path has a desc behind it, so the ruin and the effect both fail during the same
    // death.
    desc.RuinDescs = {L"Ruins/missing.dsc"};
    desc.EffectDescs = {L"Effects/missing.dsc"};
    WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, {L"all"}});
    auto stand = WorldKinds::Make<objects::Stand>(WorldKinds::kStand);
    testing_support::LogCapture log;
    stand->Die(Remains::With);
    // Two failures in a row must not stop the stand from being marked as dying.
    EXPECT_TRUE(stand->GameObjectFlags & of::kDying);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Incorrect EffectDesc(Effects/missing.dsc) in Stands/crate.dsc!"),
              std::string::npos);
    // Both messages have to be in the log, which shows that the failure of one did not keep the
    // other from being tried.
    EXPECT_NE(text.find("Incorrect RuinDesc(Ruins/missing.dsc) in Stands/crate.dsc!"),
              std::string::npos);
}

TEST_F(SceneryKinds, TheRuinOfRemainsTakesTheDeadObjectsLookAndShownBit) {
    WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, {L"all"}});
    auto stand = WorldKinds::Make<objects::Stand>(WorldKinds::kStand, {4.0f, 0.0f, 1.0f});
    // Cleared before the remains are made, since the ruin takes over the bit as it stands at that
    // moment.
    stand->RenderFlags &= ~objects::render_flags::kShown;
    // Asks for remains with a zero push.
    stand->CreateRemains(false, math::vec3::ZERO);
    const auto ruins = WorldKinds::CreatedOf<objects::Ruin>();
    ASSERT_EQ(ruins.size(), 1u);
    EXPECT_EQ(ruins[0]->GetModelName(), L"crate.xmdl");
    EXPECT_EQ(ruins[0]->GetPosition(), (math::vec3{4.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(ruins[0]->RenderFlags & objects::render_flags::kShown);
    // The ruin must be drawn exactly where the stand was last drawn, so that the exchange shows no
    // jump.
    EXPECT_EQ(ruins[0]->GetRenderTransform(), stand->GetRenderTransform());
}

} // namespace
