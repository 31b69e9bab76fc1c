#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "DescTestSupport.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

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

} // namespace
