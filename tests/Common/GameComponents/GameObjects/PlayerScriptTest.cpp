// The script class "Player": properties, losses, the defeat countdown and score, the errors a
// script gets, and the queries of the player's objects in spheres, by target type and in zones.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/ScriptWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/ZoneCollectors.h"
#include "Common/GameComponents/Map/Zone.h"

#include <gtest/gtest.h>

namespace {

using house_testing::HouseWorld;
namespace of = objects::object_flags;

// Gives the scripts two players as the globals axis and reds; the tests set up the C++ objects,
// run Lua against them and compare results as text.
class PlayerScript : public script_testing::ScriptWorld {
protected:
    PlayerScript() {
        Lua& lua = state_.GetLua();
        objects::Player::RegisterLuaClass(lua);
        // Queries hand these kinds of objects to scripts, which then read fields such as Id, so
        // their classes are registered along with the player's.
        for (const wchar_t* type : {L"Tank", L"Vehicle", L"Soldier", L"House"})
            objects::GameObject::RegisterLuaClass(lua, type);
        Bind("axis", axis_);
        Bind("reds", reds_);
    }

    boost::intrusive_ptr<objects::Soldier> Soldier(const math::vec3& at,
                                                   const boost::intrusive_ptr<objects::Player>& p) {
        return Place<objects::Soldier>(HouseWorld::kRifleman, at, p);
    }

    // Leaf indices of the map's object tree at a point.
    std::int32_t LeafAt(float x, float z) { return map_.FindObjectLeafIndex(x, z); }
};

TEST_F(PlayerScript, PropertiesReadAndWriteAsThePlayerHoldsThem) {
    // Only axis gets loss counters; reds goes without them, so that its Lost and GetLost give nil
    // further down.
    axis_->ResetLostCounters();
    axis_->LostCounters[1] = 2;
    axis_->LostCounters[4] = 3;
    EXPECT_EQ(state_.Run("axis.Color = 8\n"
                         "reds.Country = 7\n"
                         "reds.ScoreAddition = 12.7\n"
                         "axis.Tag = 'kept'\n"
                         "axis:SetDefeatTimer(2.55)\n"
                         "timer = axis.DefeatTimer\n"),
              "");
    EXPECT_EQ(axis_->DefeatTimeout, 25) << "2.55 as a float, times 10, truncated";
    // A few rows pack several reads into one string. "02330" is Lost[0] = 0, Lost[1] = 2, Lost[4]
    // = 3 and a length of 30, since Lua's length leaves out index 0 of the counters 0 to 30.
    // GetLost(0) is not that first entry but the sum of all, 2 + 3 = 5. The score addition 12.7
    // was rounded to 13, while the timer was cut to 25 tenths and reads 2.5. The colour and
    // country tables map both ways, from name to number and from number to name.
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"axis.Name", "Axis"},
        {"axis.Id", "1"},
        {"axis.Alliance", "1"},
        {"axis.Country", "1"},
        {"axis.CountryName", "germany"},
        {"axis.Color", "8"},
        {"axis.ColorName", "white"},
        {"reds.CountryName", "france"},
        {"reds.ScoreAddition", "13"},
        {"axis.Lost[0] .. axis.Lost[1] .. axis.Lost[4] .. #axis.Lost", "02330"},
        {"reds.Lost", "nil"},
        {"axis:GetLost(0)", "5"},
        {"axis:GetLost(4)", "3"},
        {"reds:GetLost(1)", "nil"},
        {"timer", "2.5"},
        {"reds.DefeatTimer", "-1"},
        {"axis.Tag", "kept"},
        {"axis.Unknown", "nil"},
        {"axis.color.red .. axis.color[3] .. axis.country.uk .. axis.country[5]", "3red4ussr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state_.Eval(c.expression), c.value) << c.expression;

    EXPECT_EQ(state_.Run("axis:ClearLost(4)\nreds:ClearDefeatTimer()"), "");
    EXPECT_EQ(axis_->LostCounters[4], 0);
    EXPECT_EQ(axis_->LostCounters[1], 2);
    // Index 0 stands for all counters here too, so the 2 left under type 1 goes as well.
    EXPECT_EQ(state_.Eval("axis:ClearLost(0)"), "true");
    EXPECT_EQ(axis_->LostCounters[1], 0);
    EXPECT_EQ(state_.Eval("reds:ClearLost(0)"), "nil") << "no counters";
    EXPECT_EQ(state_.Run("axis:ClearDefeatTimer()"), "");
    EXPECT_EQ(state_.Eval("axis.DefeatTimer"), "-1");

    // Values a file holds outside the names read as no name.
    axis_->Color = 12;
    // Both fields are written from C++ because a script assignment of such values is refused. The
    // lone separator proves that the names read as empty strings: joining a nil would raise a Lua
    // error.
    axis_->Country = -1;
    EXPECT_EQ(state_.Eval("axis.ColorName .. '|' .. axis.CountryName"), "|");
}

TEST_F(PlayerScript, DefeatVictoryAndScore) {
    // The score joins what the kills brought and what scripts added: 100 + 5 + 7 = 112, with 6.6
    // rounded to 7 before it is added.
    reds_->KilledStat.Score = 100;
    EXPECT_EQ(state_.Run("reds:Defeat()\naxis:Win()\nreds:AddScore(5)\nreds:AddScore(6.6)"), "");
    EXPECT_EQ(state_.Eval("reds:IsDefeat()"), "true");
    EXPECT_EQ(state_.Eval("reds:IsWin()"), "false");
    EXPECT_EQ(state_.Eval("axis:IsWin()"), "true");
    EXPECT_EQ(state_.Eval("reds:GetScore()"), "112");
    // Scores wrap as the game's integers do.
    axis_->ScoreAddition = INT_MAX;
    EXPECT_EQ(state_.Run("axis:AddScore(1)"), "");
    EXPECT_EQ(axis_->ScoreAddition, INT_MIN);
}

TEST_F(PlayerScript, WrongArgumentsStopTheScriptAtItsLine) {
    // Without counters GetLost gives nil, as it does for reds in the test above; with them, the
    // refusals of 31 and -1 come from the range check.
    axis_->ResetLostCounters();
    // The timer rows cover different ways to miss an integer: 1e30 fits a float but no int, -1e300
    // does not even fit a float, and 0/0 is not a number. Strings such as '2' are refused although
    // Lua itself would convert them. The calls with a dot pass a number, a table or a foreign
    // userdata where the player belongs, which gives its own message.
    const struct {
        const char* statement;
        const char* error;
    } cases[] = {
        {"axis.Name = 'x'", "write protected value(Name)"},
        {"axis.Lost = {}", "write protected value(Lost)"},
        {"axis.Country = 8", "Incorrect argument"},
        {"axis.Country = '1'", "Incorrect argument"},
        {"axis.Color = 9", "Incorrect argument"},
        {"axis.ScoreAddition = {}", "Incorrect argument"},
        {"axis:GetLost(31)", "Incorrect argument"},
        {"axis:GetLost(-1)", "Incorrect argument"},
        {"axis:ClearLost(31)", "Incorrect argument"},
        {"axis:GetLost()", "Incorrect argument"},
        {"axis:SetDefeatTimer(1e30)", "Incorrect argument"},
        {"axis:SetDefeatTimer(-1e300)", "Incorrect argument"},
        {"axis:SetDefeatTimer(0/0)", "Incorrect argument"},
        {"axis:SetDefeatTimer('2')", "Incorrect argument"},
        {"axis:AddScore('2')", "Incorrect argument"},
        {"axis:GetUnitCount({1, 2, 3})", "Incorrect argument"},
        {"axis:GetActiveCount(5)", "Incorrect argument"},
        {"axis:GetAllies({1, 2, 3}, 'far')", "Incorrect argument"},
        {"axis:GetZoneObjects()", "Incorrect argument"},
        {"axis.GetLost(5, 1)", "incorrect object"},
        {"axis.GetLost({}, 1)", "incorrect object"},
        {"axis.IsWin(newproxy(true))", "incorrect object"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(state_.Run(std::string("local x = 1\n") + c.statement + "\n"),
                  std::string("[string \"t\"]:2: ") + c.error)
            << c.statement;
    }
    // The refused calls and assignments changed nothing: no countdown was started and the country
    // is still the first one.
    EXPECT_EQ(axis_->DefeatTimeout, -1);
    EXPECT_EQ(axis_->Country, 1);
}

// Houses and units that are no crew count as active, units alone as units; a sphere holds what
// lies strictly inside it.
TEST_F(PlayerScript, CountsAndPresenceOverThePlayersObjects) {
    Place<objects::House>(HouseWorld::kShed, {0.0f, 0.0f, 0.0f}, axis_);
    Soldier({3.0f, 0.0f, 0.0f}, axis_);
    Soldier({5.0f, 0.0f, 0.0f}, axis_); // exactly at the radius
    const auto tank = Place<objects::Tank>(HouseWorld::kLuTank, {20.0f, 0.0f, 0.0f}, axis_);
    // Its two riflemen are the player's too.
    ASSERT_TRUE(tank->Crew.GetMember(0)->IsCrew());
    ASSERT_EQ(tank->Crew.GetMember(0)->GetPlayer(), axis_);
    Soldier({1.0f, 0.0f, 0.0f}, reds_);

    // Within 5 of the origin axis has the shed and the soldier at 3, hence 2 active and 1 unit;
    // the soldier at exactly 5 is out. Over the whole list the shed, two soldiers and the tank
    // make 4 active, 3 of them units, and the two crew riflemen bring the objects to 6. Within 1
    // the shed is active but no unit, and the soldier of reds standing at distance 1 belongs to
    // another player.
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"axis:GetActiveCount({0, 0, 0}, 5)", "2"},
        {"axis:GetActiveCount(0, 0, 0, 5)", "2"},
        {"axis:GetUnitCount({0, 0, 0}, 5)", "1"},
        {"axis:GetActiveCount()", "4"},
        {"axis:GetUnitCount()", "3"},
        {"axis:IsActivePresent({0, 0, 0}, 1)", "true"},
        {"axis:IsUnitPresent({0, 0, 0}, 1)", "false"},
        {"axis:IsUnitPresent({20, 0, 0}, 1)", "true"},
        {"axis:GetObjectCount()", "6"},
        {"#axis:GetObjectList()", "6"},
        {"reds:GetUnitCount({0, 0, 0}, 5)", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state_.Eval(c.expression), c.value) << c.expression;

    // A player without alliance counts nothing and lists nothing.
    const auto neutral = HouseWorld::AddPlayer(3, 0);
    // This soldier stands at the centre of the sphere asked for below, so the zero comes from the
    // missing alliance and not from an empty place.
    Soldier({0.0f, 0.0f, 0.0f}, neutral);
    Bind("neutral", neutral);
    for (const char* inert : {"neutral:GetActiveCount()", "neutral:GetUnitCount({0, 0, 0}, 9)"})
        EXPECT_EQ(state_.Eval(inert), "0") << inert;
    EXPECT_EQ(state_.Eval("neutral:IsUnitPresent()"), "false");
    // Lists and their sizes give nil here, where the counts above give 0; a script has to test for
    // both.
    for (const char* inert : {"neutral:GetObjectList()", "neutral:GetObjectCount()",
                              "neutral:GetAllies()", "neutral:GetVisibleEnemyCount()"})
        EXPECT_EQ(state_.Eval(inert), "nil") << inert;
}

// A sphere counts the objects where they stand now: moved by their next state made current
// (ApplyChanges, CopyLeafState), far off the map, or handed to the player after it moved.
TEST_F(PlayerScript, CountsInASphereFollowTheObjectsWhereTheyNowStand) {
    const auto runner = Soldier({0.0f, 0.0f, 0.0f}, axis_);
    const auto jumper = Soldier({1.0f, 0.0f, 0.0f}, axis_);
    const auto late = Soldier({2.0f, 0.0f, 0.0f}, reds_);
    // Changes the translation alone and keeps the rest of the matrix. The move goes into the next
    // state, so a query would not see it until the caller makes that state current.
    const auto place = [](objects::GameObject& object, const math::vec3& at) {
        math::mat4x4 matrix = object.NextState().Transformation.GetMatrix();
        matrix.SetTranslation(at);
        object.SetTransform(matrix);
    };
    place(*runner, {100.0f, 0.0f, -70.0f});
    runner->ApplyChanges();
    // A coordinate of 2.0e9 is exact as a float, so the query centred there finds a distance of
    // zero and the small z offset is kept too.
    place(*jumper, {2.0e9f, 0.0f, 5.0f});
    jumper->CopyLeafState();
    place(*late, {-300.0f, 0.0f, 300.0f});
    late->ApplyChanges();
    // Handed over only after the move was made current, so axis must take it in at its new place
    // and not where it was created.
    late->SetPlayer(axis_);

    // The runner is about 122 from the origin and the late one about 424, so a size of 450 holds
    // both and leaves the jumper out. A radius of 1.0e30 has a square beyond the range of a float,
    // and the answer must still be all three. From (99, -69) the runner is about 1.4 away, inside
    // 2.
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"axis:GetUnitCount({0, 0, 0}, 10)", "0"},
        {"axis:GetUnitCount({100, 0, -70}, 1)", "1"},
        {"axis:IsUnitPresent({99, 0, -69}, 2)", "true"},
        {"axis:GetUnitCount({2.0e9, 0, 5}, 1)", "1"},
        {"axis:GetUnitCount({-300, 0, 300}, 1)", "1"},
        {"reds:GetUnitCount({-300, 0, 300}, 1)", "0"},
        {"axis:GetActiveCount({0, 0, 0}, -450)", "2"}, // the radius taken as its size
        {"axis:GetUnitCount({0, 0, 0}, 1.0e30)", "3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state_.Eval(c.expression), c.value) << c.expression;
}

TEST_F(PlayerScript, TypeTablesSortTheLivingObjectsOfAListByTargetType) {
    // Types 2 and 15 are set in the shared descriptions before anything is placed; they become the
    // keys under which the script tables group the objects.
    HouseWorld::Desc(HouseWorld::kLuTank).TargetType = 2;
    HouseWorld::Desc(HouseWorld::kRifleman).TargetType = 15;
    const auto tank = Place<objects::Tank>(HouseWorld::kLuTank, {0.0f, 0.0f, 0.0f}, reds_);
    const auto near = Soldier({2.0f, 0.0f, 0.0f}, reds_);
    const auto far = Soldier({40.0f, 0.0f, 0.0f}, reds_);
    const auto dying = Soldier({1.0f, 0.0f, 0.0f}, reds_);
    dying->SetFlags(of::kDying);
    // The list is filled by hand with five entries, two of which, the crew member and the dying
    // soldier, must not reach the type tables.
    axis_->VisibleEnemies = {tank, tank->Crew.GetMember(0), near, far, dying};
    axis_->Allies = {near};

    EXPECT_EQ(state_.Run("all = axis:GetVisibleEnemies()\n"
                         "close = axis:GetVisibleEnemies({0, 0, 0}, 10)\n"
                         "allies = axis:GetAllies()\n"
                         "neutrals = axis:GetVisibleNeutrals()\n"),
              "");
    EXPECT_EQ(state_.Eval("all.count"), "3") << "the crew member and the dying one left out";
    EXPECT_EQ(state_.Eval("all[2][1].Id"), std::to_string(tank->Id));
    // Inside one type the objects keep the order of the source list, near before far.
    EXPECT_EQ(state_.Eval("all[15][1].Id .. ',' .. all[15][2].Id"),
              std::to_string(near->Id) + "," + std::to_string(far->Id));
    // Types without objects hold empty tables and not nil, whose length would raise an error, so
    // scripts can loop over a type without checking it first.
    EXPECT_EQ(state_.Eval("#all[0] + #all[14]"), "0");
    // Within 10 of the origin are the tank at 0 and the soldier at 2; the one at 40 is out, and
    // the dying one at 1 is dropped in spite of its distance.
    EXPECT_EQ(state_.Eval("close.count .. ',' .. #close[15]"), "2,1");
    EXPECT_EQ(state_.Eval("allies.count"), "1");
    // An empty list still gives a full table with a count of 0, unlike the nil a player without
    // alliance gets.
    EXPECT_EQ(state_.Eval("neutrals.count .. type(neutrals[15])"), "0table");
    EXPECT_EQ(state_.Eval("axis:GetVisibleEnemyCount()"), "5") << "the whole list";
}

// The zone objects are the player's units with their passengers and the soldiers in the
// player's houses, each once however many of the zone's leaves hold it; units, which the map
// keeps out of its leaves, are found by their position; leaves outside the map's tree are
// skipped.
TEST_F(PlayerScript, ZoneQueriesCollectEachObjectOnceAndSkipLeavesOffTheMap) {
    const math::vec3 centre(-48.0f, 0.0f, -48.0f); // the middle of leaf 0
    const std::int32_t shared = LeafAt(centre.x, centre.z);
    const std::int32_t other = LeafAt(48.0f, 48.0f);
    AddZone(1, L"North", {shared, other});
    // The same leaf twice would collect its objects twice if they were not kept unique; 10000 and
    // -1 lie outside the tree and have to be passed over without ending the search.
    AddZone(2, L"South", {shared, shared, 10000, -1});
    AddZone(3, L"Empty", {other});

    const auto tractor = Place<objects::Vehicle>(HouseWorld::kLuTractor, centre, axis_);
    // Made but not placed on the map: the rider can be found only through the tractor that carries
    // him, as the defender below only through the barn.
    const auto rider = Make<objects::Soldier>(HouseWorld::kRifleman, axis_);
    tractor->InsertPassenger(rider);
    const auto barn = Place<objects::House>(HouseWorld::kBarn, centre, axis_);
    const auto defender = Make<objects::Soldier>(HouseWorld::kRifleman, axis_);
    barn->AddToGarrison(defender);
    const auto walker = Soldier(centre + math::vec3(2.0f, 0.0f, 0.0f), axis_);
    const auto enemy = Soldier(centre + math::vec3(4.0f, 0.0f, 0.0f), reds_);
    Soldier(centre + math::vec3(6.0f, 0.0f, 0.0f), reds_); // not seen
    axis_->VisibleEnemies = {enemy};

    // A zone can be named by its name or its number; both ways are used, and both zones must give
    // the same objects.
    EXPECT_EQ(state_.Run("north = axis:GetZoneObjects('North')\n"
                         "south = axis:GetZoneObjects(2)\n"),
              "");
    std::vector<std::int32_t> expected = {tractor->Id, rider->Id, defender->Id, walker->Id};
    // The ids are compared as one string, so the order counts: the zone lists have to come in
    // ascending id. The barn is left out because the query gives a house's garrison and not the
    // house.
    std::sort(expected.begin(), expected.end());
    std::string ids;
    for (const std::int32_t id : expected)
        ids += std::to_string(id) + ",";
    const char* const listIds = "(function(t) local s = '' for _, o in ipairs(t) do "
                                "s = s .. o.Id .. ',' end return s end)";
    EXPECT_EQ(state_.Eval(std::string(listIds) + "(north)"), ids);
    EXPECT_EQ(state_.Eval(std::string(listIds) + "(south)"), ids);
    // The three units of the South zone are the tractor, the walker and the defender. Enemies are
    // taken from the list of visible ones, so axis counts 1 although two soldiers of reds stand
    // there, while reds counts both as its own objects.
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"axis:GetObjectCountInZone('North')", "4"},
        {"axis:GetUnitCountInZone('South')", "3"}, // without the passenger
        {"axis:GetEnemyCountInZone('North')", "1"},
        {"reds:GetObjectCountInZone('North')", "2"},
        {"reds:GetEnemyCountInZone('North')", "0"}, // its list is empty
        {"axis:GetObjectCountInZone('Empty')", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state_.Eval(c.expression), c.value) << c.expression;

    // A zone that is not there: the function gives nothing and the script goes on.
    EXPECT_EQ(state_.Run("missing = axis:GetZoneObjects('West')\nafter = true"), "");
    EXPECT_EQ(state_.Eval("after"), "true");
    ASSERT_EQ(state_.Alerts().size(), 1u);
    const std::string alert = state_.Alerts()[0];
    // A search that may start only at position 0 makes this a test of the beginning of the text;
    // the middle is left open.
    EXPECT_EQ(alert.rfind("GetZoneObjects: Error in Lua(", 0), 0u) << alert;
    EXPECT_NE(alert.find("Incorrect ZoneName)"), std::string::npos) << alert;

    // The collectors themselves: the passenger once, the garrison's soldier, no house.
    objects::ZoneObjectCollector collector(*axis_);
    EXPECT_TRUE(collector.CollectZone(map_.FindZone(L"South")));
    // The collector went through the shared leaf twice and still holds four objects.
    EXPECT_EQ(collector.GetObjects().size(), 4u);
    EXPECT_EQ(collector.GetObjects().count(barn), 0u);
    // A null zone, such as a failed lookup might give, is answered with false and needs no check
    // by the caller.
    EXPECT_FALSE(collector.CollectZone(nullptr));
}

} // namespace
