/*
 * Checks a tree of descriptors laid over a record with a number, a text, a nested structure and a
 * list. The tree holds addresses into the record and owns none of its data, so values are read and
 * written in place and deleting the tree leaves the record as it was. SetData on the root moves
 * the whole tree to another record of the same type, including the members of the nested structure
 * and the elements of the list.
 */
#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/ArrayFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/ItemDescriptors.h"
#include "Common/GameComponents/FieldDescriptors/NumericFieldDescriptor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using common::ArrayFieldDescriptor;
using common::FieldDescriptor;
using common::NumericFieldDescriptor;
using common::StructFieldDescriptor;
using common::TextFieldDescriptor;
namespace helper = common::FieldDescriptorHelper;

// Its single member sits at the same address as the structure itself, so the tests check the
// structure and the member separately.
struct Inner {
    float weight = 0;
};

// The member order fixes how the tests initialise a record, and Describe adds the fields in the
// same order: 0 count, 1 title, 2 inner, 3 locators.
struct Record {
    int count = 0;
    std::wstring title;
    Inner inner;
    std::vector<int> locators;
};

// Builds the tree an editor would get for a Record: nested structure and array included.
std::unique_ptr<StructFieldDescriptor> Describe(Record& record) {
    // The record must outlive the returned tree or be replaced through SetData before the tree is
    // used again.
    auto root = std::make_unique<StructFieldDescriptor>(&record, L"Record");
    root->AddField(
        std::make_unique<NumericFieldDescriptor<int>>(&record.count, L"Count", 1, 0, 100));
    root->AddField(std::make_unique<TextFieldDescriptor>(&record.title, L"Title"));
    auto inner = std::make_unique<StructFieldDescriptor>(&record.inner, L"Inner");
    inner->AddField(std::make_unique<NumericFieldDescriptor<float>>(&record.inner.weight, L"Weight",
                                                                    0.5f, 0.0f, 10.0f));
    root->AddField(std::move(inner));
    // The shared item descriptor is referred to by address, which one test compares with
    // GetItemDescriptor.
    auto& items = helper::SharedIntItemDescriptor();
    auto locators = std::make_unique<ArrayFieldDescriptor>(
        &record.locators, L"Locators", L"Locator", &items, ArrayFieldDescriptor::PlainValues);
    // Adds one child per element present now; a later change in the number of elements would not
    // add or remove children.
    for (std::size_t i = 0; i < record.locators.size(); ++i)
        locators->AddField(std::make_unique<NumericFieldDescriptor<int>>(
            static_cast<int*>(items.GetItem(&record.locators, i)), L"Locator", 1, 0, 100));
    root->AddField(std::move(locators));
    return root;
}

// Checks the kind before reading, because GetData is untyped and the cast is right only for an int
// field. The check doesn't stop the test; it only records a failure.
int IntOf(const FieldDescriptor& field) {
    EXPECT_EQ(FieldDescriptor::Integer, field.GetKind());
    return *static_cast<const int*>(field.GetData());
}

// Writes through the descriptors and reads the record, which shows that the fields work on the
// object itself and not on a copy.
TEST(StructFieldDescriptorTest, KindsNamesAndValuesGoThroughTheDescribedObject) {
    Record record{7, L"Tank", {2.5f}, {4, 5}};
    auto root = Describe(record);
    EXPECT_EQ(FieldDescriptor::Structure, root->GetKind());
    EXPECT_EQ(L"Record", root->GetName());
    ASSERT_EQ(4u, root->GetFields().size());

    auto& count = dynamic_cast<NumericFieldDescriptor<int>&>(*root->GetFields()[0]);
    EXPECT_EQ(FieldDescriptor::Integer, count.GetKind());
    EXPECT_EQ(100, count.GetMaximum());
    EXPECT_EQ(7, *count.GetValue());
    const int nine = 9;
    // SetValue takes the address of the new value, so a constant has to be stored in a variable
    // first.
    count.SetValue(&nine);
    EXPECT_EQ(9, record.count);

    auto& title = dynamic_cast<TextFieldDescriptor&>(*root->GetFields()[1]);
    EXPECT_EQ(FieldDescriptor::Text, title.GetKind());
    const std::wstring house = L"House";
    title.SetValue(&house);
    EXPECT_EQ(L"House", record.title);
    EXPECT_EQ(L"House", *title.GetValue());

    const auto& inner = dynamic_cast<StructFieldDescriptor&>(*root->GetFields()[2]);
    EXPECT_EQ(FieldDescriptor::Real, inner.GetFields()[0]->GetKind());

    const auto& locators = dynamic_cast<ArrayFieldDescriptor&>(*root->GetFields()[3]);
    EXPECT_EQ(FieldDescriptor::Array, locators.GetKind());
    EXPECT_EQ(L"Locator", locators.GetItemName());
    EXPECT_EQ(&helper::SharedIntItemDescriptor(), locators.GetItemDescriptor());
    ASSERT_EQ(2u, locators.GetFields().size());
    // Child 1 is the second element of {4, 5}.
    EXPECT_EQ(5, IntOf(*locators.GetFields()[1]));
}

// Rebinding to the address already held must shift nothing. An offset added twice, or a child
// skipped, would show as a wrong address at one of the levels.
TEST(StructFieldDescriptorTest, SetDataWithTheSameAddressKeepsEveryChild) {
    Record record{1, L"a", {1.0f}, {1, 2, 3}};
    auto root = Describe(record);
    root->SetData(&record);
    EXPECT_EQ(&record.count, root->GetFields()[0]->GetData());
    EXPECT_EQ(&record.title, root->GetFields()[1]->GetData());
    const auto& inner = dynamic_cast<StructFieldDescriptor&>(*root->GetFields()[2]);
    EXPECT_EQ(&record.inner.weight, inner.GetFields()[0]->GetData());
    const auto& locators = dynamic_cast<ArrayFieldDescriptor&>(*root->GetFields()[3]);
    for (std::size_t i = 0; i < record.locators.size(); ++i)
        EXPECT_EQ(&record.locators[i], locators.GetFields()[i]->GetData());
}

TEST(StructFieldDescriptorTest, SetDataMovesTheWholeTreeToAnotherObject) {
    // Both records have two locators, so each of the tree's two array children has an element to
    // move to.
    auto first = std::make_unique<Record>(Record{1, L"first", {1.0f}, {10, 11}});
    auto second = std::make_unique<Record>(Record{2, L"second", {2.0f}, {20, 21}});
    auto root = Describe(*first);
    // Only the root is given the new address; the nested structure, its member and the list
    // elements have to follow from it.
    root->SetData(second.get());
    // The first object is gone: a child left behind would read freed memory.
    first.reset();

    EXPECT_EQ(second.get(), root->GetData());
    // The values differ in every member between the two records, so reading 2 here can't come from
    // the first one.
    EXPECT_EQ(2, IntOf(*root->GetFields()[0]));
    EXPECT_EQ(L"second", *dynamic_cast<TextFieldDescriptor&>(*root->GetFields()[1]).GetValue());
    const auto& inner = dynamic_cast<StructFieldDescriptor&>(*root->GetFields()[2]);
    EXPECT_EQ(&second->inner, inner.GetData());
    EXPECT_EQ(&second->inner.weight, inner.GetFields()[0]->GetData());
    const auto& locators = dynamic_cast<ArrayFieldDescriptor&>(*root->GetFields()[3]);
    // The elements live in the vector's own heap storage, so their addresses can't be found by
    // shifting them as far as the record moved. They have to be looked up in the second vector.
    EXPECT_EQ(&second->locators, locators.GetData());
    EXPECT_EQ(21, IntOf(*locators.GetFields()[1]));
}

TEST(StructFieldDescriptorTest, DeletingTheTreeLeavesTheObjectAlone) {
    Record record{3, L"kept", {4.0f}, {5, 6}};
    // Describe returns an owning pointer, and reset deletes the root together with the children it
    // holds. The record is on the stack with a vector and a text inside, so it would be damaged if
    // a descriptor freed what it points to.
    Describe(record).reset();
    EXPECT_EQ(3, record.count);
    EXPECT_EQ(L"kept", record.title);
    EXPECT_EQ(4.0f, record.inner.weight);
    EXPECT_EQ((std::vector<int>{5, 6}), record.locators);
}

} // namespace
