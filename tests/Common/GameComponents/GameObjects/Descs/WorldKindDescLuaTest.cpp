// The Lua tables of the detonation, effect, shell, supply and tree descs: what writing adds to
// the common table and what reading takes back.
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/EffectDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShellDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TreeDesc.h"
#include "DescTestSupport.h"
#include "ModelFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace desc_testing;

// Google Test builds a new fixture for each test, so every test starts with its own `lua_` and the
// desc types registered. Within a test the global `d` lives on from step to step: ExportToGlobal
// writes it, a chunk edits it, ImportFromGlobal reads it back into a desc.
class WorldKindDescLua : public ::testing::Test {
protected:
    WorldKindDescLua() { RegisterDescTypes(); }
    Lua lua_;
};

TEST_F(WorldKindDescLua, AnEffectShowsItsParticlesAndLifetimeInSeconds) {
    boost::intrusive_ptr<objects::EffectDesc> desc(new objects::EffectDesc);
    desc->ParticleSystems = {L"smoke.ps", L"fire.ps"};
    desc->TimeToLive = 25;
    ExportToGlobal(lua_, *desc);
    // Lists are written from index 0, so [1] is the second particle system.
    EXPECT_EQ(LuaString(lua_, "d.Particles[1]"), "fire.ps");
    // Ten ticks make a second: 25 ticks show as 2.5.
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.TimeToLive"), 2.5);
    EXPECT_EQ(LuaString(lua_, "d.Class"), "Effect");

    struct Case {
        const char* chunk;
        int ticks;
    };
    // Reading multiplies by ten and drops the fraction: 2.5 s gives 25 ticks, while 0.05 s is half
    // a tick and gives 0, not 1. A string or nil leaves the value the desc already had.
    for (const Case c : {Case{"d.TimeToLive = 2.5", 25}, Case{"d.TimeToLive = 0.05", 0},
                         Case{"d.TimeToLive = 'long'", 25}, Case{"d.TimeToLive = nil", 25}}) {
        SCOPED_TRACE(c.chunk);
        // The 0.05 case leaves 0 in the desc, so each case sets 25 and exports again; otherwise
        // the two cases that expect the old value would start from the wrong one.
        desc->TimeToLive = 25;
        ExportToGlobal(lua_, *desc);
        RunLua(lua_, c.chunk);
        ImportFromGlobal(lua_, *desc);
        EXPECT_EQ(desc->TimeToLive, c.ticks);
    }
    // The index is spelled out because a plain Lua constructor would put the name at 1. The list
    // that is read replaces the old one whole: two names become one.
    RunLua(lua_, "d.Particles = { [0] = 'dust.ps' }");
    ImportFromGlobal(lua_, *desc);
    EXPECT_EQ(desc->ParticleSystems, std::vector<std::wstring>{L"dust.ps"});
}

TEST_F(WorldKindDescLua, ADetonationsTerrainTableReadsBackAndKeepsEntriesThatAreNoTables) {
    boost::intrusive_ptr<objects::DetonationDesc> desc(new objects::DetonationDesc);
    desc->Damage = 300.0f;
    desc->Radius = 12.0f;
    desc->DecalSize = 4.0f;
    desc->DecalSizeDispersion = 0.5f;
    desc->ObjectParticles = {L"blast.ps"};
    desc->ObjectSound = L"boom";
    desc->TimeToLive = 30;
    // A different sound for each terrain makes an entry written under a neighbour's index show up.
    for (std::size_t i = 0; i < objects::DetonationDesc::TerrainCount; ++i)
        desc->Terrains[i].Sound = L"terrain" + std::to_wstring(i);
    desc->Terrains[4].ParticleSystems = {L"mud.ps"};
    desc->Terrains[4].DecalDescs = {L"crater.dcd"};
    ExportToGlobal(lua_, *desc);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.Damage"), 300.0);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.TimeToLive"), 3.0);
    EXPECT_EQ(LuaString(lua_, "d.ObjectParticles[0]"), "blast.ps");
    EXPECT_EQ(LuaString(lua_, "d.Terrains[0].Sound"), "terrain0");
    EXPECT_EQ(LuaString(lua_, "d.Terrains[12].Sound"), "terrain12");
    EXPECT_EQ(LuaString(lua_, "d.Terrains[4].Particles[0]"), "mud.ps");
    EXPECT_EQ(LuaString(lua_, "d.Terrains[4].DecalDescs[0]"), "crater.dcd");
    // The entries run from 0 to 12, so 13 is the first index past the end.
    EXPECT_TRUE(LuaIsNil(lua_, "d.Terrains[13]"));

    // Good and bad values are mixed in one chunk, to show that a value of the wrong type is passed
    // over alone and the rest is still read. The number given to ObjectSound matters because Lua
    // readily turns numbers into strings: the sound must stay "boom" and not become "5".
    RunLua(lua_, R"(d.Radius = 20; d.Damage = "much"; d.ObjectSound = 5;
        d.Terrains[4] = "gone"; d.Terrains[5].Sound = "splash";
        d.Terrains[6].Particles = { [0] = "a.ps", [1] = "b.ps" }; d.TimeToLive = 0.25)");
    ImportFromGlobal(lua_, *desc);
    EXPECT_EQ(desc->Radius, 20.0f);
    EXPECT_EQ(desc->Damage, 300.0f);
    EXPECT_EQ(desc->ObjectSound, L"boom");
    // Entry 4 is now a string, so the terrain keeps what it held before the import.
    EXPECT_EQ(desc->Terrains[4].ParticleSystems, std::vector<std::wstring>{L"mud.ps"});
    EXPECT_EQ(desc->Terrains[5].Sound, L"splash");
    EXPECT_EQ(desc->Terrains[6].ParticleSystems, (std::vector<std::wstring>{L"a.ps", L"b.ps"}));
    // 0.25 s is 2.5 ticks, cut to 2.
    EXPECT_EQ(desc->TimeToLive, 2);

    // A "Terrains" that is no table keeps every entry.
    RunLua(lua_, "d.Terrains = 7");
    ImportFromGlobal(lua_, *desc);
    // "splash" came from the import before this one, so the entries kept are the desc's latest,
    // not those first exported.
    EXPECT_EQ(desc->Terrains[5].Sound, L"splash");
}

TEST_F(WorldKindDescLua, AShellShowsItsSpeedPerSecondAndItsTraces) {
    boost::intrusive_ptr<objects::ShellDesc> desc(new objects::ShellDesc);
    // The checks below show the order of the fields: locator, particle system, name.
    desc->Traces = {{2, L"trail.ps", L"left"}, {3, L"smoke.ps", L"right"}};
    ExportToGlobal(lua_, *desc);
    // Nothing sets the speed here, so this is the default: 15 per tick, shown as 150 per second.
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.Speed"), 150.0);
    EXPECT_EQ(LuaString(lua_, "d.Traces[1].Name"), "right");
    EXPECT_EQ(LuaString(lua_, "d.Traces[1].Particles"), "smoke.ps");
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.Traces[0].Locator"), 2.0);

    // Reading into a fresh desc proves that the traces come from the table and are not left over
    // from the exported desc.
    boost::intrusive_ptr<objects::ShellDesc> read(new objects::ShellDesc);
    RunLua(lua_, "d.Speed = 250");
    ImportFromGlobal(lua_, *read);
    EXPECT_FLOAT_EQ(read->Speed, 25.0f);
    ASSERT_EQ(read->Traces.size(), 2u);
    EXPECT_EQ(read->Traces[0].Name, L"left");
    EXPECT_EQ(read->Traces[1].ParticleSystem, L"smoke.ps");
    EXPECT_EQ(read->Traces[1].Locator, 3);

    // A list missing its entry 0, and no list at all, both leave no traces.
    for (const char* chunk : {"d.Traces = { [1] = { Name = 'late' } }", "d.Traces = nil"}) {
        SCOPED_TRACE(chunk);
        RunLua(lua_, chunk);
        // `read` holds two traces when the loop starts, so the first chunk has to empty the list.
        // This differs from the terrains above, where a value that is no table keeps the old
        // entries.
        ImportFromGlobal(lua_, *read);
        EXPECT_TRUE(read->Traces.empty());
    }
}

TEST_F(WorldKindDescLua, ADepotAndATreeAddTheirNamesAndLevelToTheCommonTable) {
    boost::intrusive_ptr<objects::SupplyDesc> depot(new objects::SupplyDesc);
    depot->DieExplosionDesc = L"Detonations/fuel.dsc";
    depot->Health = 70.0f;
    ExportToGlobal(lua_, *depot);
    EXPECT_EQ(LuaString(lua_, "d.DieExplosionDesc"), "Detonations/fuel.dsc");
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.Health"), 70.0);
    // The number is refused as a name while the health beside it is taken.
    RunLua(lua_, "d.DieExplosionDesc = 3; d.Health = 90");
    ImportFromGlobal(lua_, *depot);
    EXPECT_EQ(depot->DieExplosionDesc, L"Detonations/fuel.dsc");
    EXPECT_EQ(depot->Health, 90.0f);

    boost::intrusive_ptr<objects::TreeDesc> tree(new objects::TreeDesc);
    // The tree is left as constructed, so the level and the effect names checked below are its
    // defaults.
    ExportToGlobal(lua_, *tree);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.CrownLevel"), 20.0);
    EXPECT_EQ(LuaString(lua_, "d.WaveEffect"), "Effects/trees/green_tree_touch.dsc");
    RunLua(lua_, "d.CrownLevel = 35; d.LeavesEffect = 'Effects/leaves.dsc'; d.WaveEffect = {}");
    ImportFromGlobal(lua_, *tree);
    EXPECT_EQ(tree->CrownLevel, 35);
    EXPECT_EQ(tree->LeavesEffect, L"Effects/leaves.dsc");
    EXPECT_EQ(tree->WaveEffect, L"Effects/trees/green_tree_touch.dsc");
    // The chunk doesn't touch this name, so the default outlasts the export and the import.
    EXPECT_EQ(tree->DestructionEffect, L"Effects/trees/tree.dsc");
}

} // namespace

namespace {

using namespace desc_testing;

TEST(WorldKindDescBinding, ATreeFindsItsTrunkCrownAndTheirZones) {
    boost::intrusive_ptr<objects::TreeDesc> tree(new objects::TreeDesc);
    // A new tree names a wave effect by default; this one is to have none when it takes its model.
    tree->WaveEffect.clear();
    tree->ModelFile = L"oak.xmdl";
    // Groups and zones are found by name and kept as their index in the model's lists: "Crown" is
    // 0 and "Trunk" is 1. With no zone for the trunk in the list, its index is -1.
    tree->TakeModel(MakeModel({L"oak.xmdl", {}, {L"Crown", L"Trunk"}, {L"damagezone_Crown"}}));
    EXPECT_EQ(tree->CrownGroup, 0);
    EXPECT_EQ(tree->TrunkGroup, 1);
    EXPECT_EQ(tree->CrownDamageZone, 0);
    EXPECT_EQ(tree->TrunkDamageZone, -1);
}

TEST(WorldKindDescBinding, ADepotsPartAStandsInForAMissingAllGroup) {
    struct Case {
        std::vector<std::wstring> groups;
        int group;
    };
    // "all" wins even when "part_a" stands before it, "part_a" serves when there is no "all", and
    // with neither the index is -1.
    for (const Case& c :
         {Case{{L"part_a", L"all"}, 1}, Case{{L"hull", L"part_a"}, 1}, Case{{L"hull"}, -1}}) {
        // A new depot for each case keeps a group found earlier from passing for a result.
        boost::intrusive_ptr<objects::SupplyDesc> depot(new objects::SupplyDesc);
        depot->ModelFile = L"fuel.xmdl";
        depot->TakeModel(MakeModel({L"fuel.xmdl", {}, c.groups}));
        EXPECT_EQ(depot->AllGroup, c.group);
        EXPECT_EQ(depot->BoxStageCount, 0); // no supply type: no boxes looked for
    }
}

} // namespace
