#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "DescTestSupport.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// Desc files byte for byte, as the original 32-bit program lays them out: the archive
// header, the root pointer with its class name, then the body with the class information
// of each class at its first appearance. Made by hand from the layout, not by the writer.
namespace {

using namespace desc_testing;

class Bytes {
public:
    Bytes& U8(std::uint8_t value) { return Raw(&value, 1); }
    Bytes& I16(std::int16_t value) { return Raw(&value, 2); }
    Bytes& I32(std::int32_t value) { return Raw(&value, 4); }
    Bytes& U32(std::uint32_t value) { return Raw(&value, 4); }
    Bytes& F32(float value) { return Raw(&value, 4); }
    Bytes& Text(const std::string& text) {
        U32(static_cast<std::uint32_t>(text.size()));
        bytes_ += text;
        return *this;
    }
    Bytes& EmptyWide() { return U32(0); } // a wide string's length in UTF-16 units
    // Class information of a class stored by value: tracking level and version (the class
    // id itself is not written in the binary form).
    Bytes& ClassInfo() { return U8(0).U8(0); }
    Bytes& EmptyCollection() { return U32(0).U32(0); } // count, item_version
    const std::string& str() const { return bytes_; }

private:
    Bytes& Raw(const void* data, std::size_t size) {
        bytes_.append(static_cast<const char*>(data), size);
        return *this;
    }
    std::string bytes_;
};

Bytes Header() {
    Bytes bytes;
    bytes.Text("serialization::archive").U8(4); // library version 4
    bytes.U8(4).U8(4).U8(4).U8(8);              // int, long, float, double
    bytes.I32(1);                               // byte order
    return bytes;
}

// The root pointer to a desc of a new class: class id 0, its export key, tracking on,
// version 0, object id 0.
Bytes& RootPointer(Bytes& bytes, const std::string& exportKey) {
    return bytes.I16(0).Text(exportKey).U8(1).U8(0).U32(0);
}

// The items of a new desc's common part, with the class information of the collections
// and the sound record at their first appearance.
Bytes& DefaultCommonItems(Bytes& bytes) {
    bytes.EmptyWide();                         // ModelFile
    bytes.EmptyWide();                         // Name
    bytes.I32(-1).I32(0).I32(0);               // NameId, TargetType, TargetCost
    bytes.I32(1).I32(0).I32(0).I32(-1);        // UnitType, Tag, Score, DamageDiagramIndex
    bytes.I32(0).I32(0);                       // Fuel, Ammo
    bytes.F32(0.0f).I32(0);                    // SupplyingRate, SupplyType
    bytes.F32(100.0f).I32(0).F32(0.0f);        // Health, HealthBarSize, Transparency
    bytes.I32(100).I32(100).F32(1.0f);         // Passability, HumanPassability, BoundingRadius
    bytes.ClassInfo().EmptyCollection();       // RuinDescs: a vector of wide strings
    bytes.EmptyCollection();                   // DecalDescs
    bytes.EmptyCollection();                   // EffectDescs
    bytes.I32(-1);                             // EffectLocator
    bytes.ClassInfo().EmptyCollection();       // Rotations
    bytes.ClassInfo().EmptyWide().EmptyWide(); // GameObjectSound
    bytes.I32(-1).I32(-1);                     // IconIndex, StrategicIconIndex
    bytes.F32(0.5f);                           // UnloadDelay: 5 ticks
    bytes.I32(0).I32(0);                       // CollisionType, VisibilityType
    return bytes;
}

// Conversions of the layout: tick counts are stored as seconds (ticks x 0.1), per-tick values
// per second (x 10) and radians as degrees (x 57.295776), all in single precision.
float Seconds(int ticks) {
    return static_cast<float>(ticks) * 0.1f;
}
float Degrees(float radians) {
    return radians * 57.295776f;
}
constexpr float Pi = 3.1415927f;

// The items of a new unit desc's unit part after its common items, with the class
// information of each record and collection at its first appearance.
Bytes& DefaultUnitItems(Bytes& bytes) {
    bytes.EmptyWide();                                     // UnitTypeName
    bytes.F32(0.0f).I32(0).I32(0).I32(0).I32(0);           // FuelRate, supplying and costs
    bytes.F32(0.05f * 10.0f).F32(0.04f * 10.0f);           // MaxTurnSpeed, TurnAcceleration
    bytes.F32(Degrees(0.7f * Pi / 2.0f)).F32(4.0f).I32(3); // AngleToDestination ... Smoothing
    bytes.U32(10).ClassInfo();                             // TerrainDescriptors: 10, fixed
    for (int terrain = 0; terrain < 10; ++terrain)
        bytes.F32(0.0f).F32(0.0f);                             // MaxSpeed, MaxAcceleration
    bytes.F32(Seconds(20)).F32(Seconds(50)).F32(Seconds(100)); // the micro-AI timeouts
    bytes.F32(Degrees(std::acos(-1.0f)));                      // VisibleSector: cosine -1
    bytes.F32(16.0f).F32(100.0f);                              // VisibleRange, AlarmRange
    bytes.ClassInfo().ClassInfo().EmptyCollection();           // ArmamentDesc: no guns, no more
    bytes.ClassInfo();                                         // Armor
    for (int side = 0; side < 5; ++side)
        bytes.F32(0.0f);
    bytes.ClassInfo().EmptyCollection(); // Traces
    bytes.ClassInfo().EmptyCollection(); // Exhausts
    bytes.I32(1).I32(-1).I32(-1);        // UnitBattleState, the frame group ids
    bytes.ClassInfo();                   // AcknowledgeSound: 32 voices
    for (int voice = 0; voice < 32; ++voice)
        bytes.EmptyWide();
    bytes.ClassInfo().EmptyWide();              // UnitSound: Moving
    bytes.F32(Degrees(1.6f * Pi / 2.0f));       // BackMovingAngle
    bytes.F32(0.8f).F32(0.5f).F32(0.85f);       // BackMovingSpeedCoef, WaterDepth, ObstacleExtent
    bytes.I32(0).EmptyWide();                   // Crew, CrewDescName
    bytes.ClassInfo().EmptyCollection();        // CrewDescriptors
    bytes.I32(0).EmptyWide().EmptyCollection(); // Passengers, its desc name and descriptors
    bytes.I32(0).I32(-1).U8(0).I32(-1);         // CargoType, ConnectorLocator, IsAmphibian, ...
    bytes.I32(10).I32(100);                     // PathfindDelay, MaxPassability
    bytes.F32(0.0f).F32(0.0f).F32(0.0f);        // the experience per wound and per ammunition
    bytes.F32(0.0f).F32(0.04f);                 // RockPower, AshesPerHit
    bytes.EmptyWide().EmptyWide().EmptyWide();  // EngineEffectDesc ... CargoExplosionDesc
    bytes.F32(0.0f).F32(0.0f).F32(1.0f);        // FloodTurnAngle, FloodDepth, DamageToInside
    bytes.EmptyWide();                          // AmmoBoxesDesc
    bytes.F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f); // the four experience coefficients
    bytes.F32(Seconds(0)).EmptyWide();             // RegerateTimeOut, DieExplosionDesc
    bytes.F32(Seconds(600));                       // IdleSoundDelay
    return bytes;
}

// The soldier's own items as the file holds them.
struct SoldierItems {
    float experience = 0.0f;
    int type = 0;
    bool canBeCrew = false;
    bool canBePilot = false;
    float mineScanTime = Seconds(-1);
    float setMineTime = Seconds(-1);
    float mineScanRadius = 0.0f;
    int mineAmmoIndex = 1;
    int mineAmmoAmount = 0;
    std::string mineDescName; // a narrow string: bytes of the ANSI code page
    float tankDisarmChance = 0.0f;
    float personnelDisarmChance = 0.0f;
    int firePosition = 0;
    float changePositionTime = 0.0f;
    float binocularDistance = 0.0f;
    float binocularSector = 0.0f; // degrees

    Bytes& AppendTo(Bytes& bytes) const {
        bytes.F32(experience).I32(type).U8(canBeCrew).U8(canBePilot);
        bytes.ClassInfo(); // SapperDesc
        bytes.F32(mineScanTime).F32(setMineTime).F32(mineScanRadius);
        bytes.I32(mineAmmoIndex).I32(mineAmmoAmount).Text(mineDescName);
        bytes.ClassInfo().F32(tankDisarmChance).F32(personnelDisarmChance); // MineDisarmChance
        bytes.I32(firePosition).F32(changePositionTime);
        return bytes.F32(binocularDistance).F32(binocularSector);
    }
};

Bytes SoldierFile(const SoldierItems& items) {
    Bytes bytes = Header();
    RootPointer(bytes, "SoldierDesc");
    bytes.ClassInfo(); // BaseType: the unit part
    bytes.ClassInfo(); // GameObjectDesc: the common part
    DefaultCommonItems(bytes);
    DefaultUnitItems(bytes);
    items.AppendTo(bytes);
    return bytes;
}

class DescGoldenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterDescTypes(); }

    // The desc file the desc writer makes of a new desc of that kind.
    std::string WriteBinary(const wchar_t* typeName) const {
        descs::SaveDescBinary(DescManager::Instance().CreateDesc(typeName), L"golden.dsc",
                              Folder());
        return testing_support::ReadFileBytes(dir_ / "golden.dsc");
    }
    std::string WriteXml(const wchar_t* typeName) const {
        descs::SaveDescXml(DescManager::Instance().CreateDesc(typeName), L"golden.dsc", Folder());
        return testing_support::ReadFileBytes(dir_ / "golden.dsc");
    }
    // The desc the desc reader makes of these bytes.
    descs::DescPtr ReadBinary(const std::string& bytes) const {
        testing_support::WriteFileBytes(dir_ / "read.dsc", bytes);
        return descs::LoadDescBinary(L"read.dsc", Folder());
    }
    poly::PolyContext Folder() const {
        return poly::PolyContext(
            poly::CreateDiskContext(common::FromUtf8(dir_.Path().string()) + L"/"));
    }

    testing_support::TempDir dir_;

    static void ExpectBytes(const std::string& actual, const std::string& expected) {
        EXPECT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
            if (actual[i] != expected[i]) {
                ADD_FAILURE() << "first difference at byte " << i;
                break;
            }
        }
    }
};

TEST_F(DescGoldenTest, TriggerHoldsItsClassOnly) {
    Bytes expected = Header();
    RootPointer(expected, "TriggerDesc");
    ExpectBytes(WriteBinary(L"Trigger"), expected.str());
    const descs::DescPtr read = ReadBinary(expected.str());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetObjectTypeName(), L"Trigger");

    EXPECT_EQ(WriteXml(L"Trigger"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
              "<!DOCTYPE boost_serialization>\n"
              "<boost_serialization signature=\"serialization::archive\" version=\"4\">\n"
              "<Desc class_id=\"0\" class_name=\"TriggerDesc\" tracking_level=\"1\" "
              "version=\"0\" object_id=\"_0\"></Desc>\n"
              "</boost_serialization>\n");
}

TEST_F(DescGoldenTest, ObstacleNestsItsBaseTwice) {
    Bytes expected = Header();
    RootPointer(expected, "ObstacleDesc");
    expected.ClassInfo(); // BaseType: the special-object part
    expected.ClassInfo(); // GameObjectDesc: the common part
    DefaultCommonItems(expected);
    expected.F32(100.0f); // Damage
    ExpectBytes(WriteBinary(L"Obstacle"), expected.str());
    EXPECT_EQ(SaveBinary(ReadBinary(expected.str())), expected.str());
}

TEST_F(DescGoldenTest, MineHoldsTheCommonItemsInItsBase) {
    Bytes expected = Header();
    RootPointer(expected, "MineDesc");
    expected.ClassInfo(); // BaseType: the common part itself
    DefaultCommonItems(expected);
    expected.EmptyWide(); // DetonationDescName
    expected.I32(0);      // Type
    ExpectBytes(WriteBinary(L"Mine"), expected.str());
    EXPECT_EQ(SaveBinary(ReadBinary(expected.str())), expected.str());
}

TEST_F(DescGoldenTest, SoldierHoldsTheUnitTreeAndItsOwnItems) {
    const std::string expected = SoldierFile(SoldierItems()).str();
    ExpectBytes(WriteBinary(L"Soldier"), expected);
    EXPECT_EQ(SaveBinary(ReadBinary(expected)), expected);
}

// The mine's desc name is a narrow string in the file, one byte per character in the ANSI
// code page, though the desc holds it wide.
TEST_F(DescGoldenTest, SoldierStoresItsMineDescNameNarrow) {
    SoldierItems items;
    items.experience = 500.0f;
    items.type = 1;
    items.canBeCrew = true;
    items.mineScanTime = Seconds(30);
    items.setMineTime = Seconds(45);
    items.mineScanRadius = 12.5f;
    items.mineAmmoIndex = 0;
    items.mineAmmoAmount = 2;
    items.mineDescName = "Mines/\xE9"
                         "clat.dsc"; // e acute in Windows-1252
    items.tankDisarmChance = 0.75f;
    items.personnelDisarmChance = 0.5f;
    items.firePosition = 2;
    items.changePositionTime = Seconds(15);
    items.binocularDistance = 200.0f;
    items.binocularSector = 30.0f;
    const std::string file = SoldierFile(items).str();

    const auto soldier = boost::dynamic_pointer_cast<objects::SoldierDesc>(ReadBinary(file));
    ASSERT_TRUE(soldier);
    EXPECT_EQ(soldier->SapperDesc.MineDescName, L"Mines/\u00E9clat.dsc");
    EXPECT_EQ(soldier->SapperDesc.MineAmmoAmount, 2);
    EXPECT_EQ(soldier->SapperDesc.DisarmChance.PersonnelDisarmChance, 0.5f);
    EXPECT_EQ(soldier->SapperDesc.SetMineTime, 45);
    EXPECT_EQ(soldier->ChangePositionTime, 15);
    EXPECT_EQ(soldier->BinocularDistance, 200.0f);
    ExpectBytes(SaveBinary(soldier), file);

    // The XML form holds the same bytes as the element's text.
    const std::string xml = SaveXml(soldier);
    EXPECT_EQ(ElementText(xml, "MineDescName"), "Mines/\xE9"
                                                "clat.dsc");
    const auto fromXml = LoadXmlAs<objects::SoldierDesc>(xml);
    ASSERT_TRUE(fromXml);
    EXPECT_EQ(fromXml->SapperDesc.MineDescName, L"Mines/\u00E9clat.dsc");
    ExpectBytes(SaveBinary(fromXml), file);
}

} // namespace
