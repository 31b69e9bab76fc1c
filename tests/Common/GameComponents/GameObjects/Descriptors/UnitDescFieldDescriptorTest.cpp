/*
 * Checks the descriptor trees built over unit descs: which children they show, how list elements
 * are named, what inserted elements start with, and how held values turn into shown ones. A test
 * typically fills a vehicle desc, builds a tree over it with TreeOf, then looks up descendants by
 * path and compares them with expectation tables or literal values. Trees carry the addresses of
 * the desc's own members, so writes through either side show on the other. For the same reason
 * lists are filled before the tree is built, and growing one afterwards can leave older addresses
 * behind.
 */
#include "Common/GameComponents/GameObjects/Descriptors/UnitDescFieldDescriptor.h"

#include "Common/BaseComponents/Locale/StringTable.h"
#include "Common/GameComponents/FieldDescriptors/ArrayFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/NumericFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descriptors/ArmamentFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descriptors/ConvertingFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descriptors/DescEnumTables.h"
#include "Common/GameComponents/GameObjects/Descriptors/FileKinds.h"
#include "Common/GameComponents/GameObjects/Descs/AirfieldDesc.h"
#include "Common/GameComponents/GameObjects/Descs/HarborDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SubmarineDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "SchemesFolder.h"
#include "TreeExpectations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <variant>
#include <vector>

// Inside the helpers' namespace: the unity build puts test files side by side, and their
// file-level names must not meet those of other files.
namespace tree_testing {
namespace {

using common::ArrayFieldDescriptor;
using common::FieldDescriptor;
using common::StructFieldDescriptor;
using objects::ArmamentDesc;
using objects::CargoDescription;
using objects::GunDescriptor;
using objects::TurretDescriptor;
using objects::UnitDesc;
using objects::VehicleDesc;
namespace descriptors = objects::descriptors;

// The ground terrain types, in code order.
const wchar_t* const kUnitTreeGroundTerrains[] = {
    L"No_pasaran", L"Heavy_going", L"Asphalt", L"Rut",    L"Sand",
    L"Swampland",  L"Dirt",        L"Grass",   L"Stones", L"Water"};

// Gives each test its own vehicle desc and scheme list. The tree is left to the tests, because
// most of them have to fill the desc's lists first.
class UnitDescFieldDescriptorTest : public ::testing::Test {
protected:
    // The schemes are written here so that they exist before a test body builds a tree.
    UnitDescFieldDescriptorTest() : desc_(MakeDesc<VehicleDesc>()) {
        schemes_.WriteSchemes("[Tank1]\r\n[Tank2]\r\n");
    }
    // The string table is a process-wide instance, so entries set by one test would carry over
    // into the names seen by later tests. Emptying it here also covers tests that stop early on a
    // failed assertion.
    ~UnitDescFieldDescriptorTest() override { StringTable::Instance().SetEntries({}); }

    descriptor_testing::SchemesFolder schemes_;
    boost::intrusive_ptr<VehicleDesc> desc_;
};

// Four desc classes are held to one and the same table, so a field added to the tree of just one
// of them fails here.
TEST_F(UnitDescFieldDescriptorTest, TheKindsWithoutFieldsOfTheirOwnShowTheUnitTree) {
    struct Kind {
        boost::intrusive_ptr<UnitDesc> desc;
        const wchar_t* treeName;
    };
    // The descs are held as UnitDesc pointers on purpose. The pointer later goes through void*,
    // and the member lambdas cast it back without any adjustment, so the static type at that point
    // matters.
    const Kind kinds[] = {{MakeDesc<objects::AirfieldDesc>(), L"AirfieldDesc"},
                          {MakeDesc<objects::HarborDesc>(), L"HarborDesc"},
                          {MakeDesc<objects::SubmarineDesc>(), L"SubmarineDesc"},
                          {MakeDesc<objects::VehicleDesc>(), L"VehicleDesc"}};
    const Children expected = CommonAndUnitChildren();
    // Guards the table itself: if a row were lost from the expectations and the matching field
    // from the tree, the comparison below would still agree, but this count would not.
    ASSERT_EQ(89u, expected.size());
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(testing::Message() << kind.treeName);
        auto tree = TreeOf(*kind.desc);
        // The root must be of the object desc descriptor class, not merely some structure with
        // fitting children.
        EXPECT_NE(nullptr, dynamic_cast<descriptors::GameObjectDescFieldDescriptor*>(tree.get()));
        EXPECT_EQ(kind.treeName, tree->GetName());
        ExpectChildren(*tree, kind.desc.get(), expected);
    }
}

TEST_F(UnitDescFieldDescriptorTest, TheUnitsStructuresListTheirFieldsInOrder) {
    // One element per list is enough to make the "#0" paths below exist. The resizing comes before
    // TreeOf because the addresses taken later must be those the tree was built on.
    desc_->Armament.GunDescs.resize(1);
    desc_->Armament.TurretDescs.resize(1);
    desc_->Traces.resize(1);
    desc_->Exhausts.resize(1);
    desc_->CrewDescriptors.resize(1);
    auto tree = TreeOf(*desc_);

    using Trace = UnitDesc::TraceDescriptor;
    using Terrain = UnitDesc::TerrainDescriptor;
    // These four tables are local because they describe small structures whose rows are not among
    // the shared ones. Each armor value steps by 0.5 and may not go below zero.
    const Children armor{Float(L"Default", TREE_MEMBER(UnitDesc::Armor, Default), 0.5f, 0, FLT_MAX),
                         Float(L"Front", TREE_MEMBER(UnitDesc::Armor, Front), 0.5f, 0, FLT_MAX),
                         Float(L"Back", TREE_MEMBER(UnitDesc::Armor, Back), 0.5f, 0, FLT_MAX),
                         Float(L"Side", TREE_MEMBER(UnitDesc::Armor, Side), 0.5f, 0, FLT_MAX),
                         Float(L"Turret", TREE_MEMBER(UnitDesc::Armor, Turret), 0.5f, 0, FLT_MAX)};
    const Children terrain{Speed(L"MaxSpeed", TREE_MEMBER(Terrain, MaxSpeed)),
                           Speed(L"MaxAcceleration", TREE_MEMBER(Terrain, MaxAcceleration))};
    // Particles is checked here just as a structure; its own children follow at the end of the
    // test.
    const Children trace{Text(L"Name", TREE_MEMBER(Trace, Name)),
                         Int(L"Locator", TREE_MEMBER(Trace, Locator), 1, 0, INT_MAX),
                         Structure(L"Particles", TREE_MEMBER(Trace, ParticleSystems))};
    // A seat's locator may go down to -1, while a trace's locator starts at 0.
    const Children seat{Int(L"Locator", TREE_MEMBER(CargoDescription, Locator), 1, -1, INT_MAX),
                        Enum(L"Animation", TREE_MEMBER(CargoDescription, Animation),
                             descriptors::SeatAnimationItems())};

    // Pairs a path with the object found there and its table. The children member is a reference,
    // so the tables must outlive this array; the local ones above and the shared ones returned by
    // reference both do. Terrain #4 stands in for its nine siblings, which are not compared here.
    const struct {
        const wchar_t* path;
        void* object;
        const Children& children;
    } structures[] = {
        {L"Armaments", &desc_->Armament, ArmamentChildren()},
        {L"Armaments/Guns/#0", &desc_->Armament.GunDescs[0], GunChildren()},
        {L"Armaments/Turrets/#0", &desc_->Armament.TurretDescs[0], TurretChildren()},
        {L"Armor", &desc_->Armour, armor},
        {L"TerrainDescriptors/#4", &desc_->TerrainDescriptors[4], terrain},
        {L"Traces/#0", &desc_->Traces[0], trace},
        {L"Exhausts/#0", &desc_->Exhausts[0], ExhaustChildren()},
        {L"CrewDescriptors/#0", &desc_->CrewDescriptors[0], seat},
    };
    for (const auto& structure : structures) {
        SCOPED_TRACE(testing::Message() << structure.path);
        ExpectChildren(FindAs<StructFieldDescriptor>(*tree, structure.path), structure.object,
                       structure.children);
    }

    // The trace's particle systems, one per ground terrain type.
    const auto& particles = FindAs<StructFieldDescriptor>(*tree, L"Traces/#0/Particles");
    // Stops the test on a wrong count, since the loop below indexes ten children without further
    // checks.
    ASSERT_EQ(10u, particles.GetFields().size());
    for (std::size_t type = 0; type < 10; ++type) {
        const auto& file = *particles.GetFields()[type];
        EXPECT_EQ(kUnitTreeGroundTerrains[type], file.GetName());
        EXPECT_EQ(FieldDescriptor::File, file.GetKind());
        // Comparing addresses shows that child i edits slot i, so a swapped pair would fail even
        // though both slots are empty.
        EXPECT_EQ(&desc_->Traces[0].ParticleSystems[type], file.GetData());
    }
}

// The position of a text fixes its code: the value expected at index i is first + i. For the seat
// animations first is -1, so "None" is -1 and index 4, "Cargo_sitting_01", is 3.
TEST_F(UnitDescFieldDescriptorTest, EnumerationsNameTheUnitsCodes) {
    using Texts = std::vector<std::wstring>;
    const struct {
        const descriptors::EnumItems& items;
        int first;
        Texts texts;
    } tables[] = {
        {descriptors::UnitBattleStateItems(), 0, {L"March", L"Battle"}},
        {descriptors::CargoTypeItems(), 0, {L"Soldier", L"Vehicle", L"Cargo"}},
        {descriptors::SeatAnimationItems(),
         -1,
         {L"None", L"Cargo_standing_01", L"Cargo_standing_02", L"Cargo_standing_03",
          L"Cargo_sitting_01", L"Cargo_sitting_02", L"Cargo_sitting_03", L"Cargo_crawling_01",
          L"Cargo_crawling_02", L"Cargo_crawling_03"}},
        {descriptors::AmmoItems(), 0, {L"Ammo1", L"Ammo2"}},
        {descriptors::FireTypeItems(),
         0,
         {L"DirectFire", L"BallisticFire", L"ZenithFire", L"Bombardment"}},
    };
    for (const auto& table : tables) {
        // The tables carry no name, so the last text identifies the failing one in the output.
        SCOPED_TRACE(testing::Message() << table.texts.back());
        // Sizes must agree before the loop, which indexes both sequences with one counter.
        ASSERT_EQ(table.texts.size(), table.items.size());
        for (std::size_t i = 0; i < table.texts.size(); ++i) {
            EXPECT_EQ(table.first + static_cast<int>(i), table.items[i].value);
            EXPECT_EQ(table.texts[i], table.items[i].text);
        }
    }
}

TEST_F(UnitDescFieldDescriptorTest, AnInsertedGunShowsTheValuesOfANewGun) {
    // Two guns are present so that the insertion at index 1 lands between them rather than at an
    // end.
    desc_->Armament.GunDescs.resize(2);
    auto tree = TreeOf(*desc_);
    auto& guns = FindAs<ArrayFieldDescriptor>(*tree, L"Armaments/Guns");
    ASSERT_EQ(2u, guns.GetFields().size());

    // The item descriptor works on the container handed to it and returns a descriptor for the new
    // element. The vector has grown by then, so addresses of guns are taken afresh from here on.
    auto inserted = guns.GetItemDescriptor()->InsertItem(&desc_->Armament.GunDescs, 1, L"New gun");
    ASSERT_EQ(3u, desc_->Armament.GunDescs.size());
    auto& gun = dynamic_cast<StructFieldDescriptor&>(*inserted);
    EXPECT_EQ(L"New gun", gun.GetName());
    ExpectChildren(gun, &desc_->Armament.GunDescs[1], GunChildren());

    // Values are in display units, and the variant alternative matters: 0.0f expects a float
    // field, 0 an int one. Flags and enumerations are given as ints. Angles appear in degrees
    // although they are held in radians, so a held -1 is expected as about -57.3.
    const std::pair<const wchar_t*, Shown> values[] = {
        {L"Name", std::wstring()},
        {L"NameId", -1},
        {L"Damage", 0.0f},
        {L"Caliber", 0.0f},
        {L"Accuracy", 0.0f},
        {L"Speed", 0.0f},
        {L"RockPower", 0.0f},
        {L"CanFireDirect", 1},
        {L"CanFireBallistic", 0},
        {L"CanFireZenith", 0},
        {L"DirectOrder", 0},
        {L"IsBazooka", 0},
        {L"ReloadTime", 0.0f},
        {L"BurstReloadTime", 0.0f},
        {L"DelayTime", 0.0f},
        {L"BurstShots", 1},
        {L"BurstDispersion", 0},
        {L"RecoilSpeed", 0.05f},
        {L"RecoilSpring", 100.0f},
        {L"UseAmmo", 0},
        {L"AmmoAmount", 1},
        {L"DefaultFireType", 0},
        {L"DirectDeadZone", 10.0f},
        {L"DirectMaxRadius", 100.0f},
        {L"BallisticDeadZone", 100.0f},
        {L"BallisticMaxRadius", 200.0f},
        {L"ZenithMaxRadius", 100.0f},
        {L"LeftFiringSector", 0.0f},
        {L"RightFiringSector", 0.0f},
        {L"TurretIndex", -1},
        {L"StockLocator", -1},
        {L"BarrelLocator", -1},
        {L"StockDirectAngle", 10.0f},
        {L"StockBallisticAngle", -57.295776f}, // -1 radian
        {L"StockZenithAngle", -57.295776f},
        {L"StockRotationSpeed", 0.0f},
        {L"DetonationDescName", std::wstring()},
        {L"ShellDesc", std::wstring()},
        {L"SoundScheme", std::wstring()},
        {L"MinShooting", 1},
        {L"ReloadTimeIncCoef", 0.0f},
    };
    for (const auto& [name, value] : values)
        ExpectShown(value, Find(gun, name));
    // Lists have no single shown value, so they stay out of the table above and are checked for
    // being empty, both in the tree and in the desc.
    EXPECT_TRUE(FindAs<ArrayFieldDescriptor>(gun, L"FireLocators").GetFields().empty());
    EXPECT_TRUE(FindAs<ArrayFieldDescriptor>(gun, L"Particles").GetFields().empty());
    EXPECT_TRUE(desc_->Armament.GunDescs[1].FireLocators.empty());
    // The held side of the 10 degrees expected above: 10 * 0.017453292 is about 0.1745 radians.
    EXPECT_EQ(10 * 0.017453292f, desc_->Armament.GunDescs[1].StockDirectAngle);

    // The existing children follow their guns into the reallocated list.
    guns.SetData(&desc_->Armament.GunDescs);
    // Children match slots by position: after SetData, child 1 must carry the current address of
    // slot 1, the one the inserted gun took.
    EXPECT_EQ(&desc_->Armament.GunDescs[1], guns.GetFields()[1]->GetData());
}

// Starts from a desc whose lists are left as constructed, so the first insertion into each of them
// is at index 0.
TEST_F(UnitDescFieldDescriptorTest, InsertedTurretsSeatsTracesAndExhaustsStartAsNewOnes) {
    auto tree = TreeOf(*desc_);
    // The container travels as void*, so the compiler cannot check it: the caller must pass the
    // very vector that the path names.
    const auto insert = [&](const wchar_t* list, void* container, const wchar_t* name) {
        return FindAs<ArrayFieldDescriptor>(*tree, list)
            .GetItemDescriptor()
            ->InsertItem(container, 0, name);
    };

    auto turret = insert(L"Armaments/Turrets", &desc_->Armament.TurretDescs, L"Turret");
    EXPECT_EQ(L"Turret", turret->GetName());
    ExpectChildren(dynamic_cast<StructFieldDescriptor&>(*turret), &desc_->Armament.TurretDescs[0],
                   TurretChildren());
    // Both turn angles start at 180 degrees, so a new turret covers the full circle, while its
    // base locator starts at -1.
    for (const auto& [name, value] :
         std::vector<std::pair<const wchar_t*, Shown>>{{L"Name", std::wstring()},
                                                       {L"BaseLocator", -1},
                                                       {L"TurnLeftAngle", 180.0f},
                                                       {L"TurnRightAngle", 180.0f},
                                                       {L"RotationSpeed", 0.0f},
                                                       {L"WaitingCommandTime", 0.0f},
                                                       {L"TurnTurretSound", std::wstring()}})
        ExpectShown(value, Find(*turret, name));

    // Crew and passenger seats share one element type, so one loop serves both. The pairs must
    // deduce to the same type for the braced list to compile.
    for (const auto& [list, seats] :
         {std::pair{L"CrewDescriptors", &desc_->CrewDescriptors},
          std::pair{L"PassengersDescriptors", &desc_->PassengersDescriptors}}) {
        auto seat = insert(list, seats, L"Seat");
        ASSERT_EQ(1u, seats->size());
        EXPECT_EQ(L"Seat", seat->GetName());
        ExpectShown(-1, Find(*seat, L"Locator"));
        auto& animation = FindAs<common::EnumFieldDescriptor>(*seat, L"Animation");
        EXPECT_EQ(3, *animation.GetValue());
        // Searches by code instead of indexing, because codes and positions differ: code 3 sits at
        // index 4 in this table.
        const auto* item = animation.GetItemsBegin();
        while (item != animation.GetItemsEnd() && item->value != 3)
            ++item;
        // Must stop the test when the code is not found, as the next line dereferences the item.
        ASSERT_NE(animation.GetItemsEnd(), item);
        EXPECT_EQ(L"Cargo_sitting_01", item->text);
    }

    auto trace = insert(L"Traces", &desc_->Traces, L"Trace");
    EXPECT_EQ(L"Trace", trace->GetName());
    ExpectShown(std::wstring(), Find(*trace, L"Name"));
    ExpectShown(0, Find(*trace, L"Locator"));
    // Reaches the particle files by terrain name rather than by index, which also checks that an
    // inserted trace gets the named children.
    for (std::size_t type = 0; type < 10; ++type)
        ExpectShown(std::wstring(),
                    Find(*trace, std::wstring(L"Particles/") + kUnitTreeGroundTerrains[type]));

    auto exhaust = insert(L"Exhausts", &desc_->Exhausts, L"Exhaust");
    EXPECT_EQ(L"Exhaust", exhaust->GetName());
    ExpectShown(std::wstring(), Find(*exhaust, L"Name"));
    // New exhausts and traces start at locator 0, unlike seats, which start at -1.
    ExpectShown(0, Find(*exhaust, L"Locator"));
    ExpectShown(std::wstring(), Find(*exhaust, L"ParticleSystem"));
}

TEST_F(UnitDescFieldDescriptorTest, ListElementsAreNamedAfterWhatTheyHold) {
    // Just id 5 gets a text, so that id 6 below can act as an id the table does not know.
    StringTable::Instance().SetEntries({{5, L"Cannon 75 mm"}});
    GunDescriptor gun;
    const struct {
        int nameId;
        const wchar_t* name;
        const wchar_t* shown;
    } guns[] = {{5, L"gun", L"Cannon 75 mm"}, // the localized name wins
                {6, L"MG 34", L"MG 34"},      // an id without text: the gun's own name
                {-1, L"", L""}};
    // One gun object is reused; push_back stores a copy, so changing it on the next pass leaves
    // the earlier elements alone.
    for (const auto& g : guns) {
        gun.NameId = g.nameId;
        gun.Name = g.name;
        desc_->Armament.GunDescs.push_back(gun);
    }
    TurretDescriptor turret;
    turret.Name = L"Main turret";
    desc_->Armament.TurretDescs = {turret};
    // Traces and exhausts are named "locator - name". The separator stays even when the name is
    // empty, so {-1, ""} gives "-1 - " with its trailing space.
    const struct {
        int locator;
        const wchar_t* name;
        const wchar_t* shown;
    } parts[] = {{3, L"left track", L"3 - left track"}, {-1, L"", L"-1 - "}, {0, L"x", L"0 - x"}};
    for (const auto& part : parts) {
        UnitDesc::TraceDescriptor trace;
        trace.Locator = part.locator;
        trace.Name = part.name;
        desc_->Traces.push_back(trace);
        // The braces take the name first and the locator second, the reverse of their order in the
        // shown text.
        desc_->Exhausts.push_back({part.name, part.locator, L""});
    }
    desc_->CrewDescriptors.resize(2);
    desc_->PassengersDescriptors.resize(1);
    // Built after the string table and the lists are filled, since the expected names draw on
    // both.
    auto tree = TreeOf(*desc_);

    for (std::size_t i = 0; i < std::size(guns); ++i)
        EXPECT_EQ(guns[i].shown, Find(*tree, L"Armaments/Guns/#" + std::to_wstring(i)).GetName());
    EXPECT_EQ(L"Main turret", Find(*tree, L"Armaments/Turrets/#0").GetName());
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        EXPECT_EQ(parts[i].shown, Find(*tree, L"Traces/#" + std::to_wstring(i)).GetName());
        EXPECT_EQ(parts[i].shown, Find(*tree, L"Exhausts/#" + std::to_wstring(i)).GetName());
    }
    // Seats have a fixed name that does not depend on position or contents: the second crew seat
    // is named without any number.
    EXPECT_EQ(L"CrewDescriptor", Find(*tree, L"CrewDescriptors/#1").GetName());
    EXPECT_EQ(L"PassengersDescriptor", Find(*tree, L"PassengersDescriptors/#0").GetName());
}

// Unlike the lists, this table has one slot per terrain type, so inserting must yield nothing and
// erasing must leave the slots as they are.
TEST_F(UnitDescFieldDescriptorTest, TerrainSpeedsAreAFixedTableNamedByTerrainType) {
    auto tree = TreeOf(*desc_);
    auto& terrains = FindAs<ArrayFieldDescriptor>(*tree, L"TerrainDescriptors");
    ASSERT_EQ(std::size(kUnitTreeGroundTerrains), terrains.GetFields().size());
    for (std::size_t i = 0; i < std::size(kUnitTreeGroundTerrains); ++i) {
        EXPECT_EQ(kUnitTreeGroundTerrains[i], terrains.GetFields()[i]->GetName());
        EXPECT_EQ(&desc_->TerrainDescriptors[i], terrains.GetFields()[i]->GetData());
    }
    // The container argument is the array itself, which decays to its first element; the vectors
    // in the other tests are passed by address.
    EXPECT_EQ(nullptr,
              terrains.GetItemDescriptor()->InsertItem(desc_->TerrainDescriptors, 0, L"More"));
    // A nonzero marker in the last slot, Water, does two jobs: it would reveal an erase that
    // cleared the slot, and it feeds the display check at the end, where 0.5 per tick must show as
    // 5 per second, a factor of ten.
    desc_->TerrainDescriptors[9].MaxSpeed = 0.5f;
    terrains.GetItemDescriptor()->EraseItem(desc_->TerrainDescriptors, 9);
    EXPECT_EQ(0.5f, desc_->TerrainDescriptors[9].MaxSpeed);

    // Speeds are held per tick and shown per second.
    ExpectShown(5.0f, Find(*tree, L"TerrainDescriptors/Water/MaxSpeed"));
}

// Checks both directions of the conversion: a held 0.5 reads as 60 degrees, and writing 90 degrees
// stores a cosine of about 0.
TEST_F(UnitDescFieldDescriptorTest, TheVisibleSectorIsACosineShownAsAnAngle) {
    desc_->VisibleSector = 0.5f;
    auto tree = TreeOf(*desc_);
    auto& sector = FindAs<descriptors::CosFieldDescriptor>(*tree, L"VisibleSector");
    EXPECT_NEAR(60.0f, *sector.GetValue(), 1e-4f);
    // SetValue takes a pointer, so the angle needs a named variable.
    const float rightAngle = 90.0f;
    sector.SetValue(&rightAngle);
    // Compared with a tolerance because 90 degrees has no exact float value in radians, so its
    // computed cosine may miss zero slightly.
    EXPECT_NEAR(0.0f, desc_->VisibleSector, 1e-6f);
}

// The range of a fire locator depends on how its descriptor came about: one built with the tree
// starts at 0, one returned by InsertItem starts at INT_MIN.
TEST_F(UnitDescFieldDescriptorTest, FireLocatorsShowFromZeroButAnInsertedOneTakesTheFullRange) {
    GunDescriptor gun;
    gun.FireLocators = {4, 7};
    desc_->Armament.GunDescs = {gun};
    auto tree = TreeOf(*desc_);
    auto& locators = FindAs<ArrayFieldDescriptor>(*tree, L"Armaments/Guns/#0/FireLocators");
    ASSERT_EQ(2u, locators.GetFields().size());
    auto& second = dynamic_cast<common::NumericFieldDescriptor<int>&>(*locators.GetFields()[1]);
    EXPECT_EQ(L"FireLocator", second.GetName());
    EXPECT_EQ(7, *second.GetValue());
    EXPECT_EQ(0, second.GetMinimum());
    EXPECT_EQ(INT_MAX, second.GetMaximum());

    // A reference to the vector itself stays valid when its elements move, so it can be used both
    // before and after the insertion.
    auto& list = desc_->Armament.GunDescs[0].FireLocators;
    auto added = locators.GetItemDescriptor()->InsertItem(&list, 2, L"FireLocator");
    // Index 2 equals the old size, so the insertion appends. The new element takes the lower end
    // of its range, INT_MIN, and 4 and 7 keep their places.
    EXPECT_EQ((std::vector<int>{4, 7, INT_MIN}), list);
    auto& number = dynamic_cast<common::NumericFieldDescriptor<int>&>(*added);
    EXPECT_EQ(INT_MIN, number.GetMinimum());
    EXPECT_EQ(INT_MAX, number.GetMaximum());
    // The address is taken after the insertion, so it is the element's final place in the list.
    EXPECT_EQ(&list[2], number.GetData());
}

} // namespace
} // namespace tree_testing
