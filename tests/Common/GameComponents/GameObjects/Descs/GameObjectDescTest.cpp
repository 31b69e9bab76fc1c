/*
 * Tests the part that game object descs have in common, through a small leaf class that adds no
 * stored fields. One filled sample desc is sent through the XML and binary archives and through a
 * Lua table, then compared field by field or looked at as text. The tests pin the order of the
 * file items, the conversion between ticks in memory and seconds outside, and the clean-up done on
 * reading. Types have to be registered before the first save or load, which the fixture does for
 * the suite; the Lua tests build on the same fixture.
 */
#include "Common/GameComponents/GameObjects/Descs/GameObjectDesc.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "DescTestSupport.h"

#include <boost/serialization/export.hpp>
#include <gtest/gtest.h>

#include <limits>

namespace desc_testing {

// A leaf that stores the common part under its base item and nothing else, so the common
// part is tested on its own.
class TestObjectDesc : public objects::GameObjectDesc {
public:
    // The exported Lua table shows this name as its Class. It is separate from the archive name
    // "TestObjectDesc" given below.
    const std::wstring& GetObjectTypeName() const override {
        static const std::wstring name = L"TestObject";
        return name;
    }
    int GetLeafId() const override { return 99; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        // The whole common part sits under one "BaseType" element, which is why the order test
        // lists the children of that element.
        ar& boost::serialization::make_nvp(
            "BaseType", boost::serialization::base_object<objects::GameObjectDesc>(*this));
    }
};

} // namespace desc_testing

// Gives the class its name in archives, without the namespace. The macro specialises library
// templates, so it has to stand outside the namespaces above and below.
BOOST_CLASS_EXPORT_KEY2(desc_testing::TestObjectDesc, "TestObjectDesc")
HV3_INSTANTIATE_SERIALIZE(desc_testing::TestObjectDesc)

namespace {

using namespace desc_testing;
using Ptr = boost::intrusive_ptr<TestObjectDesc>;

// Sample and ExpectSameStoredFields belong together: a stored field added to the desc needs a
// value in the first and a comparison in the second, or the round trips will not notice its loss.
class GameObjectDescTest : public ::testing::Test {
protected:
    // The shared types come first, then the leaf's link to its base and its own registration. The
    // Lua fixture inherits this function, so the leaf's two calls run once for each of the two
    // suites.
    static void SetUpTestSuite() {
        RegisterDescTypes();
        poly::RegisterBaseClass<TestObjectDesc, objects::GameObjectDesc>();
        poly::RegisterExportedClass<TestObjectDesc>();
    }

    // RuinDescs, EffectDescs and PivotCount are left as constructed; tests that need them set
    // them. Each call makes a new desc, so a test may change its own freely.
    static Ptr Sample() {
        Ptr desc(new TestObjectDesc);
        desc->ModelFile = L"Units/t34.xmdl";
        desc->Name = L"T-34";
        desc->NameId = 120;
        desc->TargetType = 3;
        desc->TargetCost = 40;
        desc->UnitType = 2;
        desc->Tag = 7;
        desc->Score = 150;
        desc->DamageDiagramIndex = 1;
        desc->Fuel = 300;
        desc->Ammo = 80;
        // Rates are held per tick and there are ten ticks in a second, so 0.3 here is 3 in the
        // file and in Lua.
        desc->SupplyingRate = 0.3f;
        desc->SupplyType = 1;
        desc->Health = 450.0f;
        desc->HealthBarSize = 2;
        desc->Transparency = 0.25f;
        desc->VehiclePassability = 60;
        desc->HumanPassability = 20;
        desc->BoundingRadius = 3.5f;
        desc->DecalDescs = {L"spot_01.dcd", L"spot_02.dcd"};
        desc->EffectLocator = 4;
        // Name, locator and speed. The speed is per tick as well: 0.2 is written as 2.
        desc->Rotations = {{L"radar", 6, 0.2f}};
        desc->Sounds.IdleSound = L"engine_idle";
        desc->Sounds.DeathSound = L"explosion";
        desc->IconIndex = 11;
        desc->StrategicIconIndex = 12;
        // Held in ticks: 25 is written as 2.5 seconds.
        desc->UnloadDelay = 25;
        desc->CollisionType = 1;
        desc->VisibilityType = 2;
        return desc;
    }

    // The expected desc comes first and the one read back second. Rates get a small tolerance
    // because they are multiplied by ten on the way out and divided on the way in; the other
    // numbers must match exactly. PivotCount and the bounding box are not compared here.
    static void ExpectSameStoredFields(const TestObjectDesc& e, const TestObjectDesc& a) {
        EXPECT_EQ(a.ModelFile, e.ModelFile);
        EXPECT_EQ(a.Name, e.Name);
        EXPECT_EQ(a.NameId, e.NameId);
        EXPECT_EQ(a.TargetType, e.TargetType);
        EXPECT_EQ(a.TargetCost, e.TargetCost);
        EXPECT_EQ(a.UnitType, e.UnitType);
        EXPECT_EQ(a.Tag, e.Tag);
        EXPECT_EQ(a.Score, e.Score);
        EXPECT_EQ(a.DamageDiagramIndex, e.DamageDiagramIndex);
        EXPECT_EQ(a.Fuel, e.Fuel);
        EXPECT_EQ(a.Ammo, e.Ammo);
        EXPECT_NEAR(a.SupplyingRate, e.SupplyingRate, 1e-6);
        EXPECT_EQ(a.SupplyType, e.SupplyType);
        EXPECT_EQ(a.Health, e.Health);
        EXPECT_EQ(a.HealthBarSize, e.HealthBarSize);
        EXPECT_EQ(a.Transparency, e.Transparency);
        EXPECT_EQ(a.VehiclePassability, e.VehiclePassability);
        EXPECT_EQ(a.HumanPassability, e.HumanPassability);
        EXPECT_EQ(a.BoundingRadius, e.BoundingRadius);
        EXPECT_EQ(a.RuinDescs, e.RuinDescs);
        EXPECT_EQ(a.DecalDescs, e.DecalDescs);
        EXPECT_EQ(a.EffectDescs, e.EffectDescs);
        EXPECT_EQ(a.EffectLocator, e.EffectLocator);
        // Stops here if the sizes differ, since the loop below would otherwise index past the end
        // of the shorter list.
        ASSERT_EQ(a.Rotations.size(), e.Rotations.size());
        for (std::size_t i = 0; i < e.Rotations.size(); ++i) {
            EXPECT_EQ(a.Rotations[i].Name, e.Rotations[i].Name);
            EXPECT_EQ(a.Rotations[i].Locator, e.Rotations[i].Locator);
            EXPECT_NEAR(a.Rotations[i].Speed, e.Rotations[i].Speed, 1e-6);
        }
        EXPECT_EQ(a.Sounds.IdleSound, e.Sounds.IdleSound);
        EXPECT_EQ(a.Sounds.DeathSound, e.Sounds.DeathSound);
        EXPECT_EQ(a.IconIndex, e.IconIndex);
        EXPECT_EQ(a.StrategicIconIndex, e.StrategicIconIndex);
        EXPECT_EQ(a.UnloadDelay, e.UnloadDelay);
        EXPECT_EQ(a.CollisionType, e.CollisionType);
        EXPECT_EQ(a.VisibilityType, e.VisibilityType);
    }
};

TEST_F(GameObjectDescTest, CommonItemsInFileOrder) {
    const std::string xml = SaveXml(Sample());
    // The comparison covers names and order, so inserting, renaming or moving an item fails it.
    // The vehicle passability field is stored under the shorter name "Passability".
    EXPECT_EQ(ChildElements(xml, "BaseType"), (std::vector<std::string>{"ModelFile",
                                                                        "Name",
                                                                        "NameId",
                                                                        "TargetType",
                                                                        "TargetCost",
                                                                        "UnitType",
                                                                        "Tag",
                                                                        "Score",
                                                                        "DamageDiagramIndex",
                                                                        "Fuel",
                                                                        "Ammo",
                                                                        "SupplyingRate",
                                                                        "SupplyType",
                                                                        "Health",
                                                                        "HealthBarSize",
                                                                        "Transparency",
                                                                        "Passability",
                                                                        "HumanPassability",
                                                                        "BoundingRadius",
                                                                        "RuinDescs",
                                                                        "DecalDescs",
                                                                        "EffectDescs",
                                                                        "EffectLocator",
                                                                        "Rotations",
                                                                        "GameObjectSound",
                                                                        "IconIndex",
                                                                        "StrategicIconIndex",
                                                                        "UnloadDelay",
                                                                        "CollisionType",
                                                                        "VisibilityType"}));
    // ChildElements lists direct children only, so the items nested in the sound element need a
    // check of their own.
    EXPECT_EQ(ChildElements(xml, "GameObjectSound"),
              (std::vector<std::string>{"IdleSound", "DeathSound"}));
}

// Saving and loading must agree within each form. The XML trip also passes through the conversion
// to seconds and text, so the sample uses values that survive it.
TEST_F(GameObjectDescTest, StoredFieldsComeBackInBothForms) {
    const Ptr desc = Sample();
    ExpectSameStoredFields(*desc, *LoadXmlAs<TestObjectDesc>(SaveXml(desc)));
    ExpectSameStoredFields(*desc, *LoadBinaryAs<TestObjectDesc>(SaveBinary(desc)));
}

// Follows three converted values through the file: from memory to text, from edited text to
// memory, then through the binary form and out as text again.
TEST_F(GameObjectDescTest, RatesAndTimesAreConvertedInTheFile) {
    const std::string xml = SaveXml(Sample());
    EXPECT_EQ(ElementText(xml, "SupplyingRate"), "3");
    EXPECT_EQ(ElementText(xml, "UnloadDelay"), "2.5");
    EXPECT_EQ(ElementText(xml, "Speed"), "2"); // the rotation, per second

    // 0.55 seconds are 5.5 ticks and become 5, while a rotation speed of 15 per second becomes 1.5
    // per tick.
    std::string edited = ReplaceElementText(xml, "UnloadDelay", "0.55");
    edited = ReplaceElementText(edited, "SupplyingRate", "3");
    edited = ReplaceElementText(edited, "Speed", "15");
    const Ptr loaded = LoadXmlAs<TestObjectDesc>(edited);
    EXPECT_EQ(loaded->UnloadDelay, 5); // truncated to whole ticks
    EXPECT_NEAR(loaded->SupplyingRate, 0.3f, 1e-7);
    EXPECT_NEAR(loaded->Rotations[0].Speed, 1.5f, 1e-6);

    // The same values through the binary form, and back out as the file wrote them.
    const Ptr binary = LoadBinaryAs<TestObjectDesc>(SaveBinary(loaded));
    EXPECT_EQ(binary->UnloadDelay, 5);
    const std::string again = SaveXml(binary);
    // The half tick lost on reading does not come back: 5 ticks are written as 0.5, not as the
    // 0.55 the file once held.
    EXPECT_EQ(ElementText(again, "UnloadDelay"), "0.5");
    EXPECT_EQ(ElementText(again, "SupplyingRate"), "3");
    EXPECT_EQ(ElementText(again, "Speed"), "15");
}

// Converting an out-of-range floating point number to int is undefined in C++, so the tick count
// has to be limited before the conversion. These cases lie on both sides of the limits.
TEST_F(GameObjectDescTest, ATimeBeyondTheTickRangeReadsSaturated) {
    const std::string xml = SaveXml(Sample());
    const struct {
        const char* seconds;
        int ticks;
    } cases[] = {{"200000000", 2000000000},
                 {"-200000000", -2000000000},
                 {"1e30", std::numeric_limits<int>::max()},
                 {"-3e9", std::numeric_limits<int>::min()},
                 {"214748365", std::numeric_limits<int>::max()}};
    for (const auto& c : cases) {
        const Ptr loaded =
            LoadXmlAs<TestObjectDesc>(ReplaceElementText(xml, "UnloadDelay", c.seconds));
        EXPECT_EQ(loaded->UnloadDelay, c.ticks) << c.seconds;
    }
}

TEST_F(GameObjectDescTest, ReadingRebuildsTheBoundingBox) {
    Ptr desc = Sample();
    // A negative radius shows that the box is built from the magnitude: -2 gives a size of 2 on
    // each axis.
    desc->BoundingRadius = -2.0f;
    EXPECT_EQ(desc->BoundingBox.Origin, math::vec3(0.0f, 1.0f, 0.0f)); // constructor's
    const Ptr loaded = LoadBinaryAs<TestObjectDesc>(SaveBinary(desc));
    // The constructor's origin has a height of 1, so a zero origin proves that loading rebuilt the
    // box instead of keeping the initial one.
    EXPECT_EQ(loaded->BoundingBox.Origin, math::vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(loaded->BoundingBox.Size, math::vec3(2.0f, 2.0f, 2.0f));
}

TEST_F(GameObjectDescTest, WithoutModelRotationsAndPivotsAreDropped) {
    Ptr desc = Sample();
    // The sample does have a rotation, so its absence after loading comes from the empty model
    // name. Decals do not depend on the model, and both of them stay.
    desc->ModelFile.clear();
    desc->PivotCount = 3;
    for (const Ptr& loaded : {LoadXmlAs<TestObjectDesc>(SaveXml(desc)),
                              LoadBinaryAs<TestObjectDesc>(SaveBinary(desc))}) {
        EXPECT_TRUE(loaded->Rotations.empty());
        EXPECT_TRUE(loaded->RuinDescs.empty());
        EXPECT_EQ(loaded->PivotCount, 0);
        EXPECT_EQ(loaded->DecalDescs.size(), 2u);
    }
}

TEST_F(GameObjectDescTest, EmptyDecalNamesAreDroppedOnReading) {
    Ptr desc = Sample();
    // Empty names stand at the front and in the middle, to show that the remaining ones close up
    // and keep their order.
    desc->DecalDescs = {L"", L"a.dcd", L"", L"b.dcd"};
    EXPECT_EQ(LoadXmlAs<TestObjectDesc>(SaveXml(desc))->DecalDescs,
              (std::vector<std::wstring>{L"a.dcd", L"b.dcd"}));
}

TEST_F(GameObjectDescTest, FollowUpPickWrapsAround) {
    Ptr desc = Sample();
    desc->RuinDescs = {L"r0", L"r1", L"r2"};
    // The index is taken modulo the list size: 4 in a list of three picks entry 1, and 3 in a list
    // of two also picks entry 1.
    EXPECT_EQ(desc->GetRuinDesc(4), L"r1");
    EXPECT_EQ(desc->GetDecalDesc(3), L"spot_02.dcd");
    // The sample has no effects. An empty list must give an empty name for any index, as there is
    // no size to divide by.
    EXPECT_EQ(desc->GetEffectDesc(12345), L"");
}

// The Lua state is a member, so each test starts with fresh globals and no "d" from another test.
class GameObjectDescLua : public GameObjectDescTest {
protected:
    Lua lua_;
};

// The table uses seconds and per-second rates like the file, but some keys differ: the model is
// ModelName here and ModelFile in the file, and VehiclePassability has its full name.
TEST_F(GameObjectDescLua, ExportShowsSecondsAndPerSecond) {
    Ptr desc = Sample();
    ExportToGlobal(lua_, *desc);
    EXPECT_EQ(LuaString(lua_, "d.ModelName"), "Units/t34.xmdl");
    EXPECT_TRUE(LuaIsNil(lua_, "d.ModelFile"));
    EXPECT_EQ(LuaString(lua_, "d.Class"), "TestObject");
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.UnloadDelay"), 2.5);
    EXPECT_NEAR(LuaNumber(lua_, "d.SupplyingRate"), 3.0, 1e-6);
    EXPECT_EQ(LuaNumber(lua_, "d.VehiclePassability"), 60);
    EXPECT_TRUE(LuaIsNil(lua_, "d.Passability"));
    EXPECT_EQ(LuaString(lua_, "d.Sounds.Idle"), "engine_idle");
    EXPECT_EQ(LuaString(lua_, "d.Sounds.Death"), "explosion");
    // Exported lists start at index 0, not at Lua's usual 1, and the import expects the same.
    EXPECT_EQ(LuaString(lua_, "d.DecalDescs[0]"), "spot_01.dcd");
    EXPECT_EQ(LuaString(lua_, "d.DecalDescs[1]"), "spot_02.dcd");
    EXPECT_TRUE(LuaIsNil(lua_, "d.Rotations"));
    EXPECT_EQ(LuaNumber(lua_, "d.NameId"), 120);
    EXPECT_EQ(LuaNumber(lua_, "d.BoundingRadius"), 3.5);
}

TEST_F(GameObjectDescLua, ImportReadsEveryKeyBack) {
    const Ptr desc = Sample();
    ExportToGlobal(lua_, *desc);
    Ptr read(new TestObjectDesc);
    // The comparison at the end includes the rotations, which the table does not carry, so they
    // are copied by hand to let it pass.
    read->Rotations = desc->Rotations; // not part of the table
    ImportFromGlobal(lua_, *read);
    ExpectSameStoredFields(*desc, *read);
}

TEST_F(GameObjectDescLua, ImportConvertsAndIgnoresWrongTypes) {
    Ptr desc = Sample();
    ExportToGlobal(lua_, *desc);
    // Set after the export, so this value exists in the desc but not in the table. It can tell a
    // kept field from one that was read.
    desc->EffectDescs = {L"Effects/fire.dsc"};
    // The import goes over a filled desc, so an ignored key shows as an unchanged field. Keys are
    // judged one by one: in Sounds the numeric Idle is skipped while Death beside it is taken.
    RunLua(lua_, R"(d.UnloadDelay = 0.55; d.SupplyingRate = 5; d.Health = "lots";
        d.Fuel = 2.6; d.Sounds = { Idle = 3, Death = "boom" };
        d.RuinDescs = { [0] = "a.dsc", [1] = "b.dsc", [3] = "d.dsc" };
        d.DecalDescs = { [1] = "late.dcd" }; d.EffectDescs = "x")");
    ImportFromGlobal(lua_, *desc);
    // 0.55 seconds are 5.5 ticks, cut to 5. Plain integers behave differently: the fuel of 2.6
    // below is rounded.
    EXPECT_EQ(desc->UnloadDelay, 5);
    EXPECT_NEAR(desc->SupplyingRate, 0.5f, 1e-7);
    EXPECT_EQ(desc->Health, 450.0f);
    EXPECT_EQ(desc->Fuel, 3); // rounded to nearest, as the game's Lua did
    EXPECT_EQ(desc->Sounds.IdleSound, L"engine_idle");
    EXPECT_EQ(desc->Sounds.DeathSound, L"boom");
    // Reading a list stops at the first gap. Index 2 is missing, so the entry at 3 is not reached.
    EXPECT_EQ(desc->RuinDescs, (std::vector<std::wstring>{L"a.dsc", L"b.dsc"}));
    EXPECT_TRUE(desc->DecalDescs.empty()); // a list starting at 1 is empty
    EXPECT_EQ(desc->EffectDescs, std::vector<std::wstring>{L"Effects/fire.dsc"}); // kept
}

} // namespace
