// The script class "Group": properties, members, counters, the owner's lists around a point,
// the containers the members could enter, zones, and the errors a script gets.
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/ScriptWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/Map/Zone.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/ScriptClasses.h"

#include <gtest/gtest.h>

namespace {

using house_testing::HouseWorld;
namespace of = objects::object_flags;

// The group "Alpha" of the Axis, without members; riflemen of unit type 2, tanks of type 4.
class GroupScript : public script_testing::ScriptWorld {
protected:
    // The unit types set here are the slots the counters use: riflemen are counted in slot 2 and
    // tanks in slot 4, which is where the tests below look for them.
    GroupScript() : group_(new scripts::Group) {
        RegisterScriptClasses(state_.GetLua());
        group_->Name = L"Alpha";
        group_->SetPlayer(axis_);
        HouseWorld::Desc(HouseWorld::kRifleman).UnitType = 2;
        HouseWorld::Desc(HouseWorld::kLuTank).UnitType = 4;
        Bind("g", group_);
        Bind("axis", axis_);
    }
    ~GroupScript() override { group_->Release(); }

    // Places a rifleman of the Axis and makes him a member. Tests that need an outsider call Place
    // directly and leave out JoinGroup.
    boost::intrusive_ptr<objects::Soldier> Member(const math::vec3& at) {
        const auto soldier = Place<objects::Soldier>(HouseWorld::kRifleman, at, axis_);
        soldier->JoinGroup(group_);
        return soldier;
    }

    // A unit in play (the map finds units by the sphere they take there) whose crew left it
    // but the number kept, still its owner's.
    template <class Kind>
    boost::intrusive_ptr<Kind> Unmanned(const std::wstring& desc, const math::vec3& at,
                                        const boost::intrusive_ptr<objects::Player>& owner,
                                        std::size_t keep = 0) {
        // Crew are taken from the back until keep remain: 0 empties the unit, while 2 leaves a
        // tank's two riflemen in place and so no free seat. Each soldier goes into made_ before
        // pop_back drops the crew's own reference to him.
        const auto unit = Place<Kind>(desc, at, owner);
        while (unit->Crew.Members.size() > keep) {
            made_.push_back(unit->Crew.Members.back());
            unit->Crew.Members.pop_back();
        }
        unit->Activate();
        return unit;
    }

    // The ids of the objects of a list the expression gives, in order.
    std::string IdsOf(const std::string& list) {
        // Every id is followed by a comma, so ids 7 and 9 give "7,9," and an empty list gives an
        // empty string. ipairs stops at the first nil, so a list with a gap would come out short.
        return state_.Eval("(function(t) local s = '' for _, o in ipairs(t) do "
                           "s = s .. o.Id .. ',' end return s end)(" +
                           list + ")");
    }

    boost::intrusive_ptr<scripts::Group> group_;
};

// Builds the expected text in the same format as IdsOf, trailing comma included, so that order and
// length are compared along with the ids.
std::string GsIds(std::initializer_list<objects::GameObjectPtr> objects) {
    std::string ids;
    for (const objects::GameObjectPtr& object : objects)
        ids += std::to_string(object->Id) + ",";
    return ids;
}

TEST_F(GroupScript, PropertiesShowTheGroupAndItsStoredCounters) {
    const auto first = Member({0.0f, 0.0f, 0.0f});
    const auto second = Member({1.0f, 0.0f, 0.0f});
    // The dead member tells the two views apart: UnitList leaves him out and has 1 entry, while
    // UnitListCount still says 2.
    second->SetFlags(of::kDead);
    const struct {
        const char* expression;
        std::string value;
    } cases[] = {
        {"g.Name", "Alpha"},
        {"g.Player.Name", "Axis"},
        {"#g.UnitList", "1"}, // the living members
        {"g.UnitList[1].Id", std::to_string(first->Id)},
        {"g.UnitListCount", "2"},
        {"next(g.UnitCounters)", "nil"}, // none stored yet
        {"g.CrewCounter .. g.CargoCounter", "00"},
        {"g.MicroAIBehaviour", "2"},
        {"g.MAIB_Invalid .. g.MAIB_Agressive .. g.MAIB_Normal .. g.MAIB_Cautious", "0123"},
        {"g:GetUnitCounter(2)", "nil"},
        {"g.Unknown", "nil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state_.Eval(c.expression), c.value) << c.expression;

    // The snapshot exists only after UpdateUnitCounters; before it GetUnitCounter gives nil. Tag
    // is no property of the group, yet a script may store a value under it and read it back.
    EXPECT_EQ(state_.Run("g:UpdateUnitCounters()\n"
                         "g.MicroAIBehaviour = 3\n"
                         "g.Tag = 'kept'\n"),
              "");
    // Slot 0 holds 0, slot 2 holds 2 and slot 31 does not exist, which joined together reads
    // "02nil". The 2 shows that the dead rifleman is counted as well.
    EXPECT_EQ(state_.Eval("g.UnitCounters[0] .. g.UnitCounters[2] .. tostring(g.UnitCounters[31])"),
              "02nil")
        << "the keys 0 to 30";
    EXPECT_EQ(state_.Eval("g:GetUnitCounter(2)"), "2");
    // Setting the behaviour on the group passes it on to its members.
    EXPECT_EQ(first->MicroAIBehaviour, 3);
    EXPECT_EQ(group_->MicroAIBehaviour, 3);
    EXPECT_EQ(state_.Eval("g.Tag"), "kept");
}

TEST_F(GroupScript, WrongArgumentsStopTheScriptAtItsLine) {
    const auto barn = Place<objects::House>(HouseWorld::kBarn, {}, axis_);
    Bind("barn", barn);
    // The cases cover writes to read-only names, values just out of range such as 4 for a
    // behaviour of 0 to 3 or 31 for a slot of 0 to 30, and number strings, which are not
    // converted. Calls with a dot instead of a colon put the first argument in the place of the
    // object itself, so a wrong one there gives "incorrect object".
    const struct {
        const char* statement;
        const char* error;
    } cases[] = {
        {"g.Name = 'Beta'", "write protected value(Name)"},
        {"g.UnitCounters = {}", "write protected value(UnitCounters)"},
        {"g.GetCount = 1", "write protected field(GetCount)"},
        {"g.MicroAIBehaviour = 4", "Incorrect argument for (MicroAIBehaviour)"},
        {"g.MicroAIBehaviour = '1'", "Incorrect argument for (MicroAIBehaviour)"},
        {"g:GetUnitCounter(31)", "Incorrect argument"},
        {"g:GetUnitCounter('1')", "Incorrect argument"},
        {"g:AddUnit(barn)", "Incorrect argument"},
        {"g:AddUnit(5)", "incorrect object"},
        {"g:AssignToPlayer()", "Incorrect argument"},
        {"g:AssignToPlayer({})", "Incorrect argument"},
        {"g:GetEnemyList({0, 0, 0})", "Incorrect argument"},
        {"g:GetEnemyList(0, 0, 0, 5)", "Incorrect argument"},
        {"g:GetAllyList({0, 0, 0}, 'far')", "Incorrect argument"},
        {"g:GetHowitzerTargets({0, 0, 0}, 5)", "Incorrect argument"},
        {"g:GetContainerList({0, 0}, 5)", "Incorrect argument"},
        {"g:GetUnitCountNearPosition({0, 0, 0})", "Incorrect argument"},
        {"g:IsUnitsInZone('West')", "Incorrect argument"},
        {"g.GetCount(5)", "incorrect object"},
        {"g.GetCount({})", "incorrect object"},
        {"g.GetCount(axis)", "incorrect object"},
        {"g.GetCount(barn)", "incorrect object"},
        {"axis.GetLost(g, 1)", "incorrect object"},
        {"barn.Die(g)", "incorrect object"},
    };
    for (const auto& c : cases) {
        // The statement is put on the second line of the script, so the ":2:" in the expected text
        // proves that the error names the line of the failing statement and not merely the chunk.
        EXPECT_EQ(state_.Run(std::string("local x = 1\n") + c.statement + "\n"),
                  std::string("[string \"t\"]:2: ") + c.error)
            << c.statement;
    }
    // A read-only key is refused before the group is looked at.
    const std::string direct = state_.Run("getmetatable(g).Static.__SetValue(5, 'Name', 1)");
    EXPECT_NE(direct.find("write protected value(Name)"), std::string::npos) << direct;
    // None of the refused writes may have left a trace: the name and the default behaviour are
    // unchanged.
    EXPECT_EQ(group_->Name, L"Alpha");
    EXPECT_EQ(group_->MicroAIBehaviour, 2);
}

// Four riflemen and a manned tank stored; two riflemen leave: 2 of 4 is 50 per cent.
TEST_F(GroupScript, CountersAndPercentagesAgainstTheStoredSnapshot) {
    std::vector<boost::intrusive_ptr<objects::Soldier>> riflemen;
    for (int i = 0; i < 4; ++i)
        riflemen.push_back(Member({static_cast<float>(i), 0.0f, 0.0f}));
    // The tank joins as one member but brings a crew of two. GetUnitCount sees 4 + 1 = 5 members,
    // while GetCount adds the crew and gives 7.
    const auto tank = Place<objects::Tank>(HouseWorld::kLuTank, {10.0f, 0.0f, 0.0f}, axis_);
    tank->JoinGroup(group_);
    Bind("a", riflemen[0]);
    Bind("b", riflemen[1]);

    // Without a snapshot to compare with, the share is 100. A slot stored as 0, like slot 0
    // further down, gives 100 too, so there is no division by zero.
    EXPECT_EQ(state_.Eval("g:GetPercentUnitCounters()[2]"), "100") << "nothing stored";
    EXPECT_EQ(state_.Eval("g:UpdateUnitCounters()"), "true");
    EXPECT_EQ(state_.Eval("g:GetCount() .. ',' .. g:GetUnitCount()"), "7,5")
        << "the tank's two riflemen are its crew";
    EXPECT_EQ(state_.Eval("g.CrewCounter .. ',' .. g:GetUnitCounter(2) .. ',' .. "
                          "g:GetUnitCounter(4)"),
              "2,4,1");
    // The results go into globals because the Eval calls below are separate chunks and could not
    // see locals. Slot 2 now holds 2 against the stored 4, so its share is 2 * 100 / 4 = 50.
    EXPECT_EQ(state_.Run("g:RemoveUnit(a)\ng:RemoveUnit(b)\n"
                         "now = g:GetCurrentUnitCounters()\n"
                         "share = g:GetPercentUnitCounters()\n"),
              "");
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"now[2] .. ',' .. now[4] .. ',' .. now.crew .. ',' .. now.cargo", "2,1,2,0"},
        {"share[2]", "50"},
        {"share[4]", "100"},
        {"share[0]", "100"}, // stored 0
        {"share.crew .. ',' .. share.cargo", "100,100"},
        {"g:GetUnitCounter(2)", "4"}, // the stored snapshot stays
        {"#g.UnitList", "5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state_.Eval(c.expression), c.value) << c.expression;

    // A member whose desc has a unit type off the table fails the count, not the script.
    HouseWorld::Desc(HouseWorld::kLuTank).UnitType = 31;
    // 31 is one past the last slot. The call gives nil and raises an alert, but the script runs on
    // and sets after.
    EXPECT_EQ(state_.Run("bad = g:GetCurrentUnitCounters()\nafter = true"), "");
    EXPECT_EQ(state_.Eval("tostring(bad) .. tostring(after)"), "niltrue");
    // An assertion, because the next check reads the first alert and must not do so on an empty
    // list.
    ASSERT_EQ(state_.Alerts().size(), 1u);
    EXPECT_NE(state_.Alerts()[0].find("Incorrect UnitType(31) in Units/panzer.dsc"),
              std::string::npos)
        << state_.Alerts()[0];
}

TEST_F(GroupScript, MembersJoinLeaveAndChangeHands) {
    const auto walker = Member({0.0f, 0.0f, 0.0f});
    const auto stranger = Place<objects::Soldier>(HouseWorld::kRifleman, {2.0f, 0.0f, 0.0f}, axis_);
    boost::intrusive_ptr<scripts::Group> other(new scripts::Group);
    other->Name = L"Beta";
    other->SetPlayer(axis_);
    const auto loner = Place<objects::Soldier>(HouseWorld::kRifleman, {4.0f, 0.0f, 0.0f}, axis_);
    // The loner belongs to Beta, so that RemoveUnit called on Alpha can show that it does not ask
    // which group a unit is in.
    loner->JoinGroup(other);
    const auto fallen = Place<objects::Soldier>(HouseWorld::kRifleman, {6.0f, 0.0f, 0.0f}, axis_);
    fallen->SetFlags(of::kDying);
    Bind("stranger", stranger);
    Bind("loner", loner);
    Bind("fallen", fallen);

    EXPECT_EQ(state_.Eval("g:AddUnit(stranger)"), "true");
    EXPECT_EQ(state_.Eval("g:AddUnit(fallen)"), "false");
    EXPECT_EQ(state_.Eval("g:AddUnit()"), "true");
    EXPECT_EQ(state_.Eval("g:RemoveUnit(loner)"), "true") << "out of whatever group it is in";
    // The walker and the stranger. The dying soldier was refused, and AddUnit without an argument
    // answered true but added nobody.
    EXPECT_EQ(group_->GetUnits().size(), 2u);
    EXPECT_TRUE(other->GetUnits().empty());
    EXPECT_EQ(loner->GetGroupRef(), nullptr);

    EXPECT_EQ(state_.Run("g:SetAIParameters(true, nil, false)"), "");
    // Each parameter owns two bits: true stores 2, false stores 1 and nil leaves them alone. Here
    // the first gives 2, the second stays 0 and the third gives 1 << 4, together 0x12.
    EXPECT_EQ(group_->AIFlags, 0x2u | (0x1u << 4));
    EXPECT_EQ(state_.Run("g:SetAIParameters(false, true)"), "");
    // The third argument is missing this time, so its bits keep the value of the call before: 1 +
    // 8 + 16 = 0x19.
    EXPECT_EQ(group_->AIFlags, 0x1u | (0x2u << 2) | (0x1u << 4));

    // Starts from a value other than 2, so the check below can see that the change of owner sets
    // the member's behaviour to 2.
    walker->SetMovingBehaviour(1);
    EXPECT_EQ(state_.Run("g:AssignToPlayer('Reds')"), "");
    EXPECT_EQ(group_->GetPlayer(), reds_);
    EXPECT_EQ(walker->GetPlayer(), reds_);
    EXPECT_EQ(walker->MovingBehaviour, 2);
    EXPECT_EQ(state_.Run("g:AssignToPlayer(99)"), "");
    EXPECT_EQ(group_->GetPlayer()->Id, 0) << "no such player: the null player";
    other->Release();
}

TEST_F(GroupScript, MembersNearAPointAndInAZone) {
    // With no members the answer is nil, not 0, whereas the count in a zone, checked further down,
    // is 0 for the same empty group.
    EXPECT_EQ(state_.Eval("g:GetUnitCountNearPosition({0, 0, 0}, 5)"), "nil") << "no members";
    const std::int32_t leaf = map_.FindObjectLeafIndex(-48.0f, -48.0f);
    map::Zone zone(4);
    zone.Name = L"Camp";
    // The leaf is listed twice on purpose: the two members standing in it must still be counted as
    // 2, not 4. The index 10000 does not keep Insert from accepting the zone.
    zone.Leaves = {leaf, leaf, 10000};
    ASSERT_TRUE(map_.GetZones().Insert(zone, map::GameMap::GetObjectLeafCount()));
    // The inner parentheses cut the call to exactly one value, so tostring gets a nil even if the
    // function returns nothing at all.
    EXPECT_EQ(state_.Eval("tostring((g:IsUnitsInZone('Camp'))) .. g:GetUnitCountInZone('Camp')"),
              "nil0");

    Member({-48.0f, 0.0f, -48.0f});
    Member({-46.0f, 0.0f, -48.0f});
    Member({3.0f, 0.0f, 4.0f}); // 5 away: out
    // At distance 1 the tank is the single unit within 5. The rifleman at (3, 4) is exactly 5 away
    // and comes in only at 5.01, as the radius itself is excluded.
    const auto tank = Place<objects::Tank>(HouseWorld::kLuTank, {0.0f, 0.0f, 1.0f}, axis_);
    tank->JoinGroup(group_); // the tank in, its crew not
    // These stand in the zone without being members, so the member count stays 2. Of them only the
    // soldier of the Reds counts as an enemy.
    Place<objects::Soldier>(HouseWorld::kRifleman, {-47.0f, 0.0f, -48.0f}, reds_);
    Place<objects::Soldier>(HouseWorld::kRifleman, {-47.0f, 0.0f, -47.0f}, axis_);
    // A side without an alliance is nobody's enemy.
    Place<objects::Soldier>(HouseWorld::kRifleman, {-47.0f, 0.0f, -46.0f},
                            HouseWorld::AddPlayer(3, 0));

    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"g:GetUnitCountNearPosition({0, 0, 0}, 5)", "1"},
        {"g:GetUnitCountNearPosition({0, 0, 0}, 5.01)", "2"},
        {"g:IsUnitsInZone('Camp')", "true"},
        {"g:IsUnitsInZone(4)", "true"},
        {"g:GetUnitCountInZone('Camp')", "2"},
        {"g:GetEnemyCountInZone('Camp')", "1"},
        {"table.concat(g:GetCenterPosition(), ' ')", "0 0 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state_.Eval(c.expression), c.value) << c.expression;
}

// Enemies near the point, those close to an ally that is itself near the point dropped, the
// costliest first and equals in the list's order.
TEST_F(GroupScript, HowitzerTargetsSpareTheAlliesAndPutTheCostliestFirst) {
    // The order of the calls is the order of VisibleEnemies, which decides between targets of
    // equal cost.
    const auto enemy = [this](float x, std::int32_t cost) {
        const auto soldier = Place<objects::Soldier>(HouseWorld::kRifleman, {x, 0.0f, 0.0f}, reds_);
        soldier->TargetCost = cost;
        axis_->VisibleEnemies.push_back(soldier);
        return soldier;
    };
    const auto ally = [this](float x) {
        const auto soldier = Place<objects::Soldier>(HouseWorld::kRifleman, {x, 0.0f, 0.0f}, axis_);
        axis_->Allies.push_back(soldier);
        return soldier;
    };
    const auto cheap = enemy(10.0f, 5);
    const auto dear = enemy(20.0f, 9);
    const auto cheapToo = enemy(30.0f, 5);
    const auto covered = enemy(40.0f, 9);
    const auto coveredFromAfar = enemy(48.0f, 7);
    const auto far = enemy(60.0f, 20);
    // His cost of 30 would put him first and he stands within the radius, so a list that failed to
    // skip the dying would show it at once.
    const auto dying = enemy(15.0f, 30);
    dying->SetFlags(of::kDying);
    const auto near = ally(41.0f);
    ally(52.0f); // within 5 of the enemy at 48, but outside the radius itself

    // This list keeps the order of VisibleEnemies and does not sort by cost; the enemy at 60 is
    // beyond the radius.
    EXPECT_EQ(IdsOf("g:GetEnemyList({0, 0, 0}, 50)"),
              GsIds({cheap, dear, cheapToo, covered, coveredFromAfar}));
    EXPECT_EQ(IdsOf("g:GetAllyList({0, 0, 0}, 50)"), GsIds({near}));
    // The ally at 41 is 1 away from the enemy at 40, who is dropped, and 7 away from the one at
    // 48, who stays. The ally at 52 would cover him but does not count. The costs left are 9, 7, 5
    // and 5.
    EXPECT_EQ(IdsOf("g:GetHowitzerTargets({0, 0, 0}, 50, 5)"),
              GsIds({dear, coveredFromAfar, cheap, cheapToo}));
    // With a safety radius of 0 nobody is spared, and the two enemies of cost 9 follow in list
    // order, 20 before 40.
    EXPECT_EQ(IdsOf("g:GetHowitzerTargets({0, 0, 0}, 50, 0)"),
              GsIds({dear, covered, coveredFromAfar, cheap, cheapToo}));
    EXPECT_EQ(IdsOf("g:GetHowitzerTargets({0, 0, 0}, 50, 1)"),
              GsIds({dear, coveredFromAfar, cheap, cheapToo}))
        << "a distance of exactly the safety radius is close enough";
    (void)far;
}

// Guns, vehicles, houses and trenches near the point that the group's owner could man: its
// own, with a seat free; trenches with somebody in them.
TEST_F(GroupScript, ContainerListsOfferWhatTheGroupCouldMan) {
    // One soldier stays at the gun, which still leaves a seat free. That makes it partly manned,
    // which matters for the side without an alliance at the end.
    const auto gun = Unmanned<objects::Cannon>(HouseWorld::kLuCannon, {2.0f, 0.0f, 0.0f}, axis_, 1);
    const auto tank = Unmanned<objects::Tank>(HouseWorld::kLuTank, {4.0f, 0.0f, 0.0f}, axis_);
    Unmanned<objects::Tank>(HouseWorld::kLuTank, {6.0f, 0.0f, 0.0f}, axis_, 2);    // full
    Unmanned<objects::Tank>(HouseWorld::kLuTank, {8.0f, 0.0f, 0.0f}, reds_);       // another's
    Unmanned<objects::Vehicle>(HouseWorld::kLuTractor, {1.0f, 0.0f, 2.0f}, axis_); // no seats
    Unmanned<objects::Tank>(HouseWorld::kLuTank, {80.0f, 0.0f, 0.0f}, axis_);      // far
    const auto barn = Place<objects::House>(HouseWorld::kBarn, {0.0f, 0.0f, 5.0f}, axis_);
    barn->AddToGarrison(HouseWorld::MakeSoldier());
    made_.push_back(barn->Garrison.GetMember(0));
    // The desc must be in place before the trenches below are made from it by name.
    world_.WriteDesc(L"Trenches/line.dsc", new objects::TrenchDesc);
    // Makes a trench with a single position and registers it on the map by its box. The occupant
    // is an object id: a positive one means somebody is there, while a negative one only reserves
    // the place and does not get the trench listed.
    const auto trench = [this](float x, std::int32_t occupant) {
        const auto made = HouseWorld::Make<objects::Trench>(L"Trenches/line.dsc", {x, 0.0f, 0.0f});
        made->SetPlayer(axis_);
        made->Box = math::box({0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 2.0f});
        objects::TrenchPosition place;
        place.ObjectId = occupant;
        made->Positions = {place};
        map_.RegisterObject(made);
        made_.push_back(made);
        return made;
    };
    const auto held = trench(-3.0f, 77);
    trench(-6.0f, -5); // reserved only

    // The third argument switches the box query on. Without it the call finds the gun and the
    // tank, count 2; with it the barn and the held trench are added, count 4.
    EXPECT_EQ(state_.Run("near = g:GetContainerList({0, 0, 0}, 10)\n"
                         "all = g:GetContainerList({0, 0, 0}, 10, true)\n"),
              "");
    EXPECT_EQ(IdsOf("near.gun"), GsIds({gun}));
    EXPECT_EQ(IdsOf("near.mech"), GsIds({tank}));
    EXPECT_EQ(state_.Eval("#near.other .. ',' .. near.count"), "0,2")
        << "houses and trenches only by the box query";
    EXPECT_EQ(IdsOf("all.gun") + IdsOf("all.mech"), GsIds({gun, tank}));
    EXPECT_EQ(IdsOf("all.other"), GsIds({barn, held}));
    EXPECT_EQ(state_.Eval("all.count"), "4");

    // A side without an alliance takes over only what nobody mans yet.
    axis_->AllianceId = 0;
    EXPECT_EQ(state_.Run("lone = g:GetContainerList({0, 0, 0}, 10, true)"), "");
    // The gun with its one soldier and the barn with its garrison of one drop out, and the empty
    // tank stays. The held trench stays as well, so an occupant does not rule out a trench.
    EXPECT_EQ(IdsOf("lone.gun") + IdsOf("lone.mech") + IdsOf("lone.other"), GsIds({tank, held}));
}

TEST_F(GroupScript, ItsScriptObjectNarrowsTheGroupsUnitsKnow) {
    Lua& lua = state_.GetLua();
    // Taken before the push, so the stack is put back to its old height however the test ends,
    // including an early return from the assertion.
    const Lua::StackTopGuard guard(lua);
    ASSERT_EQ(group_->PushToLua(lua), 1);
    // The same Lua value must be accepted both as the general UnitGroup and as the narrower
    // scripts::Group, and give the same object each time.
    EXPECT_EQ(objects::UnitGroup::FromLua(lua, -1, 1), group_);
    EXPECT_EQ(scripts::Group::FromLua(lua, -1, 1), group_);
}

} // namespace
