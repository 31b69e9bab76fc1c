/*
 * Checks the descriptor tree that a game object desc builds over its own fields, using stand,
 * trench and trigger descs, which add no fields of their own. A test fills a desc, has TreeOf
 * build the tree, finds children by name through Child and ChildAs, then reads or writes through
 * them and compares the result with the desc. Children point at data inside the desc, so the desc
 * has to outlive its use through the tree. Lists are filled before the tree is made, so that their
 * elements have children, and SetData moves an existing tree to other data.
 */
#include "Common/GameComponents/GameObjects/Descriptors/GameObjectDescFieldDescriptor.h"

#include "Common/GameComponents/FieldDescriptors/ArrayFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/NumericFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/StringEnumFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descriptors/ConvertingFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descriptors/DescEnumTables.h"
#include "Common/GameComponents/GameObjects/Descriptors/FileKinds.h"
#include "Common/GameComponents/GameObjects/Descs/StandDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TriggerDesc.h"
#include "SchemesFolder.h"
#include "TreeExpectations.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using common::ArrayFieldDescriptor;
using common::FieldDescriptor;
using common::StructFieldDescriptor;
using objects::GameObjectDesc;
namespace descriptors = objects::descriptors;
using descriptor_testing::SchemesFolder;

using DescPtr = boost::intrusive_ptr<GameObjectDesc>;

// The temporary pointer returned by create() lives until the end of the return expression, so the
// new DescPtr takes its reference before the temporary gives up its own. A desc that is not a
// GameObjectDesc yields a null pointer.
DescPtr MakeDesc(descs::DescPtr (*create)()) {
    return DescPtr(dynamic_cast<GameObjectDesc*>(create().get()));
}

// Ownership changes hands in a fixed order: cast, release, then wrap the same object under its
// derived type. The object keeps one owner, and callers get GetFields() without casting again.
std::unique_ptr<StructFieldDescriptor> TreeOf(GameObjectDesc& desc) {
    auto tree = desc.CreateDescriptor();
    auto* structure = dynamic_cast<StructFieldDescriptor*>(tree.get());
    EXPECT_NE(nullptr, structure);
    tree.release();
    return std::unique_ptr<StructFieldDescriptor>(structure);
}

// The first field with the name wins, and the tree still owns what is returned. Throwing on a miss
// makes gtest fail the test with a message, where a null result would need a check at the call.
FieldDescriptor& Child(const StructFieldDescriptor& tree, const std::wstring& name) {
    for (const auto& field : tree.GetFields())
        if (field->GetName() == name) return *field;
    throw std::runtime_error("no child of that name");
}

// A cast to a reference throws std::bad_cast on a mismatch, so a call also asserts the child's
// class: asking for a SpeedFieldDescriptor<float> fails the test if the child is a plain numeric
// field.
template <class T>
T& ChildAs(const StructFieldDescriptor& tree, const std::wstring& name) {
    return dynamic_cast<T&>(Child(tree, name));
}

class GameObjectDescFieldDescriptorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sections become the choices of the sound fields, and their order matters: the tests
        // below write value 2 and expect Tank2.
        schemes_.WriteSchemes("[Tank1]\r\n[Tank2]\r\n");
        desc_ = MakeDesc(&objects::StandDesc::Create);
    }

    SchemesFolder schemes_;
    DescPtr desc_;
};

TEST_F(GameObjectDescFieldDescriptorTest, TheKindsWithoutFieldsOfTheirOwnShowTheCommonChildren) {
    struct Kind {
        descs::DescPtr (*create)();
        const wchar_t* treeName;
    };
    for (const Kind& kind : {Kind{&objects::StandDesc::Create, L"StandDesc"},
                             Kind{&objects::TrenchDesc::Create, L"TrenchDesc"},
                             Kind{&objects::TriggerDesc::Create, L"TriggerDesc"}}) {
        SCOPED_TRACE(testing::Message() << kind.treeName);
        // Declared before the tree and so destroyed after it, which keeps the tree's pointers
        // valid for the whole pass.
        DescPtr desc = MakeDesc(kind.create);
        auto tree = TreeOf(*desc);
        EXPECT_NE(nullptr, dynamic_cast<descriptors::GameObjectDescFieldDescriptor*>(tree.get()));
        EXPECT_EQ(FieldDescriptor::Structure, tree->GetKind());
        EXPECT_EQ(kind.treeName, tree->GetName());
        EXPECT_EQ(desc.get(), tree->GetData());

        tree_testing::ExpectChildren(*tree, desc.get(), tree_testing::CommonChildren());
    }
}

TEST_F(GameObjectDescFieldDescriptorTest, EnumerationsNameTheDescCodes) {
    using Texts = std::vector<std::wstring>;
    struct Table {
        const wchar_t* child;
        Texts texts;
    };
    // A text's position is its code: "tank" stands at index 16 and "structure", the last unit
    // type, at 30. Inserting or moving a text here changes the codes expected for those after it.
    const Table tables[] = {
        {L"UnitType",
         {L"none",           L"undefined", L"artillery", L"mg",      L"firearm",       L"aa",
          L"mobile_aa",      L"field",     L"howitzer",  L"mortar",  L"coastal",       L"naval",
          L"rocketlauncher", L"soldier",   L"apc",       L"atg",     L"tank",          L"spg",
          L"truck",          L"jeep",      L"tanker",    L"service", L"train",         L"ship",
          L"boat",           L"submarine", L"plane",     L"house",   L"fortification", L"building",
          L"structure"}},
        {L"TargetType",
         {L"None", L"APC", L"Tank", L"Gun", L"Soft", L"Man", L"Fortification", L"Naval", L"Ship",
          L"Howitzer", L"Plane", L"Bomber", L"House", L"Unused1", L"Unused2", L"Unused3"}},
        {L"SupplyType", {L"Unknown", L"Refueller", L"Repairer", L"Supplier", L"Doctor", L"Sapper"}},
        {L"CollisionType", {L"Detonation", L"Falling", L"Unobstructed"}},
        {L"VisibilityType", {L"Normal", L"AlwaysVisible", L"FogInvisible"}},
    };
    auto tree = TreeOf(*desc_);
    // A desc of another class, to show that the address of an item table depends neither on the
    // desc nor on its kind.
    DescPtr other = MakeDesc(&objects::TriggerDesc::Create);
    auto otherTree = TreeOf(*other);
    for (const Table& table : tables) {
        SCOPED_TRACE(testing::Message() << table.child);
        const auto& field = ChildAs<common::EnumFieldDescriptor>(*tree, table.child);
        // Fatal, because the loop below indexes the field's items by the expected count and would
        // run past a shorter table.
        ASSERT_EQ(static_cast<std::ptrdiff_t>(table.texts.size()),
                  field.GetItemsEnd() - field.GetItemsBegin());
        for (std::size_t value = 0; value < table.texts.size(); ++value) {
            EXPECT_EQ(static_cast<int>(value), field.GetItemsBegin()[value].value);
            EXPECT_EQ(table.texts[value], field.GetItemsBegin()[value].text);
        }
        // Every tree points into the one program-wide table.
        EXPECT_EQ(field.GetItemsBegin(),
                  ChildAs<common::EnumFieldDescriptor>(*otherTree, table.child).GetItemsBegin());
    }
    EXPECT_EQ(descriptors::UnitTypeItems().data(),
              ChildAs<common::EnumFieldDescriptor>(*tree, L"UnitType").GetItemsBegin());
}

TEST_F(GameObjectDescFieldDescriptorTest, ValuesGoThroughTheDescInDisplayUnits) {
    // A rate is shown at ten times its stored value, so 0.5 reads as 5.0 below.
    desc_->SupplyingRate = 0.5f;
    desc_->UnloadDelay = 25;
    auto tree = TreeOf(*desc_);

    EXPECT_FLOAT_EQ(
        5.0f, *ChildAs<descriptors::SpeedFieldDescriptor<float>>(*tree, L"SupplyRate").GetValue());
    auto& delay = ChildAs<descriptors::TimeFieldDescriptor<int>>(*tree, L"UnloadDelay");
    // The stored delay counts tenths of a second: 25 reads as 2.5.
    EXPECT_FLOAT_EQ(2.5f, *delay.GetValue());
    const float seconds = 2.37f;
    delay.SetValue(&seconds);
    // 2.37 seconds are 23.7 tenths. The fraction is dropped; rounding would have given 24.
    EXPECT_EQ(23, desc_->UnloadDelay);

    // An enumeration stores a code its table does not name.
    const int unknownType = 99;
    ChildAs<common::EnumFieldDescriptor>(*tree, L"UnitType").SetValue(&unknownType);
    EXPECT_EQ(99, desc_->UnitType);

    const std::wstring model = L"Stands/lamp.xmdl";
    auto& modelName = ChildAs<common::FileFieldDescriptor>(*tree, L"ModelName");
    modelName.SetValue(&model);
    // The name is stored as given, without the root folder put in front of it.
    EXPECT_EQ(model, desc_->ModelFile);
    EXPECT_EQ(L"Models/", modelName.GetRootFolder());
    EXPECT_EQ(L"Model files|*.mdl|XML Model files|*.xmdl|All files|*.*||", modelName.GetFilter());
    EXPECT_EQ(L"", modelName.GetInitialFolder());
    EXPECT_EQ(0, modelName.GetFlags());

    const int second = 2;
    auto& sounds = ChildAs<StructFieldDescriptor>(*tree, L"Sounds");
    // The first child of Sounds edits IdleSound. Choosing a number stores the name of the scheme,
    // not the number.
    dynamic_cast<common::StringEnumFieldDescriptor&>(*sounds.GetFields()[0]).SetValue(&second);
    EXPECT_EQ(L"Tank2", desc_->Sounds.IdleSound);
}

TEST_F(GameObjectDescFieldDescriptorTest, FileListsUseTheSharedFileKinds) {
    desc_->RuinDescs = {L"Ruins/a.dsc", L"Ruins/b.dsc"};
    desc_->DecalDescs = {L"crater.dcd"};
    desc_->EffectDescs = {L"Effects/fire.dsc"};
    auto tree = TreeOf(*desc_);

    struct List {
        const wchar_t* name;
        const wchar_t* itemName;
        // A reference, since the test compares the kind's address with the array's item
        // descriptor; a copy would not match.
        const descriptors::FileKind& kind;
        const wchar_t* rootFolder;
        const wchar_t* filter;
        const wchar_t* initialFolder;
        std::vector<std::wstring>& files;
    };
    // RuinDescs and EffectDescs share one kind yet start in different folders, so the initial
    // folder belongs to the list and not to the kind.
    const List lists[] = {
        {L"RuinDescs", L"RuinDesc", descriptors::DescFileKind(), L"Descs/",
         L"Desc files (*.dsc)|*.dsc||", L"Effects/ruins", desc_->RuinDescs},
        {L"DecalDescs", L"DecalDesc", descriptors::DecalFileKind(), L"Decals/",
         L"Decals files (*.dcd)|*.dcd||", L"", desc_->DecalDescs},
        {L"EffectDescs", L"EffectDesc", descriptors::DescFileKind(), L"Descs/",
         L"Desc files (*.dsc)|*.dsc||", L"Effects", desc_->EffectDescs},
    };
    for (const List& list : lists) {
        SCOPED_TRACE(testing::Message() << list.name);
        auto& array = ChildAs<ArrayFieldDescriptor>(*tree, list.name);
        EXPECT_EQ(list.itemName, array.GetItemName());
        EXPECT_EQ(&list.kind, array.GetItemDescriptor());
        EXPECT_EQ(list.rootFolder, list.kind.GetRootFolder());
        EXPECT_EQ(list.filter, list.kind.GetFilter());
        ASSERT_EQ(list.files.size(), array.GetFields().size());
        for (std::size_t i = 0; i < list.files.size(); ++i) {
            auto& file = dynamic_cast<common::FileFieldDescriptor&>(*array.GetFields()[i]);
            EXPECT_EQ(list.itemName, file.GetName());
            // The child points at the string inside the vector. Such an address holds until the
            // vector reallocates, which is why these checks come before the insertion below.
            EXPECT_EQ(&list.files[i], file.GetData());
            EXPECT_EQ(list.rootFolder, file.GetRootFolder());
            EXPECT_EQ(list.filter, file.GetFilter());
            EXPECT_EQ(list.initialFolder, file.GetInitialFolder());
        }
        // A name added later starts in the kind's own folder, which is none.
        auto added =
            array.GetItemDescriptor()->InsertItem(&list.files, list.files.size(), list.itemName);
        auto& file = dynamic_cast<common::FileFieldDescriptor&>(*added);
        EXPECT_EQ(L"", file.GetInitialFolder());
        EXPECT_EQ(list.rootFolder, file.GetRootFolder());
        // Inserting at index size() appends, and files refers to the desc's own vector, so back()
        // is the new, empty name.
        EXPECT_EQ(&list.files.back(), file.GetData());
    }
    EXPECT_EQ((std::vector<std::wstring>{L"Ruins/a.dsc", L"Ruins/b.dsc", L""}), desc_->RuinDescs);
}

// The expected name is passed apart from the rotation because the two can differ: a freshly
// inserted rotation has an empty Name but is shown under the name given to InsertItem.
void ExpectRotation(FieldDescriptor& field, GameObjectDesc::RotationDescriptor& rotation,
                    const std::wstring& name) {
    auto& structure = dynamic_cast<StructFieldDescriptor&>(field);
    EXPECT_EQ(name, structure.GetName());
    EXPECT_EQ(&rotation, structure.GetData());
    // A fatal assertion needs a void function and leaves this helper alone; the calling test
    // carries on.
    ASSERT_EQ(3u, structure.GetFields().size());
    EXPECT_EQ(L"Name", structure.GetFields()[0]->GetName());
    EXPECT_EQ(&rotation.Name, structure.GetFields()[0]->GetData());
    auto& locator = dynamic_cast<common::NumericFieldDescriptor<int>&>(*structure.GetFields()[1]);
    EXPECT_EQ(L"Locator", locator.GetName());
    EXPECT_EQ(&rotation.Locator, locator.GetData());
    EXPECT_EQ(1, locator.GetStep());
    EXPECT_EQ(0, locator.GetMinimum());
    EXPECT_EQ(INT_MAX, locator.GetMaximum());
    auto& speed =
        dynamic_cast<descriptors::SpeedFieldDescriptor<float>&>(*structure.GetFields()[2]);
    EXPECT_EQ(L"Speed", speed.GetName());
    // Speeds are shown times ten, sign included: 0.25 reads as 2.5 and -0.5 as -5.
    EXPECT_FLOAT_EQ(rotation.Speed * 10.0f, *speed.GetValue());
}

TEST_F(GameObjectDescFieldDescriptorTest, RotationsAreStructuresNamedAfterTheirParts) {
    auto empty = TreeOf(*desc_);
    // An array without elements still knows its item name and item descriptor, which are what an
    // insertion needs.
    auto& none = ChildAs<ArrayFieldDescriptor>(*empty, L"Rotations");
    EXPECT_TRUE(none.GetFields().empty());
    EXPECT_EQ(L"Rotation", none.GetItemName());
    EXPECT_EQ(&descriptors::RotationItemDescriptor(), none.GetItemDescriptor());

    desc_->Rotations = {{L"A", 3, 0.25f}, {L"B", 4, -0.5f}};
    auto tree = TreeOf(*desc_);
    auto& rotations = ChildAs<ArrayFieldDescriptor>(*tree, L"Rotations");
    ASSERT_EQ(2u, rotations.GetFields().size());
    ExpectRotation(*rotations.GetFields()[0], desc_->Rotations[0], L"A");
    ExpectRotation(*rotations.GetFields()[1], desc_->Rotations[1], L"B");

    // A rotation added through the item descriptor: no name, locator 0, speed 0, named as
    // asked; the storage moved, and SetData brings the existing children along.
    auto added = rotations.GetItemDescriptor()->InsertItem(&desc_->Rotations, 2, L"Rotation");
    // Index 2 equals the old size, so the rotation was appended. The size is checked fatally
    // before element 2 is read.
    ASSERT_EQ(3u, desc_->Rotations.size());
    EXPECT_EQ(L"", desc_->Rotations[2].Name);
    EXPECT_EQ(0, desc_->Rotations[2].Locator);
    EXPECT_EQ(0.0f, desc_->Rotations[2].Speed);
    ExpectRotation(*added, desc_->Rotations[2], L"Rotation");
    rotations.SetData(&desc_->Rotations);
    ExpectRotation(*rotations.GetFields()[1], desc_->Rotations[1], L"B");
}

TEST_F(GameObjectDescFieldDescriptorTest, TheTreeMovesToAnotherDescOfTheSameShape) {
    desc_->Sounds.IdleSound = L"Tank1";
    desc_->RuinDescs = {L"first.dsc"};
    DescPtr other = MakeDesc(&objects::StandDesc::Create);
    other->RuinDescs = {L"second.dsc"};
    auto tree = TreeOf(*desc_);
    tree->SetData(other.get());
    // Drops the fixture's reference once the tree has moved, so the checks below work with the
    // other desc alone.
    desc_.reset();

    const int second = 2;
    auto& sounds = ChildAs<StructFieldDescriptor>(*tree, L"Sounds");
    dynamic_cast<common::StringEnumFieldDescriptor&>(*sounds.GetFields()[0]).SetValue(&second);
    EXPECT_EQ(L"Tank2", other->Sounds.IdleSound);
    EXPECT_EQ(&other->Name, Child(*tree, L"Name").GetData());
    auto& ruins = ChildAs<ArrayFieldDescriptor>(*tree, L"RuinDescs");
    // Both descs have one ruin, so the count would not reveal a stale list; the text shows that
    // the element now comes from the other desc.
    EXPECT_EQ(L"second.dsc",
              *dynamic_cast<common::FileFieldDescriptor&>(*ruins.GetFields()[0]).GetValue());
}

} // namespace
