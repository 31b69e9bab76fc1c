// The order methods of the script class "Group" on a flat map with a pond and a closed cell:
// which order each member gets, where to, and what the script is answered.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/ScriptWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/Zone.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/ScriptClasses.h"

#include <gtest/gtest.h>

namespace {

using house_testing::HouseWorld;
namespace of = objects::object_flags;

// Both grid height and expected y: orders whose point is looked up on the map come back at 2 even
// though the scripts pass 0, so y tells a looked-up point from one passed through unchanged.
constexpr float kGoGround = 2.0f;
constexpr std::uint32_t kGoSeed = 12345;
// Written into the rifleman's desc as DistanceToDestination. A lone member closer than this to its
// target is stopped instead of sent.
constexpr float kGoArrival = 3.0f;
// A leaf's edge × 0.3: how far from a leaf's point a unit sent into a zone may stop.
constexpr float kGoZoneSpread = 9.6f;

// Three decimals let points be compared as text without tripping over the last bits of a float:
// {8, 2, 10} becomes "(8.000,2.000,10.000)".
std::string GoPoint(const math::vec3& point) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.3f,%.3f,%.3f)", point.x, point.y, point.z);
    return text;
}

// The newest order queued on the unit as "<class> <id> <origin> [point spread] [#target]", and
// "+n" when n orders before it are still to run: a new order interrupts those queued.
std::string GoOrder(const objects::Unit& unit) {
    // This check also keeps back() and std::prev(end()) below valid, as both need at least one
    // order.
    if (unit.MicroAICommands.empty()) return "none";
    const objects::GameObjectCommand* c = unit.MicroAICommands.back().get();
    // The first cast that matches gives the name, so a class derived from another in this chain
    // has to be tested before its base.
    std::string name = dynamic_cast<const objects::AssaultCommand*>(c)             ? "Assault"
                       : dynamic_cast<const objects::GroupAssaultCommand*>(c)      ? "GroupAssault"
                       : dynamic_cast<const objects::ChangeDislocationCommand*>(c) ? "Move"
                       : dynamic_cast<const objects::GroupMoveCommand*>(c)         ? "GroupMove"
                       : dynamic_cast<const objects::CancelCommand*>(c)            ? "Stop"
                       : dynamic_cast<const objects::BoardCommand*>(c)             ? "Board"
                       : dynamic_cast<const objects::BoardToTrenchCommand*>(c)     ? "Trench"
                                                                                   : "other";
    name += " " + std::to_string(c->GetCmdId()) + " " + std::to_string(c->GetOrderType());
    // The payload casts do not depend on the name chosen above: an order of any kind prints its
    // point and spread, its target object or its trench place if it carries that payload.
    if (const auto* move = dynamic_cast<const objects::MovePayload*>(c)) {
        char spread[32];
        std::snprintf(spread, sizeof spread, " %.3f", move->DistanceToDest);
        name += " " + GoPoint(move->Dislocation) + spread;
    }
    if (const auto* boarding = dynamic_cast<const objects::ObjectPayload*>(c))
        name += " #" + std::to_string(boarding->Object->Id);
    if (const auto* trench = dynamic_cast<const objects::TrenchPayload*>(c))
        name += " #" + std::to_string(trench->Trench->Id) + "@" + std::to_string(trench->Position);
    // The newest order is left out of the count. An expected text without "+n" therefore also
    // checks that whatever was queued earlier has been interrupted, which lets tests send several
    // orders without clearing the queue.
    const auto pending = std::count_if(
        unit.MicroAICommands.begin(), std::prev(unit.MicroAICommands.end()),
        [](const objects::GameObjectCommandPtr& earlier) {
            return earlier->GetState() != objects::GameObjectCommand::State::Interrupted;
        });
    if (pending > 0) name += " +" + std::to_string(pending);
    return name;
}

// Builds the text GoOrder gives for a move order with nothing pending before it. Kinds with
// "Assault" in the name carry command id 12, the others 11, and the origin is 1:
// GoMove("GroupAssault", {8, 2, 10}, 0) is "GroupAssault 12 1 (8.000,2.000,10.000) 0.000".
std::string GoMove(const char* kind, const math::vec3& to, float spread) {
    const bool assault = std::string(kind).find("Assault") != std::string::npos;
    char text[32];
    std::snprintf(text, sizeof text, " %.3f", spread);
    return std::string(kind) + (assault ? " 12 1 " : " 11 1 ") + GoPoint(to) + text;
}

// A stop prints no point, spread or target, so one constant serves for every unit.
const std::string kGoStop = "Stop 7 1";

// The draws of the game generator as the orders make them, replayed.
class GoDraws {
public:
    // Works on its own generator started from the given state, so replaying never advances the
    // game's. Take the state before the script call that draws; afterwards it has moved on.
    explicit GoDraws(std::uint32_t state) : random_(state) {}
    // A point drawn within the radius round the centre, at the ground's height.
    math::vec3 Around(const math::vec3& centre, float radius) {
        // Distance first, then angle: each draw advances the generator, so swapping these two
        // lines would give other points than the orders get.
        const float distance = random_.NextFloat(radius);
        const float angle = random_.NextSignedFloat(math::PI);
        return {centre.x + std::cos(angle) * distance, kGoGround,
                centre.z + std::sin(angle) * distance};
    }
    // Callers ignore the index, since their zones have one leaf. The call still matters because it
    // uses up the draw that comes before the point's.
    int Leaf(int count) { return random_.Next(count); }

private:
    math::RandomGenerator random_;
};

// The group "Alpha" of the Axis on a 128 m map of 8 m cells at height 2. Zones: "Camp", the
// leaf of (32 … 64)² with a pond over its middle (40 … 56)² and a closed cell at (56 … 64,
// 40 … 48); "Lake", the leaf of (0 … 32)² all under water; "Far", a leaf outside the map's tree;
// "Mixed", the Camp's leaf between two outside the tree.
class GroupOrders : public script_testing::ScriptWorld {
protected:
    // Sets up everything the tests share: the group bound as "g" for scripts, a rifleman desc with
    // a known arrival distance and speed, the grid, the four zones and a known generator state.
    GroupOrders() : group_(new scripts::Group) {
        RegisterScriptClasses(state_.GetLua());
        group_->Name = L"Alpha";
        group_->SetPlayer(axis_);
        Bind("g", group_);
        HouseWorld::Desc(HouseWorld::kRifleman).UnitType = 2;
        auto& rifleman = static_cast<objects::UnitDesc&>(HouseWorld::Desc(HouseWorld::kRifleman));
        rifleman.DistanceToDestination = kGoArrival;
        rifleman.TerrainDescriptors[0].MaxSpeed = 0.5f;
        // Sixteen cells of 8 m centred on the origin cover -64 to 64, so a column starts at column
        // * 8 - 64: columns 13 and 14 span 40 to 56, column 15 spans 56 to 64, and 8 to 11 span 0
        // to 32. Rows work the same way for z.
        map_test::BuildGrid(map_.GetGridMap(), 16, 8, kGoGround,
                            [](map::Cell& cell, std::int32_t column, std::int32_t row) {
                                cell.VehiclePassability = 0;
                                cell.HumanPassability = 0;
                                const bool pond =
                                    column >= 13 && column <= 14 && row >= 13 && row <= 14;
                                const bool lake =
                                    column >= 8 && column <= 11 && row >= 8 && row <= 11;
                                if (pond || lake) cell.WaterDepth = 500;
                                if (column == 15 && row == 13) cell.Flags |= 0x2;
                            });
        AddZone(1, L"Camp", {map_.FindObjectLeafIndex(40.0f, 40.0f)});
        AddZone(2, L"Lake", {map_.FindObjectLeafIndex(10.0f, 10.0f)});
        // No such leaf exists in this small map's tree, so the zone is known by name but has no
        // place to go to.
        AddZone(3, L"Far", {10000});
        // One index too large and one negative, so both ways of lying outside the tree are met
        // around a good leaf.
        AddZone(4, L"Mixed", {10000, map_.FindObjectLeafIndex(40.0f, 40.0f), -1});
        // Set last, so that each test starts from the same state whatever the setup above has
        // drawn.
        math::GetGameRandom().SetState(kGoSeed);
    }
    // The body runs before the members and the base fixture are destroyed, so group_ still holds
    // the group and the world still exists during the call.
    ~GroupOrders() override { group_->Release(); }

    // Places an Axis rifleman and puts him in the group. His dislocation is set to where he
    // stands, because a lone member's distance to a target is judged from it.
    boost::intrusive_ptr<objects::Soldier> Member(const math::vec3& at) {
        const auto soldier = Place<objects::Soldier>(HouseWorld::kRifleman, at, axis_);
        soldier->JoinGroup(group_);
        soldier->SetDislocation(at);
        return soldier;
    }

    boost::intrusive_ptr<scripts::Group> group_;
};

TEST_F(GroupOrders, PointOrdersKeepTheFormationOrScatterRoundThePoint) {
    const auto first = Member({0.0f, 0.0f, 0.0f});
    const auto second = Member({4.0f, 0.0f, 0.0f});
    ASSERT_TRUE(first->CanMove());
    // The pair stands at x 0 and 4, so its centre is 2 and the offsets are -2 and +2; a target of
    // x 10 gives 8 and 12. Both stand at z 0, so both get the target's z.
    const math::vec3 at8{8.0f, kGoGround, 10.0f};
    const math::vec3 at12{12.0f, kGoGround, 10.0f};
    const struct {
        const char* call;
        const char* result;
        std::string first;
        std::string second;
    } cases[] = {
        {"g:ChangeDislocation({10, 0, 10})", "true", GoMove("Move", at8, 0),
         GoMove("Move", at12, 0)},
        {"g:ChangeDislocation(10, 0, 10, false)", "true", GoMove("Move", at8, 0),
         GoMove("Move", at12, 0)},
        {"g:Assault({10, 0, 10}, true)", "true", GoMove("GroupAssault", at8, 0),
         GoMove("GroupAssault", at12, 0)},
        {"g:ChangeDislocation({10, 0, 10}, true)", "true", GoMove("GroupMove", at8, 0),
         GoMove("GroupMove", at12, 0)},
        {"g:Assault({10, 0, 10}, 'yes')", "true", GoMove("Assault", at8, 0),
         GoMove("Assault", at12, 0)}, // only a boolean makes a group order
        // Shifted off the map the second has no ground: it is left alone.
        {"g:ChangeDislocation({63, 0, 10})", "true", GoMove("Move", {61, kGoGround, 10}, 0),
         "none"},
        {"g:ChangeDislocation({70, 0, 10})", "false", "none", "none"},
        // Off the map no candidate has ground: nothing is sent.
        {"g:Assault({500, 0, 500}, false, 10)", "false", "none", "none"},
    };
    // Queues are emptied before each case, so "none" means that this very call sent nothing. A
    // target of x 63 shifts the second to 65, past the edge at 64, while x 70 puts both outside
    // and the answer turns to false.
    for (const auto& c : cases) {
        first->MicroAICommands.clear();
        second->MicroAICommands.clear();
        EXPECT_EQ(state_.Eval(c.call), c.result) << c.call;
        EXPECT_EQ(GoOrder(*first), c.first) << c.call;
        EXPECT_EQ(GoOrder(*second), c.second) << c.call;
    }

    // Radius 50: the unit 30 away and the one 26 away stop; the one 108 away goes to a place
    // drawn within 50, and may stop half the radius from it.
    const auto third = Member({-60.0f, 0.0f, -60.0f});
    // Distances are measured from this point: 30 to the first, 26 to the second, and for the third
    // the root of 90² + 60², about 108.
    const math::vec3 p{30.0f, 0.0f, 0.0f};
    // The state is read just before the call. Only the third unit draws a place, so a single
    // Around() has to match it; a draw made for a stopped unit would shift the result.
    GoDraws draws(math::GetGameRandom().GetState());
    const math::vec3 drawn = draws.Around(p, 50.0f);
    EXPECT_EQ(state_.Eval("g:Assault({30, 0, 0}, true, 50)"), "true");
    EXPECT_EQ(GoOrder(*first), kGoStop);
    EXPECT_EQ(GoOrder(*second), kGoStop);
    // A group order although only one unit travels: the kind follows the flag and the size of the
    // group, not the number of members sent. The spread is 50 / 2 = 25.
    EXPECT_EQ(GoOrder(*third), GoMove("GroupAssault", drawn, 25.0f));
    EXPECT_EQ(state_.Eval("g:ChangeDislocation({30, 0, 0}, false, 200)"), "false")
        << "all within: stops only";
    // No "+1" here, so the stop has interrupted the assault queued by the call before.
    EXPECT_EQ(GoOrder(*third), kGoStop);
}

// With one member the formation and radius arguments are ignored, and the target is passed on as
// given: y stays 0 here, where a group's points are lifted to the ground at 2.
TEST_F(GroupOrders, ALoneMemberGetsAPlainOrderOrAStopWhenItIsThereAlready) {
    const auto unit = Member({0.0f, 0.0f, 0.0f});
    const struct {
        math::vec3 dislocation;
        const char* call;
        std::string order;
    } cases[] = {
        {{0, 0, 0}, "g:Assault({10, 0, 10}, true)", GoMove("Assault", {10, 0, 10}, 0)},
        {{0, 0, 0},
         "g:ChangeDislocation({10, 0, 10}, true, 50)",
         GoMove("Move", {10, 0, 10}, 0)}, // neither the flag nor the radius count
        {{9, 0, 9}, "g:ChangeDislocation({10, 0, 10})", kGoStop}, // 1.4 from it: within 3
        {{10, 0, 13},
         "g:ChangeDislocation({10, 0, 10})",
         GoMove("Move", {10, 0, 10}, 0)}, // 3 from it: not within
    };
    for (const auto& c : cases) {
        unit->MicroAICommands.clear();
        // Only the dislocation changes between cases. From {9, 0, 9} the distance is the root of
        // 2, about 1.4, which is under 3 and gives a stop; {10, 0, 13} is exactly 3 away and still
        // gets a move, so the comparison is strict.
        unit->SetDislocation(c.dislocation);
        // A lone member's stop is answered with true, unlike a group order with a radius, where
        // stops alone give false.
        EXPECT_EQ(state_.Eval(c.call), "true") << c.call;
        EXPECT_EQ(GoOrder(*unit), c.order) << c.call;
    }
}

TEST_F(GroupOrders, MembersThatCannotTakeOrdersAreLeftOut) {
    EXPECT_EQ(state_.Eval("g:ChangeDislocation({10, 0, 10})"), "nil") << "no members";
    EXPECT_EQ(state_.Eval("g:MoveToZone('Camp')"), "nil") << "no members";
    const auto walker = Member({0.0f, 0.0f, 0.0f});
    const auto rider = Member({4.0f, 0.0f, 0.0f});
    const auto tractor = Place<objects::Vehicle>(HouseWorld::kLuTractor, {4.0f, 0.0f, 4.0f}, axis_);
    tractor->InsertPassenger(rider);
    // The rider has to be on both sides of the link: listed among the tractor's passengers and
    // told which container he is in. He remains a member of the group.
    rider->EnterContainer(tractor->GetCurrentMatrix(), tractor);
    Bind("rider", rider);

    // Two members count as a group even though one cannot take the order, which is why the
    // walker's point has ground height 2. Were the rider part of the centre, it would lie at x 2
    // and the walker would be sent to 8 instead of 10.
    EXPECT_EQ(state_.Eval("g:ChangeDislocation({10, 0, 10})"), "true");
    EXPECT_EQ(GoOrder(*walker), GoMove("Move", {10, kGoGround, 10}, 0))
        << "the centre is the walker's own place";
    EXPECT_EQ(GoOrder(*rider), "none");
    EXPECT_EQ(state_.Eval("g:MoveUnitToZone(rider, 'Camp')"), "false");
    EXPECT_EQ(GoOrder(*rider), "none");

    walker->MicroAICommands.clear();
    // Leaves the rider as the only member, so the calls below take the lone-member path with a
    // unit that cannot be ordered. The two methods answer this differently: nil for a point, false
    // for a zone.
    group_->RemoveUnit(*walker);
    EXPECT_EQ(state_.Eval("g:ChangeDislocation({10, 0, 10})"), "nil")
        << "a lone member inside a carrier";
    EXPECT_EQ(state_.Eval("g:MoveToZone('Camp')"), "false");
}

TEST_F(GroupOrders, ZoneOrdersSpreadOverTheLeavesOrStopWhoIsInside) {
    // Both start well outside the Camp, as members already inside the zone would be stopped rather
    // than sent.
    const auto first = Member({0.0f, 0.0f, -40.0f});
    const auto second = Member({4.0f, 0.0f, -40.0f});
    const math::vec3 camp{48.0f, kGoGround, 48.0f};
    const float spread = kGoZoneSpread;

    // Both go to the Camp's only leaf; the leaf draws leave the generator as it was.
    EXPECT_EQ(state_.Eval("g:MoveToZone('Camp')"), "true");
    EXPECT_EQ(GoOrder(*first), GoMove("Assault", camp, spread));
    EXPECT_EQ(GoOrder(*second), GoMove("Assault", camp, spread));
    EXPECT_EQ(state_.Eval("g:MoveToZone(1, false)"), "true");
    EXPECT_EQ(GoOrder(*first), GoMove("Move", camp, spread));

    // In formation: the pair keeps its shape round the zone's centre, as a group order.
    EXPECT_EQ(state_.Eval("g:MoveToZone('Camp', false, true)"), "true");
    // The pair's centre is x 2, so the offsets of -2 and +2 round the zone's centre at 48 give 46
    // and 50. The spread is 0 here, not the 9.6 of the orders sent to a leaf.
    EXPECT_EQ(GoOrder(*first), GoMove("GroupMove", {46, kGoGround, 48}, 0));
    EXPECT_EQ(GoOrder(*second), GoMove("GroupMove", {50, kGoGround, 48}, 0));
    EXPECT_EQ(state_.Eval("g:MoveToZone('Mixed', false, true)"), "true");
    EXPECT_EQ(GoOrder(*first), GoMove("GroupMove", {46, kGoGround, 48}, 0))
        << "leaves off the map take no part in the zone's centre";
    EXPECT_EQ(state_.Eval("g:MoveToZone('Far', true, true)"), "false")
        << "no leaf of the zone on the map: no centre to go to";
    EXPECT_EQ(state_.Eval("g:MoveToZone('Far')"), "false") << "five failed draws each";

    // Inside, every one is stopped; in formation that gives nothing.
    first->CurrentStateRef().Transformation.SetPosition({40.0f, 0.0f, 40.0f});
    second->CurrentStateRef().Transformation.SetPosition({60.0f, 0.0f, 60.0f});
    // The answer is nil, yet the stops are queued all the same, so a script cannot read nil as
    // "nothing happened".
    EXPECT_EQ(state_.Eval("g:MoveToZone('Camp', false, true)"), "nil");
    EXPECT_EQ(GoOrder(*first), kGoStop);
    EXPECT_EQ(GoOrder(*second), kGoStop);
    EXPECT_EQ(state_.Eval("g:MoveToZone('Camp')"), "false") << "stops are no orders";
}

TEST_F(GroupOrders, ALoneMemberOrAUnitGoesNearALeafWhereItCanStand) {
    const auto unit = Member({0.0f, 0.0f, -40.0f});
    // An enemy soldier who never joins the group; MoveUnitToZone takes him all the same.
    const auto stranger = Place<objects::Soldier>(HouseWorld::kRifleman, {-40, 0, 0}, reds_);
    Bind("u", unit);
    Bind("stranger", stranger);
    const math::vec3 camp{48.0f, 0.0f, 48.0f};

    // Shows that IsPointPassable() accepts dry ground for this unit, so a refusal in the replay
    // below comes from the terrain drawn and not from the soldier.
    ASSERT_TRUE(unit->IsPointPassable({36.0f, 0.0f, 60.0f})) << "dry open ground";
    // A lone member: the first draw with ground, the pond as good as any.
    GoDraws draws(math::GetGameRandom().GetState());
    // The leaf is drawn even when the zone has just one, so the replay has to make that draw
    // before the point's.
    draws.Leaf(1);
    const math::vec3 first = draws.Around(camp, kGoZoneSpread);
    EXPECT_EQ(state_.Eval("g:MoveToZone('Camp')"), "true");
    // The place is not tested for standing here, but the order allows a stop anywhere within 9.6
    // of it.
    EXPECT_EQ(GoOrder(*unit), GoMove("Assault", first, kGoZoneSpread));

    // A unit by name: drawn places in the pond or the closed cell are skipped (the generator's
    // states are chosen so that the first draws fall there); a unit of another group goes as
    // well.
    const struct {
        boost::intrusive_ptr<objects::Soldier> subject;
        std::uint32_t state;
    } subjects[] = {{unit, 952}, {stranger, 485}};
    for (const auto& [subject, state] : subjects) {
        SCOPED_TRACE(subject == unit ? "member" : "stranger");
        // The game's generator and the replay start from the same number, so both go through the
        // same candidates.
        math::GetGameRandom().SetState(state);
        GoDraws replay(state);
        math::vec3 expected;
        int skipped = 0;
        // Mirrors the method's search: up to five attempts, each drawing a leaf and then a point,
        // and the first passable point wins. The pond reaches 8 m from the leaf's centre along
        // each axis and the draws reach 9.6, so only the outermost points can be dry.
        for (int attempt = 0; attempt < 5; ++attempt) {
            replay.Leaf(1);
            const math::vec3 candidate = replay.Around(camp, kGoZoneSpread);
            if (subject->IsPointPassable(candidate)) {
                expected = candidate;
                break;
            }
            ++skipped;
        }
        // Guards the chosen states: if the draws or the terrain change, this fails instead of
        // letting the case pass without any skipping. The upper bound makes sure that expected was
        // really set.
        ASSERT_GE(skipped, 2) << "the draws must meet the pond and the closed cell";
        ASSERT_LT(skipped, 5);
        const std::string name = subject == unit ? "u" : "stranger";
        EXPECT_EQ(state_.Eval("g:MoveUnitToZone(" + name + ", 'Camp')"), "true");
        // The spread is 0, since the place itself was found passable and the unit is sent exactly
        // there.
        EXPECT_EQ(GoOrder(*subject), GoMove("Move", expected, 0));
    }

    // The lake has no dry place: five failures end in a stop.
    EXPECT_EQ(state_.Eval("g:MoveUnitToZone(u, 'Lake')"), "false");
    EXPECT_EQ(GoOrder(*unit), kGoStop);
    EXPECT_EQ(state_.Eval("g:MoveToZone('Far')"), "false") << "the leaf lies outside the map";
    EXPECT_EQ(GoOrder(*unit), kGoStop);
}

TEST_F(GroupOrders, BoardingATrenchPlaceOrACarrier) {
    const auto soldier = Member({0.0f, 0.0f, 0.0f});
    const auto tank = Place<objects::Tank>(HouseWorld::kLuTank, {10.0f, 0.0f, 0.0f}, axis_);
    const auto tractor = Place<objects::Vehicle>(HouseWorld::kLuTractor, {0.0f, 0.0f, 8.0f}, axis_);
    world_.WriteDesc(L"Trenches/line.dsc", new objects::TrenchDesc);
    const auto trench = HouseWorld::Make<objects::Trench>(L"Trenches/line.dsc", {-8, 0, 0});
    trench->SetPlayer(axis_);
    objects::TrenchPosition place;
    place.Position = {-6.0f, 0.0f, 0.0f};
    // From the soldier at the origin, places 0 and 2 are 6 away and place 1 is 10 away once moved
    // below. With place 0 taken, the nearest free one is place 2, neither the first free in the
    // list nor the nearest of all.
    trench->Positions = {place, place, place};
    trench->Positions[0].ObjectId = 77; // taken, and nearest
    trench->Positions[1].Position = {-10.0f, 0.0f, 0.0f};
    map_.RegisterObject(trench);
    made_.push_back(trench);
    Bind("s", soldier);
    Bind("tank", tank);
    Bind("tractor", tractor);
    Bind("trench", trench);

    EXPECT_EQ(state_.Eval("g:Board(trench, s)"), "true");
    // The number after "@" is the index into Positions, here 2.
    EXPECT_EQ(GoOrder(*soldier), "Trench 36 1 #" + std::to_string(trench->Id) + "@2");
    EXPECT_EQ(state_.Eval("g:Board(tractor, s)"), "true");
    EXPECT_EQ(GoOrder(*soldier), "Board 21 1 #" + std::to_string(tractor->Id));
    // With place 0 taken from the start, these two fill the trench. A full trench is answered with
    // nil, while a dying carrier or a dead soldier below gives false.
    trench->Positions[1].ObjectId = 78;
    trench->Positions[2].ObjectId = 79;
    EXPECT_EQ(state_.Eval("g:Board(trench, s)"), "nil") << "no free place";
    tank->SetFlags(of::kDying);
    EXPECT_EQ(state_.Eval("g:Board(tank, s)"), "false");
    soldier->SetFlags(of::kDead);
    EXPECT_EQ(state_.Eval("g:Board(tractor, s)"), "false");
}

TEST_F(GroupOrders, WrongArgumentsStopTheScriptAtItsLine) {
    Member({0.0f, 0.0f, 0.0f});
    const auto unit = Member({4.0f, 0.0f, 0.0f});
    const auto tank = Place<objects::Tank>(HouseWorld::kLuTank, {10.0f, 0.0f, 0.0f}, axis_);
    world_.WriteDesc(L"Trenches/line.dsc", new objects::TrenchDesc);
    const auto trench = HouseWorld::Make<objects::Trench>(L"Trenches/line.dsc", {-8, 0, 0});
    made_.push_back(trench);
    const auto fallen = Place<objects::Soldier>(HouseWorld::kRifleman, {6, 0, 6}, axis_);
    fallen->SetFlags(of::kDead);
    const auto barn = Place<objects::House>(HouseWorld::kBarn, {-30, 0, -30}, axis_);
    // The same soldier is bound under two names, so the last check in this test covers the calls
    // that use either.
    Bind("p", unit); // a point would do; a unit is none
    Bind("u", unit);
    Bind("tank", tank);
    Bind("trench", trench);
    Bind("fallen", fallen);
    Bind("barn", barn);
    // Each row fills either error or value. The radius has to be a finite number above zero: 0,
    // -1, 0/0 (not a number) and 1/0 (infinity) are all refused.
    const struct {
        const char* statement;
        const char* error; // nullptr: no error, the value printed instead
        const char* value;
    } cases[] = {
        {"g:ChangeDislocation()", "Incorrect argument", nullptr},
        {"g:ChangeDislocation(p)", "Incorrect argument", nullptr},
        {"g:Assault({1, 2})", "Incorrect argument", nullptr},
        {"g:ChangeDislocation({10, 0, 10}, false, 0)", "Incorrect argument", nullptr},
        {"g:ChangeDislocation({10, 0, 10}, false, -1)", "Incorrect argument", nullptr},
        {"g:ChangeDislocation({10, 0, 10}, false, 0/0)", "Incorrect argument", nullptr},
        {"g:ChangeDislocation({10, 0, 10}, false, 1/0)", "Incorrect argument", nullptr},
        {"g:ChangeDislocation({10, 0, 10}, false, 'far')", "Incorrect argument", nullptr},
        {"g:MoveToZone()", "Incorrect argument", nullptr},
        {"g:MoveToZone('nowhere')", "Incorrect argument", nullptr},
        {"g:MoveToZone(99)", "Incorrect argument", nullptr},
        {"g:MoveUnitToZone(u)", "Incorrect argument", nullptr},
        {"g:MoveUnitToZone(u, 'nowhere')", "Incorrect argument", nullptr},
        {"g:MoveUnitToZone(5, 'Camp')", "incorrect object", nullptr},
        {"g:Board(tank)", "Incorrect argument", nullptr},
        {"g:Board(trench, tank)", "Incorrect argument", nullptr},
        {"g:Board(u, barn)", "Incorrect argument", nullptr},
        {"g.Assault(5, {0, 0, 0})", "incorrect object", nullptr},
        {"g:MoveUnitToZone(barn, 'Camp')", nullptr, "nil"},
        {"g:MoveUnitToZone(fallen, 'nowhere')", nullptr, "nil"},
        {"g:Board(trench, fallen)", nullptr, "false"},
    };
    // The rows with a value show what is no error: a house or a dead unit is answered quietly. The
    // dead one gets nil even with an unknown zone name, so the unit is looked at before the zone.
    for (const auto& c : cases) {
        if (c.error == nullptr) {
            EXPECT_EQ(state_.Eval(c.statement), c.value) << c.statement;
            continue;
        }
        EXPECT_EQ(state_.Run(std::string("local x = 1\n") + c.statement + "\n"),
                  std::string("[string \"t\"]:2: ") + c.error)
            << c.statement;
    }
    // Checked once after all the rows: no call, whether refused or answered quietly, may leave an
    // order on this member.
    EXPECT_EQ(GoOrder(*unit), "none");
}

} // namespace
