/*
 * Tests the desc classes as a family, driven by one table that pairs a type name with its class,
 * id, export key and a function that sets its own fields. Descs come from DescManager by type
 * name, are filled with non-default values, then saved and loaded as XML and binary through the
 * helpers of DescTestSupport.h. Some tests compare whole files, others look at single elements, at
 * the nesting of the base parts or at the Lua table of a desc. The types must be registered before
 * a desc is created, which the fixture does once for the suite.
 */
#include "Common/BaseComponents/Archives/ArchiveRegistry.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/Descs/DescManager.h"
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
#include "DescTestSupport.h"

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <typeindex>

namespace {

using namespace desc_testing;
using namespace objects;

// One row of the table. The wide typeName is what DescManager creates from, while the narrow
// exportKey is what the archive writes as class_name, so the two are checked separately.
struct Kind {
    const wchar_t* typeName;
    int leafId;
    // A std::type_info cannot be copied; std::type_index wraps it so that rows can be copied into
    // the vector and compared with ==.
    std::type_index type;
    const char* exportKey;
    // Gives the kind's own fields values other than their defaults.
    std::function<void(GameObjectDesc&)> fill;
};

// Adapts a function on a concrete class to the common signature of the table, so that rows of
// different classes fit in one vector.
template <class T>
std::function<void(GameObjectDesc&)> Fill(std::function<void(T&)> fill) {
    // The function is captured by value because the returned one outlives this call. The cast to a
    // reference throws std::bad_cast if the desc is of another class, so a row used with the wrong
    // desc fails the test and writes nothing.
    return [fill](GameObjectDesc& desc) { fill(dynamic_cast<T&>(desc)); };
}

// For kinds with nothing of their own to set. It still casts, so these rows check the class in the
// same way as the filled ones, and the round trip can call fill without testing for an empty
// function.
template <class T>
std::function<void(GameObjectDesc&)> NoOwnFields() {
    return [](GameObjectDesc& desc) { (void)dynamic_cast<T&>(desc); };
}

// Built at the first call and shared by the tests. The order is part of the contract:
// KindValuesReadBack takes Airplane, Detonation and Soldier by index as 1, 4 and 13, and a row's
// leaf id is its index plus one (Airplane: index 1, id 2). Add new rows at the end, or adjust
// those indices.
const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {L"Airfield", 1, typeid(AirfieldDesc), "AirfieldDesc", NoOwnFields<AirfieldDesc>()},
        {L"Airplane", 2, typeid(AirplaneDesc), "AirplaneDesc",
         Fill<AirplaneDesc>([](AirplaneDesc& d) {
             d.ExplosionDescName = L"Detonations/sea.dsc";
             d.FallSmokeDesc = {L"smoke", 4, L"fall.psy"};
             d.AccelerationSound = L"takeoff";
             d.SlowdownSound = L"landing";
             d.FlyingHeight = 120.0f;
             d.SlowdownDistance = 90.0f;
             d.AssaultAngle = 0.5f;
             d.AssaultMinHeight = 35.0f;
             d.HeightSpeed = 0.5f;
             d.HeightAcceleration = 0.05f;
             d.AirplaneType = 2;
         })},
        {L"Bridge", 3, typeid(BridgeDesc), "BridgeDesc", Fill<BridgeDesc>([](BridgeDesc& d) {
             d.PathSurfaceDescPassable = {1, 2, 3, 0.5f};
             // Passable gets a full record and Broken a single field, while Impassable keeps its
             // defaults, so the three surfaces differ and a mix-up between them would show in the
             // saved text.
             d.PathSurfaceDescBroken.TerrainType = 7;
             d.SupplyRepairCost = 40;
             d.AshesPerHit = 0.1f;
             d.FixedHealth = 500.0f;
         })},
        {L"Cannon", 4, typeid(CannonDesc), "CannonDesc", Fill<CannonDesc>([](CannonDesc& d) {
             d.DeadAnimation = 2;
             d.MinDragging = 3;
             d.DraggingRange = 25.0f;
         })},
        {L"Detonation", 5, typeid(DetonationDesc), "DetonationDesc",
         Fill<DetonationDesc>([](DetonationDesc& d) {
             d.Damage = 300.0f;
             d.Radius = 12.0f;
             d.ObjectParticles = {L"blast.psy"};
             d.ObjectSound = L"blast";
             d.DecalSize = 4.0f;
             d.DecalSizeDispersion = 1.0f;
             d.TimeToLive = 35;
             // Touches entries 9, 12 and 0 of the thirteen, each through a different member. 12 is
             // the last valid index, so the far end of the array takes part in the round trip.
             d.Terrains[9].ParticleSystems = {L"splash.psy"};
             d.Terrains[12].Sound = L"splash";
             d.Terrains[0].DecalDescs = {L"crater.dcd"};
         })},
        {L"Effect", 6, typeid(EffectDesc), "EffectDesc", Fill<EffectDesc>([](EffectDesc& d) {
             d.ParticleSystems = {L"fire.psy", L"smoke.psy"};
             d.TimeToLive = 25;
         })},
        {L"Harbor", 7, typeid(HarborDesc), "HarborDesc", NoOwnFields<HarborDesc>()},
        {L"House", 8, typeid(HouseDesc), "HouseDesc", Fill<HouseDesc>([](HouseDesc& d) {
             // The entry must exist before its name is set, since indexing a vector does not
             // create elements.
             d.Armament.GunDescs.resize(1);
             d.Armament.GunDescs[0].Name = L"mg";
             d.Garrison = 6;
             d.DestructionRules = L"rules";
             d.AdjustVisibilityRange = 1.5f;
             d.AlarmRange = 70.0f;
             d.MicroAIMinTimeout = 15;
             d.MicroAIMaxTimeout = 45;
             d.DeadDecal = L"spot_02.dcd";
             d.RadarRadius = 300.0f;
             d.RadarSector = 1.0f;
             d.RadarAlarmShip = L"ship_alarm";
         })},
        {L"Mine", 9, typeid(MineDesc), "MineDesc", Fill<MineDesc>([](MineDesc& d) {
             d.DetonationDescName = L"Detonations/mine.dsc";
             d.Type = 1;
         })},
        {L"Obstacle", 10, typeid(ObstacleDesc), "ObstacleDesc",
         Fill<ObstacleDesc>([](ObstacleDesc& d) { d.Damage = 12.0f; })},
        {L"Ruin", 11, typeid(RuinDesc), "RuinDesc", Fill<RuinDesc>([](RuinDesc& d) {
             d.TimeToLive = 600;
             d.DecalDescs = {L"ruin.dcd"};
             d.EffectLocator = 2;
         })},
        {L"Shell", 12, typeid(ShellDesc), "ShellDesc", Fill<ShellDesc>([](ShellDesc& d) {
             d.Speed = 20.0f;
             // The round trip compares saved files and not the objects, so a member that the
             // archive leaves out, as the third text here says of itself, cannot make it fail.
             d.Traces.push_back({3, L"trail.psy", L"not stored"});
         })},
        {L"Ship", 13, typeid(ShipDesc), "ShipDesc", Fill<ShipDesc>([](ShipDesc& d) {
             d.ShipTurrets = {{L"Units/turret_a.dsc"}, {L"Units/turret_b.dsc"}};
             d.UnloadType = 2;
         })},
        {L"Soldier", 14, typeid(SoldierDesc), "SoldierDesc", Fill<SoldierDesc>([](SoldierDesc& d) {
             d.Experience = 500.0f;
             d.Type = SoldierDesc::Sapper;
             d.CanBeCrew = true;
             // SetMineTime is left alone on purpose of the table's user below: KindValuesReadBack
             // expects its default of -1 to be written and read back next to this changed value.
             d.SapperDesc.MineScanTime = 30;
             d.SapperDesc.MineDescName = L"Mines/at.dsc";
             d.SapperDesc.DisarmChance.TankDisarmChance = 0.75f;
             d.Position = SoldierDesc::Crawling;
             d.ChangePositionTime = 12;
             d.BinocularDistance = 200.0f;
             d.BinocularSector = 0.5f;
         })},
        {L"Stand", 15, typeid(StandDesc), "StandDesc", NoOwnFields<StandDesc>()},
        {L"Submarine", 16, typeid(SubmarineDesc), "SubmarineDesc",
         Fill<SubmarineDesc>([](SubmarineDesc& d) {
             d.HeightSpeed = 0.3f;
             d.HeightAcceleration = 0.01f;
         })},
        {L"Supply", 17, typeid(SupplyDesc), "SupplyDesc",
         Fill<SupplyDesc>([](SupplyDesc& d) { d.DieExplosionDesc = L"Detonations/dump.dsc"; })},
        {L"Tank", 18, typeid(TankDesc), "TankDesc",
         Fill<TankDesc>([](TankDesc& d) { d.TrackParticles = L"tracks.psy"; })},
        {L"Torpedo", 19, typeid(TorpedoDesc), "TorpedoDesc",
         Fill<TorpedoDesc>([](TorpedoDesc& d) { d.Speed = 2.0f; })},
        {L"Train", 20, typeid(TrainDesc), "TrainDesc", Fill<TrainDesc>([](TrainDesc& d) {
             d.ConnectorFront = 5;
             d.ConnectorBack = 6;
         })},
        {L"Tree", 21, typeid(TreeDesc), "TreeDesc", Fill<TreeDesc>([](TreeDesc& d) {
             d.CrownLevel = 35;
             d.LeavesEffect = L"Effects/trees/leaves.dsc";
         })},
        {L"Trench", 22, typeid(TrenchDesc), "TrenchDesc", NoOwnFields<TrenchDesc>()},
        {L"Trigger", 23, typeid(TriggerDesc), "TriggerDesc", NoOwnFields<TriggerDesc>()},
        {L"Vehicle", 24, typeid(VehicleDesc), "VehicleDesc", NoOwnFields<VehicleDesc>()},
    };
    return kinds;
}

// Common values other than the defaults; the ones a kind does not store are simply lost.
void FillCommon(GameObjectDesc& desc) {
    desc.ModelFile = L"Models/sample.xmdl";
    desc.Name = L"Sample";
    desc.Health = 250.0f;
    desc.Fuel = 30;
    desc.Transparency = 0.5f;
    desc.VehiclePassability = 40;
    desc.DecalDescs = {L"spot.dcd"};
    desc.Sounds.IdleSound = L"idle";
    desc.UnloadDelay = 15;
    desc.SupplyingRate = 0.25f;
    // The pointer form of the cast gives null for kinds that do not derive from UnitDesc, such as
    // House or Shell, and they skip the unit fields.
    if (auto* unit = dynamic_cast<UnitDesc*>(&desc)) {
        unit->UnitTypeName = L"Sample unit";
        unit->MicroAIMoveTimeout = 75;
        unit->Armour.Front = 30.0f;
    }
}

class DescClassesTest : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, so the registration is in
    // place for the tests in whatever order they run.
    static void SetUpTestSuite() { RegisterDescTypes(); }
};

TEST_F(DescClassesTest, EveryTypeNameCreatesItsClass) {
    for (const Kind& kind : Kinds()) {
        const descs::DescPtr desc = DescManager::Instance().CreateDesc(kind.typeName);
        ASSERT_TRUE(desc) << kind.exportKey;
        // For a reference to a polymorphic object typeid gives the class of the object itself, so
        // a desc made as a mere base class would fail the comparison below.
        const auto& made = *desc;
        EXPECT_EQ(std::type_index(typeid(made)), kind.type) << kind.exportKey;
        EXPECT_EQ(desc->GetObjectTypeName(), kind.typeName);
        EXPECT_EQ(dynamic_cast<GameObjectDesc&>(*desc).GetLeafId(), kind.leafId);
        // The local pointer is the sole owner of a new desc; a count of 2 would mean that its
        // creator had kept a reference too.
        EXPECT_EQ(desc->GetRefCount(), 1);
    }
}

TEST_F(DescClassesTest, EveryExportKeyResolves) {
    const std::vector<std::string> keys = poly::GetRegisteredExportKeys();
    for (const Kind& kind : Kinds())
        EXPECT_NE(std::find(keys.begin(), keys.end(), kind.exportKey), keys.end())
            << kind.exportKey;
    // The loop looks up the keys of the table; this check does not depend on the table, so it can
    // also report a key that has no row here.
    EXPECT_TRUE(poly::FindUnresolvedExportKeys().empty());
}

TEST_F(DescClassesTest, EveryKindRoundTripsInBothForms) {
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.exportKey);
        const descs::DescPtr desc = DescManager::Instance().CreateDesc(kind.typeName);
        auto& object = dynamic_cast<GameObjectDesc&>(*desc);
        // The common values go in first so that the kind's own win where both set the same name:
        // for Ruin, DecalDescs ends as ruin.dcd and not as spot.dcd.
        FillCommon(object);
        kind.fill(object);

        const std::string xml = SaveXml(desc);
        const std::string binary = SaveBinary(desc);
        // The closing quote belongs to the searched text, so a longer class name that merely
        // starts with the key does not match.
        EXPECT_NE(xml.find("class_name=\"" + std::string(kind.exportKey) + "\""),
                  std::string::npos);

        const descs::DescPtr fromXml = LoadXml(xml);
        const descs::DescPtr fromBinary = LoadBinary(binary);
        // Stops the test before the null pointers would be dereferenced below.
        ASSERT_TRUE(fromXml && fromBinary);
        const auto& readXml = *fromXml;
        const auto& readBinary = *fromBinary;
        EXPECT_EQ(std::type_index(typeid(readXml)), kind.type);
        EXPECT_EQ(std::type_index(typeid(readBinary)), kind.type);
        // Held and stored units differ (degrees, seconds), so the first re-save may move a
        // value by its last bit; from then on the files stay the same, in either form and
        // across forms.
        const std::string xmlAgain = SaveXml(fromXml);
        const std::string binaryAgain = SaveBinary(fromBinary);
        EXPECT_EQ(SaveXml(LoadXml(xmlAgain)), xmlAgain);
        EXPECT_EQ(SaveBinary(LoadBinary(binaryAgain)), binaryAgain);
        // Goes from XML to a desc, to binary, to a second desc and back to XML, so a field that
        // one form drops or rounds differently shows up as changed text.
        EXPECT_EQ(SaveXml(LoadBinary(SaveBinary(LoadXml(xmlAgain)))), xmlAgain);
        // Ties the two first reads together: the desc read from binary must give the same text as
        // the one read from XML.
        EXPECT_EQ(SaveXml(fromBinary), xmlAgain);
    }
}

// Checks actual values, because comparing a file with its own re-save would also pass if writer
// and reader both left a field out.
TEST_F(DescClassesTest, KindValuesReadBack) {
    const descs::DescPtr airplane = DescManager::Instance().CreateDesc(L"Airplane");
    // Index 1 is the Airplane row. If the rows were reordered, the cast inside fill would throw
    // here.
    Kinds()[1].fill(dynamic_cast<GameObjectDesc&>(*airplane));
    const std::string airplaneXml = SaveXml(airplane);
    // Speeds are held per tick and stored per second, at ten ticks a second: 0.5 x 10 = 5. Angles
    // are held in radians and stored in degrees: 0.5 x 57.295776 = 28.647888.
    EXPECT_EQ(ElementText(airplaneXml, "HeightSpeed"), "5");          // per second
    EXPECT_EQ(ElementText(airplaneXml, "AssaultAngle"), "28.647888"); // degrees
    const auto airplaneBack = LoadBinaryAs<AirplaneDesc>(SaveBinary(airplane));
    EXPECT_EQ(airplaneBack->FallSmokeDesc.ParticleSystem, L"fall.psy");
    EXPECT_EQ(airplaneBack->AirplaneType, 2);
    // The angle went to degrees and back in floating point, so its last bits may differ and an
    // exact comparison would be too strict.
    EXPECT_NEAR(airplaneBack->AssaultAngle, 0.5f, 1e-6);

    const descs::DescPtr soldier = DescManager::Instance().CreateDesc(L"Soldier");
    Kinds()[13].fill(dynamic_cast<GameObjectDesc&>(*soldier));
    const std::string soldierXml = SaveXml(soldier);
    // Times are held in ticks of a tenth of a second: 30 ticks are stored as 3 and 12 as 1.2. The
    // unset value -1 gets no special case and is stored as -0.1, which must read back as exactly
    // -1.
    EXPECT_EQ(ElementText(soldierXml, "MineScanTime"), "3");
    EXPECT_EQ(ElementText(soldierXml, "SetMineTime"), "-0.1");
    EXPECT_EQ(ElementText(soldierXml, "ChangePositionTime"), "1.2");
    const auto soldierBack = LoadXmlAs<SoldierDesc>(soldierXml);
    EXPECT_EQ(soldierBack->SapperDesc.SetMineTime, -1);
    EXPECT_EQ(soldierBack->SapperDesc.MineScanTime, 30);
    EXPECT_EQ(soldierBack->SapperDesc.DisarmChance.TankDisarmChance, 0.75f);
    EXPECT_EQ(soldierBack->ChangePositionTime, 12);

    const descs::DescPtr detonation = DescManager::Instance().CreateDesc(L"Detonation");
    Kinds()[4].fill(dynamic_cast<GameObjectDesc&>(*detonation));
    const auto detonationBack = LoadBinaryAs<DetonationDesc>(SaveBinary(detonation));
    EXPECT_EQ(detonationBack->Terrains[9].ParticleSystems,
              std::vector<std::wstring>{L"splash.psy"});
    EXPECT_EQ(detonationBack->Terrains[12].Sound, L"splash");
    EXPECT_EQ(detonationBack->TimeToLive, 35);
}

TEST_F(DescClassesTest, KindsStoreOnlyTheirOwnItems) {
    // The direct children of the Desc element for a new desc of the kind. The vectors are compared
    // whole, so the order and number of the elements count as well as their names.
    struct Shape {
        const wchar_t* typeName;
        std::vector<std::string> items;
    };
    const Shape shapes[] = {
        {L"Detonation",
         {"Damage", "Radius", "ObjectParticles", "ObjectSound", "DecalSize", "DecalSizeDispersion",
          "Terrains", "TimeToLive"}},
        {L"Effect", {"Sounds", "ParticleSystems", "TimeToLive"}},
        {L"Ruin",
         {"Sounds", "TimeToLive", "Transparency", "Passability", "HumanPassability", "RuinDescs",
          "DecalDescs", "EffectDescs", "EffectLocator"}},
        {L"Trigger", {}},
        {L"Tank", {"BaseType", "TrackParticles"}},
        {L"House",
         {"BaseType", "Armament", "Garrison", "DestructionRules", "AdjustVisibilityRange",
          "AlarmRange", "MicroAIMinTimeout", "MicroAIMaxTimeout", "RoofBreakEffect",
          "WallBreakEffect", "SmokeHouseEffect", "DeadDecal", "DamageToInside", "AshesPerHit",
          "RadarRadius", "RadarSector", "RadarAlarm", "RadarAlarmVoice", "RadarAlarmShip"}},
        {L"Airplane",
         {"BaseType", "ExplosionDescName", "FallSmokeDesc", "AccelerationSound", "SlowdownSound",
          "FlyingHeight", "SlowdownDistance", "AssaultAngle", "AssaultMinHeight", "HeightSpeed",
          "HeightAcceleration", "AirplaneType"}},
        {L"Bridge",
         {"BaseType", "PathSurfaceDescPassable", "PathSurfaceDescImpassable",
          "PathSurfaceDescBroken", "AshesPerHit", "SupplyRepairCost", "FixedHealth"}},
        {L"Soldier",
         {"BaseType", "Experience", "SoldierType", "CanBeCrew", "CanBePilot", "SapperDesc",
          "FirePosition", "ChangePositionTime", "BinocularDistance", "BinocularSector"}},
        {L"Shell", {"BaseType"}},
        {L"Ship", {"BaseType", "ShipTurrets", "UnloadType"}},
    };
    for (const Shape& shape : shapes) {
        // No filling is needed, since the lists expect elements for fields that still have their
        // defaults.
        const std::string xml = SaveXml(DescManager::Instance().CreateDesc(shape.typeName));
        EXPECT_EQ(ChildElements(xml, "Desc"), shape.items) << common::ToAnsi(shape.typeName);
    }
    const std::string shell = SaveXml(DescManager::Instance().CreateDesc(L"Shell"));
    // Speed and Traces sit inside BaseType beside the common part, which is why the list for Shell
    // above has a single entry. The extra parentheses keep the commas within the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(ChildElements(shell, "BaseType"),
              (std::vector<std::string>{"GameObjectDesc", "Speed", "Traces"}));
    EXPECT_EQ(ElementText(shell, "Speed"), "150");
}

TEST_F(DescClassesTest, MineNestsTheCommonPartOneLevelLessThanObstacle) {
    const std::string mine = SaveXml(DescManager::Instance().CreateDesc(L"Mine"));
    const std::string obstacle = SaveXml(DescManager::Instance().CreateDesc(L"Obstacle"));
    EXPECT_EQ(ChildElements(obstacle, "Desc"), (std::vector<std::string>{"BaseType", "Damage"}));
    EXPECT_EQ(ChildElements(obstacle, "BaseType"), std::vector<std::string>{"GameObjectDesc"});
    EXPECT_EQ(ChildElements(mine, "Desc"),
              (std::vector<std::string>{"BaseType", "DetonationDescName", "Type"}));
    // ModelFile is the first item of the common part. Finding it directly under BaseType shows
    // that no GameObjectDesc element stands between, as it does for the obstacle.
    EXPECT_EQ(ChildElements(mine, "BaseType").front(), "ModelFile");
    EXPECT_EQ(ElementText(obstacle, "Damage"), "100");
}

// The desc is saved as created, so these values come from creation alone. The House row of the
// table sets other values for DeadDecal, AlarmRange and the two timeouts.
TEST_F(DescClassesTest, NewHouseWritesItsDefaultEffects) {
    const std::string xml = SaveXml(DescManager::Instance().CreateDesc(L"House"));
    EXPECT_EQ(ElementText(xml, "RoofBreakEffect"), "Effects/buildings/roof_break.dsc");
    EXPECT_EQ(ElementText(xml, "WallBreakEffect"), "Effects/buildings/stone_brick_big.dsc");
    EXPECT_EQ(ElementText(xml, "SmokeHouseEffect"), "Effects/smoke/house_bigger.dsc");
    EXPECT_EQ(ElementText(xml, "DeadDecal"), "spot_08.dcd");
    EXPECT_EQ(ElementText(xml, "MicroAIMinTimeout"), "2");
    EXPECT_EQ(ElementText(xml, "MicroAIMaxTimeout"), "5");
    EXPECT_EQ(ElementText(xml, "AlarmRange"), "50");
}

// A trigger writes no items, so a change made through Lua lives in the object but not in its
// files, and a loaded trigger has the defaults again.
TEST_F(DescClassesTest, TriggerKeepsTheCommonDefaults) {
    Lua lua;
    const descs::DescPtr trigger = DescManager::Instance().CreateDesc(L"Trigger");
    ExportToGlobal(lua, *trigger);
    RunLua(lua, "d.Health = 5; d.Name = 'zone'");
    ImportFromGlobal(lua, *trigger);
    // Shows that the script's value did reach the desc. Without this check, the 100 expected after
    // loading could simply mean that the import had done nothing.
    EXPECT_EQ(dynamic_cast<TriggerDesc&>(*trigger).Health, 5.0f);
    for (const auto& read : {LoadXmlAs<TriggerDesc>(SaveXml(trigger)),
                             LoadBinaryAs<TriggerDesc>(SaveBinary(trigger))}) {
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Health, 100.0f);
        EXPECT_EQ(read->Name, L"");
        EXPECT_EQ(read->UnitType, 1);
    }
}

TEST_F(DescClassesTest, DetonationTerrainsHoldThirteenEntries) {
    const DetonationDesc detonation;
    const std::string xml = SaveValue<poly::XmlOArchive>(detonation);
    const std::size_t terrains = xml.find("<Terrains>");
    // The search starts at Terrains because ObjectParticles, written earlier, has a count of its
    // own. 17 is the length of the whole count element: 7 for the opening tag, 2 digits and 8 for
    // the closing tag.
    EXPECT_EQ(xml.substr(xml.find("<count>", terrains), 17), "<count>13</count>");
    std::string tooMany = xml;
    // The new text is as long as the old, so no other position in the file moves.
    tooMany.replace(tooMany.find("<count>13</count>", terrains), 17, "<count>14</count>");
    const std::size_t end = tooMany.find("</Terrains>");
    // Inserts at the start of the line that holds the closing tag, thus after the last item. With
    // a complete fourteenth item present, the count of 14 is true, and the exception comes from
    // the size and not from a missing element.
    tooMany.insert(tooMany.rfind('\n', end) + 1,
                   "<item><ParticleSystems><count>0</count><item_version>0</item_version>"
                   "</ParticleSystems><Sound></Sound><DecalDescs><count>0</count>"
                   "<item_version>0</item_version></DecalDescs></item>\n");
    DetonationDesc refused;
    EXPECT_THROW(LoadValue<poly::XmlIArchive>(tooMany, refused), boost::archive::archive_exception);
}

TEST_F(DescClassesTest, UnitKindsShowTheUnitTable) {
    Lua lua;
    for (const wchar_t* name : {L"Tank", L"Soldier", L"Airplane", L"Cannon", L"Ship", L"Harbor"}) {
        const descs::DescPtr desc = DescManager::Instance().CreateDesc(name);
        ExportToGlobal(lua, *desc);
        EXPECT_EQ(LuaNumber(lua, "d.MicroAIMoveTimeout"), 10.0) << common::ToAnsi(name);
        EXPECT_FALSE(LuaIsNil(lua, "d.Armament")) << common::ToAnsi(name);
    }
    for (const wchar_t* name : {L"House", L"Bridge", L"Effect", L"Shell", L"Detonation"}) {
        const descs::DescPtr desc = DescManager::Instance().CreateDesc(name);
        ExportToGlobal(lua, *desc);
        // Reading a common field first shows that the table was exported, so the nil below means a
        // missing field. As the Lua state is shared with the loop above, it also shows that
        // nothing of the last unit's table is left. Detonation has Health here although its file
        // does not store it.
        EXPECT_EQ(LuaNumber(lua, "d.Health"), 100.0) << common::ToAnsi(name);
        EXPECT_TRUE(LuaIsNil(lua, "d.MicroAIMoveTimeout")) << common::ToAnsi(name);
    }
}

} // namespace
