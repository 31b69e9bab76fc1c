// An edit made through a desc's tree is an edit of the desc: it is what the desc's files keep.
#include "../Descs/DescTestSupport.h"
#include "Common/GameComponents/FieldDescriptors/ArrayFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descs/AirfieldDesc.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Descs/BridgeDesc.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/EffectDesc.h"
#include "Common/GameComponents/GameObjects/Descs/HarborDesc.h"
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/Descs/MineDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ObstacleDesc.h"
#include "Common/GameComponents/GameObjects/Descs/RuinDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShellDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/StandDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SubmarineDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TorpedoDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TrainDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TreeDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TriggerDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "SchemesFolder.h"
#include "TreeExpectations.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Inside the helpers' namespace: the unity build puts test files side by side, and their
// file-level names must not meet those of other files.
namespace tree_testing {
namespace {

using namespace objects;
using common::ArrayFieldDescriptor;

// One edit: the field to change, named by its path from the root of the tree with slashes between
// the levels, and the value to give it.
struct TreeEdit {
    const wchar_t* path;
    // The type held here has to suit the field: a float for numbers with a fraction, an int for
    // whole numbers and choices, a wstring for text.
    Shown value;
    // What the field shows afterwards, where it differs from what was set (a time is kept in
    // whole ticks, a choice of sound by its text).
    std::optional<Shown> shown = std::nullopt;
};

// A trigger's file holds none of its fields: what its tree edits lives only as long as the
// desc in memory.
enum class EditsStored { Yes, No };

// A desc with the edits to make on it. The pointer is shared, so the desc can be changed even
// through a const KindTreeEdits.
struct KindTreeEdits {
    descs::DescPtr desc;
    std::vector<TreeEdit> edits;
    // By default the edits are expected in both file forms; the trigger row is the one that says
    // otherwise.
    EditsStored stored = EditsStored::Yes;
};

// Makes a new desc of each kind at every call, so edits do not carry over from one call to the
// next. Each value should differ from the default of its field, or the field would read back
// correctly without having been saved.
std::vector<KindTreeEdits> TreeEditsOfEveryKind() {
    // Holds letters beyond ASCII, so both file forms have to keep more than plain characters.
    const std::wstring text = L"Grüße";
    return {
        {MakeDesc<AirfieldDesc>(), {{L"UnitTypeName", text}, {L"Armor/Side", 12.5f}}},
        {MakeDesc<AirplaneDesc>(),
         {{L"AssaultAngle", 30.0f},
          {L"FallSmokeDescriptor/Locator", 7},
          {L"HeightSpeed", 4.0f},
          {L"AirplaneType", 3}}},
        {MakeDesc<BridgeDesc>(),
         {{L"PathSurfaseDescPassable/VehiclePassabiulity", 40},
          {L"PathSurfaceDescBroken/TerrainType", 9},
          {L"FixedHealth", 75.0f}}},
        {MakeDesc<CannonDesc>(), {{L"DraggingRange", 12.5f}, {L"MinDragging", 2}}},
        {MakeDesc<DetonationDesc>(),
         {{L"TimeToLive", 2.37f, Shown(2.3f)}, {L"ObjectSound", 1}, {L"DecalSize", 3.0f}}},
        {MakeDesc<EffectDesc>(), {{L"TimeToLive", 1.5f}, {L"Sounds/DeathSound", 2}}},
        {MakeDesc<HarborDesc>(), {{L"Armor/Front", 80.0f}, {L"TurnAcceleration", 0.5f}}},
        {MakeDesc<HouseDesc>(),
         {{L"RadarSector", 45.0f}, {L"Garrison", 6}, {L"DeadDecal", std::wstring(L"ruin.dcd")}}},
        {MakeDesc<MineDesc>(), {{L"Type", 1}}},
        {MakeDesc<ObstacleDesc>(), {{L"Damage", 250.0f}}},
        {MakeDesc<RuinDesc>(), {{L"TimeToLive", 12.0f}, {L"VehiclePassability", 20}}},
        {MakeDesc<ShellDesc>(), {{L"Speed", 300.0f}}},
        {MakeDesc<ShipDesc>(), {{L"UnloadType", 2}}},
        {MakeDesc<SoldierDesc>(),
         {{L"SapperDesc/MineDisarmChance/TankDisarmChance", 0.35f},
          {L"SapperDesc/SetMineTime", 4.0f},
          {L"FirePosition", 2},
          {L"CanBePilot", 7, Shown(1)}}},
        {MakeDesc<StandDesc>(), {{L"Health", 350.0f}, {L"Sounds/IdleSound", 1}}},
        {MakeDesc<SubmarineDesc>(), {{L"WaterDepth", 3.5f}}},
        {MakeDesc<SupplyDesc>(), {{L"DieExplosionDesc", std::wstring(L"Detonations/depot.dsc")}}},
        {MakeDesc<TankDesc>(),
         {{L"TrackParticles", std::wstring(L"tracks.psy")},
          {L"TerrainDescriptors/Sand/MaxSpeed", 4.5f},
          {L"VisibleSector", 120.0f},
          {L"AcknowledgeSound/Attack", 2}}},
        {MakeDesc<TorpedoDesc>(), {{L"Speed", 20.0f}}},
        {MakeDesc<TrainDesc>(), {{L"ConnectorBack", 5}}},
        {MakeDesc<TreeDesc>(),
         {{L"CrownLevel", 35}, {L"LeavesEffect", std::wstring(L"Effects/trees/autumn.dsc")}}},
        {MakeDesc<TrenchDesc>(), {{L"CollisionType", 2}}},
        {MakeDesc<TriggerDesc>(), {{L"VisibilityType", 1}}, EditsStored::No},
        {MakeDesc<VehicleDesc>(),
         {{L"MicroAIMoveTimeout", 7.5f},
          {L"IsAmphibian", 1},
          {L"RegenerateTimeOut", 0.25f, Shown(0.2f)}}},
    };
}

// Prepares what the descs and their trees need before a test body runs: the desc types are
// registered, so that loading can create them by type, and a schemes file is written.
class DescriptorEditTest : public ::testing::Test {
protected:
    DescriptorEditTest() {
        desc_testing::RegisterDescTypes();
        schemes_.WriteSchemes("[Tank1]\r\n[Tank2]\r\n");
    }

    // A member, so the folder is there before the constructor body writes to it and stays until
    // the test is over.
    descriptor_testing::SchemesFolder schemes_;
};

// Builds a new tree from the desc instead of reusing the one that made the edits. What it shows
// must therefore come from the desc itself and not from a value left in an old descriptor.
void ExpectTreeEdits(descs::BasicDesc& desc, const std::vector<TreeEdit>& edits) {
    auto tree = TreeOf(desc);
    for (const TreeEdit& edit : edits) {
        SCOPED_TRACE(testing::Message() << std::string(edit.path, edit.path + wcslen(edit.path)));
        // Falls back to the value that was set when no other is given. A TimeToLive of 2.37 is
        // kept as 23 ticks and so has to show 2.3, while a DecalSize of 3.0 comes back as it was.
        ExpectShown(edit.shown.value_or(edit.value), Find(*tree, edit.path));
    }
}

// Follows each kind through the same steps: save it untouched, edit it through a tree, check it in
// memory, then check it again after a round trip through XML and through the binary form.
TEST_F(DescriptorEditTest, EditsThroughTheTreeAreKeptByBothFileForms) {
    const std::vector<KindTreeEdits> kinds = TreeEditsOfEveryKind();
    // Guards the table: a kind that is added or dropped has to be noticed here.
    ASSERT_EQ(24u, kinds.size());
    for (const KindTreeEdits& kind : kinds) {
        const std::wstring& type = kind.desc->GetObjectTypeName();
        SCOPED_TRACE(testing::Message() << std::string(type.begin(), type.end()));
        // Must be taken before the edits, as it is what the later saves are compared with.
        const std::string untouched = desc_testing::SaveXml(kind.desc);
        {
            // The tree lives in a block of its own and is gone before the desc is checked and
            // saved, so nothing can depend on it still being there.
            auto tree = TreeOf(*kind.desc);
            for (const TreeEdit& edit : kind.edits)
                SetShown(Find(*tree, edit.path), edit.value);
        }
        ExpectTreeEdits(*kind.desc, kind.edits);
        if (kind.stored == EditsStored::No) {
            // The edits have just been seen in memory, yet the saved text must be the same as
            // before. There is nothing to find after loading, so the round trips are skipped.
            EXPECT_EQ(untouched, desc_testing::SaveXml(kind.desc));
            continue;
        }
        // Shows that the edits reached the file at all. If every edit matched what the desc
        // already held, the round trips below would prove nothing.
        EXPECT_NE(untouched, desc_testing::SaveXml(kind.desc));

        // The loaded desc is a temporary, but it lives until the whole call has returned, so
        // passing a reference to it is sound.
        ExpectTreeEdits(*desc_testing::LoadXml(desc_testing::SaveXml(kind.desc)), kind.edits);
        ExpectTreeEdits(*desc_testing::LoadBinary(desc_testing::SaveBinary(kind.desc)), kind.edits);
    }
}

// Covers lists, which the table of edits leaves out: an element first has to be inserted through
// the descriptor of the list's items before its fields can be set.
TEST_F(DescriptorEditTest, ElementsInsertedThroughTheTreeAreSaved) {
    auto tank = MakeDesc<TankDesc>();
    {
        auto tree = TreeOf(*tank);
        auto& guns = FindAs<ArrayFieldDescriptor>(*tree, L"Armaments/Guns");
        // The item descriptor is given the list to insert into, the position and a name. It
        // returns the descriptor of the new element, through which the fields are then set.
        auto gun = guns.GetItemDescriptor()->InsertItem(&tank->Armament.GunDescs, 0, L"Gun");
        SetShown(Find(*gun, L"Name"), std::wstring(L"KwK 40"));
        SetShown(Find(*gun, L"ReloadTime"), 6.5f);
        auto& locators = FindAs<ArrayFieldDescriptor>(*gun, L"FireLocators");
        // The gun must have been inserted by now, since this takes the address of the locator list
        // inside GunDescs[0].
        auto locator = locators.GetItemDescriptor()->InsertItem(
            &tank->Armament.GunDescs[0].FireLocators, 0, L"FireLocator");
        SetShown(*locator, 12);
        // With a gun the armament keeps the rest of its values too.
        SetShown(Find(*tree, L"Armaments/Ammo1"), 30);
        // Kept in whole ticks like other times: 4.25 becomes 42 ticks, which is why 4.2 is
        // expected after loading.
        SetShown(Find(*tree, L"Armaments/FiringTimeOut"), 4.25f);
        SetShown(Find(*tree, L"Armaments/GrenadeSecondaryFire"), 1);

        auto& seats = FindAs<ArrayFieldDescriptor>(*tree, L"CrewDescriptors");
        // Nothing is set on this seat, so the values checked later are the ones a new seat starts
        // with.
        seats.GetItemDescriptor()->InsertItem(&tank->CrewDescriptors, 0, L"CrewDescriptor");
        auto& exhausts = FindAs<ArrayFieldDescriptor>(*tree, L"Exhausts");
        auto exhaust = exhausts.GetItemDescriptor()->InsertItem(&tank->Exhausts, 0, L"Exhaust");
        SetShown(Find(*exhaust, L"ParticleSystem"), std::wstring(L"smoke.psy"));
    }
    // Both loaded descs are held by the braced list for the whole loop, and the same checks run on
    // each.
    for (const descs::DescPtr& loaded :
         {desc_testing::LoadXml(desc_testing::SaveXml(tank)),
          desc_testing::LoadBinary(desc_testing::SaveBinary(tank))}) {
        auto tree = TreeOf(*loaded);
        // The step #0 picks the first element of a list. The gun was inserted under the name Gun,
        // but after loading it goes by the value of its Name field.
        EXPECT_EQ(L"KwK 40", Find(*tree, L"Armaments/Guns/#0").GetName());
        ExpectShown(6.5f, Find(*tree, L"Armaments/Guns/#0/ReloadTime"));
        ExpectShown(12, Find(*tree, L"Armaments/Guns/#0/FireLocators/#0"));
        ExpectShown(30, Find(*tree, L"Armaments/Ammo1"));
        ExpectShown(4.2f, Find(*tree, L"Armaments/FiringTimeOut"));
        ExpectShown(1, Find(*tree, L"Armaments/GrenadeSecondaryFire"));
        // The untouched seat has to come back with its starting values, 3 and -1, rather than with
        // zeros.
        ExpectShown(3, Find(*tree, L"CrewDescriptors/#0/Animation"));
        ExpectShown(-1, Find(*tree, L"CrewDescriptors/#0/Locator"));
        ExpectShown(std::wstring(L"smoke.psy"), Find(*tree, L"Exhausts/#0/ParticleSystem"));
        // An exhaust is listed by its index, here 0, and not by the name given on insertion.
        EXPECT_EQ(L"0 - ", Find(*tree, L"Exhausts/#0").GetName());
    }
}

} // namespace
} // namespace tree_testing
