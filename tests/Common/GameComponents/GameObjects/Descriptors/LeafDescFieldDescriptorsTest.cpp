/*
 * Compares the descriptor trees of 24 desc kinds with tables of expected children, then checks the
 * structures, enumerations and lists particular to some of them. LeafKinds pairs a fresh desc with
 * the children its kind adds, and the first test puts the common or unit children in front of
 * these before calling ExpectChildren. The later tests fill a desc, build its tree and reach
 * nested descriptors through FindAs with a slash-separated path. Vectors are filled before TreeOf
 * runs, because the tree makes children for the elements it finds and points into them. The last
 * test runs in a process of its own, since it depends on no tree having been built earlier.
 */
#include "Common/GameComponents/FieldDescriptors/ArrayFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/FileFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/StringEnumFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descriptors/DescEnumTables.h"
#include "Common/GameComponents/GameObjects/Descriptors/DetonationEffectFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descriptors/FileKinds.h"
#include "Common/GameComponents/GameObjects/Descriptors/GameObjectDescFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descriptors/ShellObjectFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descriptors/UnitKindFieldDescriptors.h"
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

#include <cstdlib>
#include <string>
#include <vector>

// Inside the helpers' namespace: the unity build puts test files side by side, and their
// file-level names must not meet those of other files.
namespace tree_testing {
namespace {

using namespace objects;
using common::ArrayFieldDescriptor;
using common::StructFieldDescriptor;
namespace descriptors = objects::descriptors;

// All thirteen terrain types, in code order; the ground types are the first ten.
const wchar_t* const kLeafTreeTerrains[] = {
    L"No_pasaran", L"Heavy_going", L"Asphalt", L"Rut",  L"Sand",  L"Swampland", L"Dirt",
    L"Grass",      L"Stones",      L"Water",   L"Unit", L"House", L"AntiAir"};

// Where a kind's tree starts: the common fields, the unit tree, or nothing but the desc.
enum class TreeStart { Common, Unit, Bare };

// One row of the table of kinds: a desc, the name its tree must carry, and the children expected
// after those that start implies.
struct LeafKind {
    const wchar_t* treeName;
    // Holds a reference for as long as the row exists, so a tree built from it can point into the
    // desc.
    boost::intrusive_ptr<GameObjectDesc> desc;
    TreeStart start;
    // Children particular to the kind, in tree order. Empty for kinds such as HarborDesc that add
    // nothing to their start.
    Children own;
};

// Shortens the rows of the table below. It is undefined again at the end, because a macro ignores
// namespaces and would reach the test files that follow in a unity build.
#define OWN(Type, field) TREE_MEMBER(Type, field)

// Builds the table anew on each call, with newly made descs, so changes to one result do not show
// in another.
std::vector<LeafKind> LeafKinds() {
    using Airplane = AirplaneDesc;
    using Soldier = SoldierDesc;
    // The text in an entry is the name the tree shows, which need not be the member's: SoldierType
    // edits Type, and ParticleSystemNames edits ParticleSystems. The numbers closing an Int or
    // Float entry are step, minimum and maximum, so CrownLevel moves by 5 between 0 and 100. The
    // order of entries is the order expected in the tree. ShellDesc and TorpedoDesc repeat the
    // same two entries because both take them from ShellObjectDesc.
    return {
        {L"AirfieldDesc", MakeDesc<AirfieldDesc>(), TreeStart::Unit, {}},
        {L"AirplaneDesc",
         MakeDesc<AirplaneDesc>(),
         TreeStart::Unit,
         {File(L"ExplosionDescName", OWN(Airplane, ExplosionDescName), Files::Descs,
               L"Detonations"),
          Structure(L"FallSmokeDescriptor", OWN(Airplane, FallSmokeDesc)),
          Text(L"AccelerationSound", OWN(Airplane, AccelerationSound)),
          Text(L"SlowdownSound", OWN(Airplane, SlowdownSound)),
          Float(L"FlyingHeight", OWN(Airplane, FlyingHeight), 1, 1, FLT_MAX),
          Angle(L"AssaultAngle", OWN(Airplane, AssaultAngle)),
          Float(L"AssaultMinHeight", OWN(Airplane, AssaultMinHeight), 1, 1, FLT_MAX),
          Speed(L"HeightSpeed", OWN(Airplane, HeightSpeed)),
          Speed(L"HeightAcceleration", OWN(Airplane, HeightAcceleration)),
          Enum(L"AirplaneType", OWN(Airplane, AirplaneType), descriptors::AirplaneTypeItems())}},
        {L"BridgeDesc",
         MakeDesc<BridgeDesc>(),
         TreeStart::Common,
         {Structure(L"PathSurfaseDescPassable", OWN(BridgeDesc, PathSurfaceDescPassable)),
          Structure(L"PathSurfaceDescImpassable", OWN(BridgeDesc, PathSurfaceDescImpassable)),
          Structure(L"PathSurfaceDescBroken", OWN(BridgeDesc, PathSurfaceDescBroken)),
          Float(L"AshesPerHit", OWN(BridgeDesc, AshesPerHit), 0.01f, 0, 1),
          Int(L"SupplyRepairCost", OWN(BridgeDesc, SupplyRepairCost), 1, 0, INT_MAX),
          Float(L"FixedHealth", OWN(BridgeDesc, FixedHealth), 1, 0, FLT_MAX)}},
        {L"CannonDesc",
         MakeDesc<CannonDesc>(),
         TreeStart::Unit,
         {Int(L"DeadAnimation", OWN(CannonDesc, DeadAnimation), 1, -1, INT_MAX),
          Int(L"MinDragging", OWN(CannonDesc, MinDragging), 1, -1, INT_MAX),
          Float(L"DraggingRange", OWN(CannonDesc, DraggingRange), 0.1f, 0, FLT_MAX)}},
        {L"DetonationDesc",
         MakeDesc<DetonationDesc>(),
         TreeStart::Bare,
         {Float(L"Damage", OWN(DetonationDesc, Damage), 1, 0, FLT_MAX),
          Float(L"Radius", OWN(DetonationDesc, Radius), 1, 0, FLT_MAX),
          FileList(L"ObjectParticles", OWN(DetonationDesc, ObjectParticles), L"ObjectParticle",
                   descriptors::ParticleSystemFileKind()),
          Sound(L"ObjectSound", OWN(DetonationDesc, ObjectSound)),
          Float(L"DecalSize", OWN(DetonationDesc, DecalSize), 1, -1, FLT_MAX),
          Float(L"DecalSizeDispersion", OWN(DetonationDesc, DecalSizeDispersion), 0.5f, 0, FLT_MAX),
          FixedStructureList(L"Terrains", OWN(DetonationDesc, Terrains), L"Terrain",
                             descriptors::DetonationTerrainItemDescriptor()),
          Time(L"TimeToLive", OWN(DetonationDesc, TimeToLive))}},
        {L"EffectDesc",
         MakeDesc<EffectDesc>(),
         TreeStart::Bare,
         {Structure(L"Sounds", OWN(EffectDesc, Sounds)),
          FileList(L"ParticleSystemNames", OWN(EffectDesc, ParticleSystems), L"ParticleSystemName",
                   descriptors::EffectParticleSystemFileKind()),
          Time(L"TimeToLive", OWN(EffectDesc, TimeToLive))}},
        {L"HarborDesc", MakeDesc<HarborDesc>(), TreeStart::Unit, {}},
        {L"HouseDesc",
         MakeDesc<HouseDesc>(),
         TreeStart::Common,
         {Structure(L"Armaments", OWN(HouseDesc, Armament)),
          Int(L"Garrison", OWN(HouseDesc, Garrison), 1, 0, INT_MAX),
          Text(L"DestructionRules", OWN(HouseDesc, DestructionRules)),
          Float(L"AdjustVisibilityRange", OWN(HouseDesc, AdjustVisibilityRange), 1, 0, FLT_MAX),
          Float(L"AlarmRange", OWN(HouseDesc, AlarmRange), 1, 0, FLT_MAX),
          Time(L"MicroAIMinTimeout", OWN(HouseDesc, MicroAIMinTimeout)),
          Time(L"MicroAIMaxTimeout", OWN(HouseDesc, MicroAIMaxTimeout)),
          File(L"RoofBreakEffect", OWN(HouseDesc, RoofBreakEffect), Files::Descs),
          File(L"WallBreakEffect", OWN(HouseDesc, WallBreakEffect), Files::Descs),
          File(L"SmokeHouseEffect", OWN(HouseDesc, SmokeHouseEffect), Files::Descs),
          File(L"DeadDecal", OWN(HouseDesc, DeadDecal), Files::Decals),
          Float(L"DamageToInside", OWN(HouseDesc, DamageToInside), 0.01f, 0, 1),
          Float(L"AshesPerHit", OWN(HouseDesc, AshesPerHit), 1, 0, FLT_MAX),
          Float(L"RadarRadius", OWN(HouseDesc, RadarRadius), 1, -1, FLT_MAX),
          Angle(L"RadarSector", OWN(HouseDesc, RadarSector)),
          Text(L"RadarAlarm", OWN(HouseDesc, RadarAlarm)),
          Text(L"RadarAlarmVoice", OWN(HouseDesc, RadarAlarmVoice)),
          Text(L"RadarAlarmShip", OWN(HouseDesc, RadarAlarmShip))}},
        {L"MineDesc",
         MakeDesc<MineDesc>(),
         TreeStart::Common,
         {File(L"DetonationDescName", OWN(MineDesc, DetonationDescName), Files::Descs,
               L"Detonations"),
          Enum(L"Type", OWN(MineDesc, Type), descriptors::MineTypeItems())}},
        {L"ObstacleDesc",
         MakeDesc<ObstacleDesc>(),
         TreeStart::Common,
         {Float(L"Damage", OWN(ObstacleDesc, Damage), 1, 1, FLT_MAX)}},
        {L"RuinDesc",
         MakeDesc<RuinDesc>(),
         TreeStart::Bare,
         {Time(L"TimeToLive", OWN(RuinDesc, TimeToLive)),
          Float(L"Transparency", OWN(RuinDesc, Transparency), 0.01f, 0, 1),
          Int(L"VehiclePassability", OWN(RuinDesc, VehiclePassability), 1, 0, 100),
          Int(L"HumanPassability", OWN(RuinDesc, HumanPassability), 1, 0, 100),
          FileList(L"RuinDescs", OWN(RuinDesc, RuinDescs), L"RuinDesc",
                   descriptors::DescFileKind()),
          FileList(L"DecalDescs", OWN(RuinDesc, DecalDescs), L"DecalDesc",
                   descriptors::DecalFileKind()),
          FileList(L"EffectDescs", OWN(RuinDesc, EffectDescs), L"EffectDesc",
                   descriptors::DescFileKind()),
          Int(L"EffectLocator", OWN(RuinDesc, EffectLocator), 1, -1, INT_MAX)}},
        {L"ShellDesc",
         MakeDesc<ShellDesc>(),
         TreeStart::Common,
         {Speed(L"Speed", OWN(ShellObjectDesc, Speed)),
          StructureList(L"Traces", OWN(ShellObjectDesc, Traces), L"Trace",
                        descriptors::ShellTraceItemDescriptor())}},
        {L"ShipDesc",
         MakeDesc<ShipDesc>(),
         TreeStart::Unit,
         {StructureList(L"ShipTurrets", OWN(ShipDesc, ShipTurrets), L"ShipTurret",
                        descriptors::ShipTurretItemDescriptor()),
          Enum(L"UnloadType", OWN(ShipDesc, UnloadType), descriptors::ShipUnloadTypeItems())}},
        {L"SoldierDesc",
         MakeDesc<SoldierDesc>(),
         TreeStart::Unit,
         {Float(L"Experience", OWN(Soldier, Experience), 0.1f, 0, FLT_MAX),
          Enum(L"SoldierType", OWN(Soldier, Type), descriptors::SoldierTypeItems()),
          Bool(L"CanBeCrew", OWN(Soldier, CanBeCrew)),
          Bool(L"CanBePilot", OWN(Soldier, CanBePilot)),
          Structure(L"SapperDesc", OWN(Soldier, SapperDesc)),
          Enum(L"FirePosition", OWN(Soldier, Position), descriptors::FirePositionItems()),
          Time(L"ChangePositionTime", OWN(Soldier, ChangePositionTime)),
          Float(L"BinocularDistance", OWN(Soldier, BinocularDistance), 1, 0, FLT_MAX),
          Angle(L"BinocularSector", OWN(Soldier, BinocularSector))}},
        {L"StandDesc", MakeDesc<StandDesc>(), TreeStart::Common, {}},
        {L"SubmarineDesc", MakeDesc<SubmarineDesc>(), TreeStart::Unit, {}},
        {L"SupplyDesc",
         MakeDesc<SupplyDesc>(),
         TreeStart::Common,
         {File(L"DieExplosionDesc", OWN(SupplyDesc, DieExplosionDesc), Files::Descs,
               L"Detonations")}},
        {L"TankDesc",
         MakeDesc<TankDesc>(),
         TreeStart::Unit,
         {File(L"TrackParticles", OWN(TankDesc, TrackParticles), Files::Particles)}},
        {L"TorpedoDesc",
         MakeDesc<TorpedoDesc>(),
         TreeStart::Common,
         {Speed(L"Speed", OWN(ShellObjectDesc, Speed)),
          StructureList(L"Traces", OWN(ShellObjectDesc, Traces), L"Trace",
                        descriptors::ShellTraceItemDescriptor())}},
        {L"TrainDesc",
         MakeDesc<TrainDesc>(),
         TreeStart::Unit,
         {Int(L"ConnectorFront", OWN(TrainDesc, ConnectorFront), 1, INT_MIN, INT_MAX),
          Int(L"ConnectorBack", OWN(TrainDesc, ConnectorBack), 1, INT_MIN, INT_MAX)}},
        {L"TreeDesc",
         MakeDesc<TreeDesc>(),
         TreeStart::Common,
         {Int(L"CrownLevel", OWN(TreeDesc, CrownLevel), 5, 0, 100),
          File(L"WaveEffect", OWN(TreeDesc, WaveEffect), Files::Descs, L"Effects"),
          File(L"DestructionEffect", OWN(TreeDesc, DestructionEffect), Files::Descs, L"Effects"),
          File(L"LeavesEffect", OWN(TreeDesc, LeavesEffect), Files::Descs, L"Effects")}},
        {L"TrenchDesc", MakeDesc<TrenchDesc>(), TreeStart::Common, {}},
        {L"TriggerDesc", MakeDesc<TriggerDesc>(), TreeStart::Common, {}},
        {L"VehicleDesc", MakeDesc<VehicleDesc>(), TreeStart::Unit, {}},
    };
}

class LeafDescFieldDescriptorsTest : public ::testing::Test {
protected:
    // Runs before the test body, so the sections are in place when a tree is built. Their order
    // gives the sound choices their numbers: Boom is 1 and Crash is 2.
    LeafDescFieldDescriptorsTest() { schemes_.WriteSchemes("[Boom]\r\n[Crash]\r\n"); }

    descriptor_testing::SchemesFolder schemes_;
};

// Joins the two parts of a kind's expectation, start and own, and compares the whole with the
// tree.
TEST_F(LeafDescFieldDescriptorsTest, EveryKindsTreeListsItsChildrenInOrder) {
    const std::vector<LeafKind> kinds = LeafKinds();
    // Catches a row lost from the table, which the loop would pass over in silence. A new kind
    // needs both a row and a higher count.
    ASSERT_EQ(24u, kinds.size());
    for (const LeafKind& kind : kinds) {
        SCOPED_TRACE(testing::Message() << kind.treeName);
        auto tree = TreeOf(*kind.desc);
        EXPECT_EQ(kind.treeName, tree->GetName());
        // Stays empty for a Bare kind, whose own children are then the whole expectation. A ruin,
        // for example, must begin with TimeToLive and not with a common field.
        Children expected;
        if (kind.start == TreeStart::Common) expected = CommonChildren();
        if (kind.start == TreeStart::Unit) expected = CommonAndUnitChildren();
        // Own children go after the inherited ones; for a tank, TrackParticles follows the common
        // and unit children.
        expected.insert(expected.end(), kind.own.begin(), kind.own.end());
        // Ties the class of the tree to its start: Common and Unit trees must derive from
        // GameObjectDescFieldDescriptor, and Bare ones must not. RuinDesc shows why this is
        // checked apart from the children: it has RuinDescs, DecalDescs and EffectDescs lists, as
        // the common fields do, yet is Bare.
        EXPECT_EQ(kind.start != TreeStart::Bare,
                  dynamic_cast<descriptors::GameObjectDescFieldDescriptor*>(tree.get()) != nullptr);
        ExpectChildren(*tree, kind.desc.get(), expected);
    }
}

// Looks one level deeper than the test above, into the structures the kinds contain, both as
// single members and as list elements.
TEST_F(LeafDescFieldDescriptorsTest, TheKindsStructuresListTheirFieldsInOrder) {
    auto bridge = MakeDesc<BridgeDesc>();
    auto airplane = MakeDesc<AirplaneDesc>();
    auto house = MakeDesc<HouseDesc>();
    auto soldier = MakeDesc<SoldierDesc>();
    auto shell = MakeDesc<ShellDesc>();
    // One default element gives the tree a child to describe; without it the path Traces/#0 would
    // lead nowhere. The ship's turrets need the same.
    shell->Traces.resize(1);
    auto ship = MakeDesc<ShipDesc>();
    ship->ShipTurrets.resize(1);
    auto detonation = MakeDesc<DetonationDesc>();
    // Trees are built once the vectors have their final size. They point at the elements, so a
    // later resize could leave those pointers stale.
    auto bridgeTree = TreeOf(*bridge);
    auto airplaneTree = TreeOf(*airplane);
    auto houseTree = TreeOf(*house);
    auto soldierTree = TreeOf(*soldier);
    auto shellTree = TreeOf(*shell);
    auto shipTree = TreeOf(*ship);
    auto detonationTree = TreeOf(*detonation);

    using Surface = PathSurfaceDescriptor;
    // Shared by the three surfaces of a bridge, which have one type and so must show the same
    // fields. Passabilities are whole numbers from 0 to 100, while transparency is a fraction from
    // 0 to 1.
    const Children surface{
        Int(L"VehiclePassabiulity", TREE_MEMBER(Surface, VehiclePassability), 1, 0, 100),
        Int(L"HumanPassability", TREE_MEMBER(Surface, HumanPassability), 1, 0, 100),
        Enum(L"TerrainType", TREE_MEMBER(Surface, TerrainType), descriptors::TerrainTypeItems()),
        Float(L"Transparency", TREE_MEMBER(Surface, Transparency), 0.05f, 0, 1)};
    using Sapper = SoldierDesc::SapperDescription;
    // The last entry is itself a structure. This list covers its name and place; its fields are
    // compared through a row and path of their own below. MineScanRadius is the one number here
    // with no lower bound at zero.
    const Children sapper{
        Time(L"MineScanTime", TREE_MEMBER(Sapper, MineScanTime)),
        Time(L"SetMineTime", TREE_MEMBER(Sapper, SetMineTime)),
        Float(L"MineScanRadius", TREE_MEMBER(Sapper, MineScanRadius), 1, -FLT_MAX, FLT_MAX),
        Enum(L"MineAmmoIndex", TREE_MEMBER(Sapper, MineAmmoIndex), descriptors::AmmoItems()),
        Int(L"MineAmmoAmount", TREE_MEMBER(Sapper, MineAmmoAmount), 1, 0, INT_MAX),
        File(L"MineDescName", TREE_MEMBER(Sapper, MineDescName), Files::Descs,
             L"Objects/Fortifications/mines"),
        Structure(L"MineDisarmChance", TREE_MEMBER(Sapper, DisarmChance))};
    using Chance = SoldierDesc::MineDisarmChance;
    const Children chance{
        Float(L"TankDisarmChance", TREE_MEMBER(Chance, TankDisarmChance), 0.05f, 0, 1),
        Float(L"PersonnelDisarmChance", TREE_MEMBER(Chance, PersonnelDisarmChance), 0.05f, 0, 1)};
    using ShellTrace = ShellObjectDesc::TraceDescriptor;
    // A trace also has a Name, which is absent here because it is not an editable child: it serves
    // as the title of the list element.
    const Children shellTrace{
        Int(L"Locator", TREE_MEMBER(ShellTrace, Locator), 1, INT_MIN, INT_MAX),
        File(L"ParticleSystem", TREE_MEMBER(ShellTrace, ParticleSystem), Files::Particles)};
    // As with traces, the turret's Name does not appear among the children and titles the element
    // instead.
    const Children shipTurret{File(L"DescName",
                                   TREE_MEMBER(ShipDesc::ShipTurretDescriptor, DescName),
                                   Files::Descs, L"Units")};
    using Terrain = DetonationDesc::TerrainDescriptor;
    // The two lists of a terrain use different file kinds, so swapping them would change the
    // folder and filter offered for their files.
    const Children terrain{FileList(L"Particles", TREE_MEMBER(Terrain, ParticleSystems),
                                    L"Particle", descriptors::ParticleSystemFileKind()),
                           FileList(L"DecalDescs", TREE_MEMBER(Terrain, DecalDescs), L"DecalDesc",
                                    descriptors::DecalFileKind())};

    // Pairs a place in a tree with the object it must edit and the fields it must show. The
    // members are references, so the trees and lists above have to outlive the array. Braced
    // aggregate initialization also extends the life of a temporary bound to such a member, so a
    // row can call ExhaustChildren() in place even if that returns by value.
    const struct {
        const StructFieldDescriptor& tree;
        // Steps are separated by slashes. A step is a child's name or, after #, its index:
        // Terrains/#12 is the last of thirteen terrains.
        const wchar_t* path;
        // The address of the member or element itself, which shows that the three bridge surfaces,
        // alike in their fields, are not mixed up.
        void* object;
        const Children& children;
    } structures[] = {
        {*bridgeTree, L"PathSurfaseDescPassable", &bridge->PathSurfaceDescPassable, surface},
        {*bridgeTree, L"PathSurfaceDescImpassable", &bridge->PathSurfaceDescImpassable, surface},
        {*bridgeTree, L"PathSurfaceDescBroken", &bridge->PathSurfaceDescBroken, surface},
        {*airplaneTree, L"FallSmokeDescriptor", &airplane->FallSmokeDesc, ExhaustChildren()},
        {*houseTree, L"Armaments", &house->Armament, ArmamentChildren()},
        {*soldierTree, L"SapperDesc", &soldier->SapperDesc, sapper},
        {*soldierTree, L"SapperDesc/MineDisarmChance", &soldier->SapperDesc.DisarmChance, chance},
        {*shellTree, L"Traces/#0", &shell->Traces[0], shellTrace},
        {*shipTree, L"ShipTurrets/#0", &ship->ShipTurrets[0], shipTurret},
        {*detonationTree, L"Terrains/#12", &detonation->Terrains[12], terrain},
    };
    for (const auto& structure : structures) {
        SCOPED_TRACE(testing::Message() << structure.path);
        // FindAs also fixes the class: the path has to end at a structure, not at a list or a
        // plain field.
        ExpectChildren(FindAs<StructFieldDescriptor>(structure.tree, structure.path),
                       structure.object, structure.children);
    }
}

// An item's value must equal its position, so the texts are written in code order: Bomber, third
// among the airplane types, has code 2.
TEST_F(LeafDescFieldDescriptorsTest, EnumerationsNameTheKindsCodes) {
    using Texts = std::vector<std::wstring>;
    const struct {
        const descriptors::EnumItems& items;
        Texts texts;
    } tables[] = {
        {descriptors::TerrainTypeItems(),
         Texts(std::begin(kLeafTreeTerrains), std::end(kLeafTreeTerrains))},
        {descriptors::AirplaneTypeItems(),
         {L"Scout", L"Interceptor", L"Bomber", L"LightBomber", L"Transport"}},
        {descriptors::MineTypeItems(), {L"Tank", L"Personal"}},
        {descriptors::ShipUnloadTypeItems(), {L"Anywhere", L"OnLand", L"InDock"}},
        {descriptors::SoldierTypeItems(), {L"Infantry", L"Sapper", L"Officer", L"Gunner"}},
        {descriptors::FirePositionItems(), {L"Standing", L"Sitting", L"Crawling"}},
    };
    for (const auto& table : tables) {
        // The rows have no name, so the last text identifies the table in a failure message:
        // AntiAir means the terrain types.
        SCOPED_TRACE(testing::Message() << table.texts.back());
        // Fatal, so that the loop does not read past the end of a table with too few items.
        ASSERT_EQ(table.texts.size(), table.items.size());
        for (std::size_t i = 0; i < table.texts.size(); ++i) {
            EXPECT_EQ(static_cast<int>(i), table.items[i].value);
            EXPECT_EQ(table.texts[i], table.items[i].text);
        }
    }
}

TEST_F(LeafDescFieldDescriptorsTest, ADetonationShowsItsTerrainTableByTerrainType) {
    auto detonation = MakeDesc<DetonationDesc>();
    // Index 7 is Grass in the terrain order at the top, which is why the paths below can say
    // Terrains/Grass. The lists are filled before the tree is built, so their files have children.
    detonation->Terrains[7].ParticleSystems = {L"grass_dust.psy", L"grass_bits.psy"};
    detonation->Terrains[7].DecalDescs = {L"crater.dcd"};
    detonation->ObjectSound = L"Crash";
    auto tree = TreeOf(*detonation);
    // A detonation's tree begins with its own first field, with no common fields ahead of it.
    EXPECT_EQ(L"Damage", tree->GetFields().front()->GetName());

    auto& terrains = FindAs<ArrayFieldDescriptor>(*tree, L"Terrains");
    // Fatal, because the loop takes its bound from the terrain names and indexes the tree's
    // children with it.
    ASSERT_EQ(std::size(kLeafTreeTerrains), terrains.GetFields().size());
    for (std::size_t i = 0; i < std::size(kLeafTreeTerrains); ++i) {
        // Elements are titled by terrain type, not by the list's item name, so a person picks
        // Grass and not the eighth of thirteen equal entries.
        EXPECT_EQ(kLeafTreeTerrains[i], terrains.GetFields()[i]->GetName());
        EXPECT_EQ(&detonation->Terrains[i], terrains.GetFields()[i]->GetData());
    }
    // The terrain table has a fixed size, one entry per terrain type, so its item descriptor
    // refuses to insert and returns null. Index 13 is just past the last entry, the place where a
    // growing list would append.
    EXPECT_EQ(nullptr, terrains.GetItemDescriptor()->InsertItem(detonation->Terrains, 13, L"x"));

    auto& particles = FindAs<ArrayFieldDescriptor>(*tree, L"Terrains/Grass/Particles");
    ASSERT_EQ(2u, particles.GetFields().size());
    // The second file is taken so that a list repeating its first element would be noticed.
    auto& second = dynamic_cast<common::FileFieldDescriptor&>(*particles.GetFields()[1]);
    EXPECT_EQ(L"Particle", second.GetName());
    EXPECT_EQ(L"grass_bits.psy", *second.GetValue());
    EXPECT_EQ(L"Particles/", second.GetRootFolder());
    auto& decal = FindAs<common::FileFieldDescriptor>(*tree, L"Terrains/Grass/DecalDescs/#0");
    EXPECT_EQ(L"DecalDesc", decal.GetName());
    EXPECT_EQ(L"Decals/", decal.GetRootFolder());

    // The sound is a choice among the schemes.
    auto& sound = FindAs<common::StringEnumFieldDescriptor>(*tree, L"ObjectSound");
    // The desc stores the scheme's name and the field turns it into a position: Crash is the
    // second section, so it reads as 2. Writing goes the other way, and 1 stores Boom.
    EXPECT_EQ(2, *sound.GetValue());
    const int boom = 1;
    sound.SetValue(&boom);
    EXPECT_EQ(L"Boom", detonation->ObjectSound);
}

TEST_F(LeafDescFieldDescriptorsTest, ShellTrailsAreNamedByTheNameScriptsGiveThem) {
    auto torpedo = MakeDesc<TorpedoDesc>();
    // The values are locator, particle system and name. The second trace has an empty name and a
    // negative locator, which the locator's range from INT_MIN allows.
    torpedo->Traces = {{2, L"wake.psy", L"Wake"}, {-4, L"bubbles.psy", L""}};
    auto tree = TreeOf(*torpedo);
    auto& traces = FindAs<ArrayFieldDescriptor>(*tree, L"Traces");
    ASSERT_EQ(2u, traces.GetFields().size());
    EXPECT_EQ(L"Wake", traces.GetFields()[0]->GetName());
    // An empty name is shown as it is; the list's item name Trace does not stand in for it.
    EXPECT_EQ(L"", traces.GetFields()[1]->GetName());

    // Index 2 is the current size, so this appends. The name passed in titles the returned
    // descriptor and is not stored, as the checks on the new trace confirm.
    auto added = traces.GetItemDescriptor()->InsertItem(&torpedo->Traces, 2, L"Trace");
    ASSERT_EQ(3u, torpedo->Traces.size());
    EXPECT_EQ(L"Trace", added->GetName());
    EXPECT_EQ(L"", torpedo->Traces[2].ParticleSystem);
    EXPECT_EQ(L"", torpedo->Traces[2].Name);
    // The address is taken after the insertion, since growth may have moved the traces. The
    // returned descriptor must point at the element in its new place.
    EXPECT_EQ(&torpedo->Traces[2], added->GetData());
}

TEST_F(LeafDescFieldDescriptorsTest, AShipTurretIsNamedByItsUnstoredNameAndStartsEmpty) {
    auto ship = MakeDesc<ShipDesc>();
    ship->ShipTurrets = {{L"Units/turret.dsc"}};
    // Set before the tree is built, because the element's title is read from it.
    ship->ShipTurrets[0].Name = L"Bow";
    auto tree = TreeOf(*ship);
    auto& turrets = FindAs<ArrayFieldDescriptor>(*tree, L"ShipTurrets");
    EXPECT_EQ(L"Bow", turrets.GetFields()[0]->GetName());
    EXPECT_EQ(L"Units/turret.dsc",
              *FindAs<common::FileFieldDescriptor>(*tree, L"ShipTurrets/#0/DescName").GetValue());

    // Inserts in front this time, so the new turret takes index 0 and the existing one moves to 1.
    // This shows that the index is respected and that insertion does not merely append.
    auto added = turrets.GetItemDescriptor()->InsertItem(&ship->ShipTurrets, 0, L"ShipTurret");
    ASSERT_EQ(2u, ship->ShipTurrets.size());
    EXPECT_EQ(L"ShipTurret", added->GetName());
    EXPECT_EQ(L"", ship->ShipTurrets[0].DescName);
    EXPECT_EQ(L"", ship->ShipTurrets[0].Name);
    // The old turret keeps its file after the shift, so nothing was overwritten.
    EXPECT_EQ(L"Units/turret.dsc", ship->ShipTurrets[1].DescName);
}

// Two kinds with equal settings stay separate objects.
TEST_F(LeafDescFieldDescriptorsTest, EffectsHaveAParticleSystemKindOfTheirOwn) {
    auto effect = MakeDesc<EffectDesc>();
    effect->ParticleSystems = {L"fire.psy"};
    auto tree = TreeOf(*effect);
    // Taken by reference, because the first comparison is of addresses: two copies would differ
    // even if both functions returned the same object.
    const auto& own = descriptors::EffectParticleSystemFileKind();
    const auto& shared = descriptors::ParticleSystemFileKind();
    EXPECT_NE(&own, &shared);
    // The settings are compared with each other, so a change made to one kind alone fails here;
    // the literal folder and filter are checked further down through the effect's own list.
    EXPECT_EQ(shared.GetRootFolder(), own.GetRootFolder());
    EXPECT_EQ(shared.GetFilter(), own.GetFilter());
    EXPECT_EQ(shared.GetInitialFolder(), own.GetInitialFolder());
    EXPECT_EQ(shared.GetFlags(), own.GetFlags());
    auto& name = FindAs<common::FileFieldDescriptor>(*tree, L"ParticleSystemNames/#0");
    EXPECT_EQ(L"ParticleSystemName", name.GetName());
    EXPECT_EQ(L"Particles/", name.GetRootFolder());
    EXPECT_EQ(L"Particle Systems|*.psy||", name.GetFilter());
}

// Run alone in a fresh process, so the ruin's tree is the first of the run: the file kinds
// must be filled before its lists are made, not by an earlier tree.
TEST(RuinTreeTest, TheFirstTreeOfARunShowsTheFileKinds) {
    // In this style gtest starts the test program again for the child process and runs this test
    // there, so no earlier tree can have filled the file kinds. The fast style would fork the
    // current process and inherit whatever the tests before had set up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's verdict travels in its exit code, because a failed expectation inside it would
    // not be recorded in the parent. It exits with 0 when folder, filter and initial folder all
    // match and with 1 otherwise; a crash or an exception fails the test as well.
    EXPECT_EXIT(
        {
            auto ruin = MakeDesc<RuinDesc>();
            ruin->RuinDescs = {L"Effects/ruins/rubble.dsc"};
            auto tree = TreeOf(*ruin);
            const auto& file = FindAs<common::FileFieldDescriptor>(*tree, L"RuinDescs/#0");
            const bool shown = file.GetRootFolder() == L"Descs/" &&
                               file.GetFilter() == L"Desc files (*.dsc)|*.dsc||" &&
                               file.GetInitialFolder() == L"Effects/ruins";
            std::exit(shown ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

#undef OWN

} // namespace
} // namespace tree_testing
