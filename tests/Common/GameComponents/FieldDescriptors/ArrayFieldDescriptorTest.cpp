/*
 * Checks how array descriptors and item descriptors share the work on a list. An item descriptor
 * changes the container and returns a descriptor for the new element, while the array descriptor
 * holds one child per element and rebinds its children in SetData. Neither updates the other, so
 * after an insertion that reallocates, SetData has to run before the children are read. The tests
 * cover vectors of structures, numbers, texts and file names, and a fixed array.
 */
#include "Common/GameComponents/FieldDescriptors/ArrayFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/ItemDescriptors.h"
#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

using common::ArrayFieldDescriptor;
using common::FieldDescriptor;
using common::FileFieldDescriptor;
using common::NumericFieldDescriptor;
using common::StructFieldDescriptor;
using common::TextFieldDescriptor;
namespace helper = common::FieldDescriptorHelper;

// The element type for the structure lists; its defaults, an empty text and 0, are what an
// inserted element holds.
struct Trace {
    std::wstring particles;
    int locator = 0;
};

// Builds the descriptor of one element, with the text as child 0 and the number as child 1. The
// tests below rely on that order, and the children point into the given trace without owning it.
std::unique_ptr<FieldDescriptor> MakeTrace(Trace& trace, const std::wstring& name) {
    auto field = std::make_unique<StructFieldDescriptor>(&trace, name);
    field->AddField(std::make_unique<TextFieldDescriptor>(&trace.particles, L"Particles"));
    field->AddField(std::make_unique<NumericFieldDescriptor<int>>(&trace.locator, L"Locator", 1,
                                                                  INT_MIN, INT_MAX));
    return field;
}

const helper::VectorItemDescriptor<Trace>& TraceItems() {
    // Static, because array descriptors are handed the address of this object and must not outlive
    // it.
    static const helper::VectorItemDescriptor<Trace> items(&MakeTrace);
    return items;
}

// The array of a vector as a tree builder makes it: one child per element.
template <class T>
std::unique_ptr<ArrayFieldDescriptor> DescribeList(std::vector<T>& list,
                                                   const common::ItemDescriptor& items, int flags) {
    // The array starts without children even when the list has elements, so the loop below has to
    // add them.
    auto array = std::make_unique<ArrayFieldDescriptor>(&list, L"List", L"Item", &items, flags);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The element's descriptor is made on a scratch element, so building leaves the
        // list's storage alone, and then bound to the element itself.
        std::vector<T> scratch;
        // The scratch list is destroyed at the end of each pass, so the child must be bound to the
        // real element before then.
        auto child = items.InsertItem(&scratch, 0, L"Item");
        child->SetData(items.GetItem(&list, i));
        array->AddField(std::move(child));
    }
    return array;
}

TEST(ArrayFieldDescriptorTest, InsertIntoAnEmptyListGivesOneElementAndItsDescriptor) {
    std::vector<std::wstring> names;
    const auto& items = helper::SharedTextItemDescriptor();
    ArrayFieldDescriptor array(&names, L"Names", L"Name", &items,
                               ArrayFieldDescriptor::PlainValues);
    EXPECT_TRUE(array.GetFields().empty());

    // GetData returns the address of the vector itself, which is what the item descriptor takes as
    // its container.
    auto field = items.InsertItem(array.GetData(), 0, L"Name");
    // Stops the test here on failure, since names[0] would not exist in an empty vector.
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ(L"", names[0]);
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(FieldDescriptor::Text, field->GetKind());
    EXPECT_EQ(L"Name", field->GetName());
    EXPECT_EQ(&names[0], field->GetData());
    // Only the container changed: the array's children are the caller's to keep in step.
    EXPECT_TRUE(array.GetFields().empty());
}

// Follows one vector through four changes: {a, b} grows to {a, b, new}, then to {a, new, b, new},
// and the two erasures bring it back to {a, b}.
TEST(ArrayFieldDescriptorTest, InsertAndEraseChangeTheContainerAtTheGivenPosition) {
    std::vector<Trace> traces{{L"a", 1}, {L"b", 2}};
    const auto& items = TraceItems();

    // Appending at the element count.
    auto appended = items.InsertItem(&traces, 2, L"Appended");
    ASSERT_EQ(3u, traces.size());
    EXPECT_EQ(&traces[2], appended->GetData());
    EXPECT_EQ(L"Appended", appended->GetName());
    EXPECT_EQ(FieldDescriptor::Structure, appended->GetKind());
    // The nested descriptors must point into the new element as well, not only the outer one.
    const auto& children = dynamic_cast<StructFieldDescriptor&>(*appended).GetFields();
    ASSERT_EQ(2u, children.size());
    EXPECT_EQ(&traces[2].locator, children[1]->GetData());

    // Inserting in the middle moves the later elements up.
    items.InsertItem(&traces, 1, L"Middle");
    ASSERT_EQ(4u, traces.size());
    EXPECT_EQ(L"a", traces[0].particles);
    EXPECT_EQ(L"", traces[1].particles);
    EXPECT_EQ(L"b", traces[2].particles);

    // Erasing in the middle moves them down again; erasing the last shortens by one.
    items.EraseItem(&traces, 1);
    ASSERT_EQ(3u, traces.size());
    EXPECT_EQ(L"b", traces[1].particles);
    // Index 2 is the element appended at the start, which has moved from 2 to 3 and back.
    items.EraseItem(&traces, 2);
    ASSERT_EQ(2u, traces.size());
    EXPECT_EQ(L"a", traces[0].particles);
    EXPECT_EQ(L"b", traces[1].particles);
    // The address is computed from the vector's current storage, so it is right even after the
    // changes above.
    EXPECT_EQ(&traces[1], items.GetItem(&traces, 1));
}

// Elements of a plain array can be looked up, but an insertion returns null and an erasure does
// nothing. Code that inserts through an item descriptor therefore has to check the result for
// null.
TEST(ArrayFieldDescriptorTest, AFixedArrayCannotGrowOrShrink) {
    Trace terrains[3] = {{L"x", 1}, {L"y", 2}, {L"z", 3}};
    helper::ArrayItemDescriptor<Trace> items;
    EXPECT_EQ(&terrains[2], items.GetItem(terrains, 2));
    EXPECT_EQ(nullptr, items.InsertItem(terrains, 1, L"New"));
    items.EraseItem(terrains, 0);
    EXPECT_EQ(L"x", terrains[0].particles);
    EXPECT_EQ(L"y", terrains[1].particles);
    EXPECT_EQ(3, terrains[2].locator);
}

TEST(ArrayFieldDescriptorTest, SetDataAfterReallocationMovesEveryChildToItsElement) {
    std::vector<Trace> traces{{L"a", 1}, {L"b", 2}, {L"c", 3}};
    // Asks for a capacity equal to the size so that the next insertion must reallocate. The
    // request is not binding, which is why the test asserts below that the storage moved.
    traces.shrink_to_fit();
    const auto& items = TraceItems();
    auto array = DescribeList(traces, items, ArrayFieldDescriptor::GrowableStructures);
    ASSERT_EQ(3u, array->GetFields().size());

    // Kept only for comparing addresses; it must not be dereferenced once the insertion has run.
    const Trace* oldStorage = traces.data();
    auto inserted = items.InsertItem(array->GetData(), 0, L"New");
    ASSERT_NE(oldStorage, traces.data()) << "the insertion was meant to reallocate";
    // The vector object has the same address as before, yet the call is needed: the elements have
    // moved, and the children still hold their old addresses.
    array->SetData(&traces);

    // Child i now describes element i of the new storage, down to the nested members;
    // reading through a child left on the old storage would be a use after free.
    for (std::size_t i = 0; i < 3; ++i) {
        // The array keeps its three children although the list now has four elements, so the loop
        // stops at 3 and the last element has no child.
        const auto& child = dynamic_cast<StructFieldDescriptor&>(*array->GetFields()[i]);
        EXPECT_EQ(&traces[i], child.GetData());
        EXPECT_EQ(&traces[i].particles, child.GetFields()[0]->GetData());
        // The new element has locator 0 and pushed the others up, giving 0, 1, 2, 3, so the
        // locator equals the index.
        EXPECT_EQ(static_cast<int>(i), *static_cast<int*>(child.GetFields()[1]->GetData()));
    }
    // Child 1 described "b" before the insertion and describes "a" now: children follow positions,
    // not the elements they started with.
    EXPECT_EQ(L"a",
              *dynamic_cast<TextFieldDescriptor&>(
                   *dynamic_cast<StructFieldDescriptor&>(*array->GetFields()[1]).GetFields()[0])
                   .GetValue());
}

// The same rebinding for children without nested members. The value is read and then written
// through the child, so a stale address would show either way.
TEST(ArrayFieldDescriptorTest, SetDataAfterReallocationOfPlainNumbers) {
    std::vector<int> values{10, 20};
    values.shrink_to_fit();
    const auto& items = helper::SharedIntItemDescriptor();
    auto array = DescribeList(values, items, ArrayFieldDescriptor::PlainValues);
    // Appending to a full vector reallocates too, although no element changes its index.
    items.InsertItem(&values, 2, L"Item");
    array->SetData(&values);
    auto& second = dynamic_cast<NumericFieldDescriptor<int>&>(*array->GetFields()[1]);
    EXPECT_EQ(20, *second.GetValue());
    const int changed = 21;
    second.SetValue(&changed);
    EXPECT_EQ(21, values[1]);
}

// A new number starts at the minimum of its item descriptor, not at zero. The shared descriptors
// span the whole range of the type, so that minimum is INT_MIN or -FLT_MAX.
TEST(ArrayFieldDescriptorTest, SharedNumberListsStartNewElementsAtTheirMinimum) {
    std::vector<int> ints;
    auto intField = helper::SharedIntItemDescriptor().InsertItem(&ints, 0, L"FireLocator");
    ASSERT_EQ(1u, ints.size());
    EXPECT_EQ(INT_MIN, ints[0]);
    auto& intNumber = dynamic_cast<NumericFieldDescriptor<int>&>(*intField);
    EXPECT_EQ(FieldDescriptor::Integer, intNumber.GetKind());
    EXPECT_EQ(1, intNumber.GetStep());
    EXPECT_EQ(INT_MIN, intNumber.GetMinimum());
    EXPECT_EQ(INT_MAX, intNumber.GetMaximum());

    std::vector<float> floats{1.0f};
    auto floatField = helper::SharedFloatItemDescriptor().InsertItem(&floats, 1, L"Value");
    ASSERT_EQ(2u, floats.size());
    // The lowest float is -FLT_MAX; FLT_MIN would be the smallest positive normal value.
    EXPECT_EQ(-FLT_MAX, floats[1]);
    auto& floatNumber = dynamic_cast<NumericFieldDescriptor<float>&>(*floatField);
    EXPECT_EQ(FieldDescriptor::Real, floatNumber.GetKind());
    EXPECT_EQ(1.0f, floatNumber.GetStep());
    EXPECT_EQ(FLT_MAX, floatNumber.GetMaximum());

    // A descriptor with its own range of 0 to 100 starts the element at 0. Inserting at the front
    // moves the earlier INT_MIN to index 1.
    helper::NumericItemDescriptor<int> percent(5, 0, 100);
    percent.InsertItem(&ints, 0, L"Percent");
    EXPECT_EQ(0, ints[0]);
    EXPECT_EQ(INT_MIN, ints[1]);
}

// The folder, filter, initial folder and flags belong to the item descriptor and are passed to the
// field of each inserted element, whose text starts empty.
TEST(ArrayFieldDescriptorTest, FileListsGiveNewElementsTheKindsFolderAndFilter) {
    helper::FileItemDescriptor empty;
    EXPECT_EQ(L"", empty.GetRootFolder());
    EXPECT_EQ(0, empty.GetFlags());

    helper::FileItemDescriptor descs(L"Descs/", L"Desc files (*.dsc)|*.dsc||", L"Units", 0);
    std::vector<std::wstring> names{L"Units/tank.dsc"};
    auto field = descs.InsertItem(&names, 0, L"Desc");
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ(L"", names[0]);
    EXPECT_EQ(L"Units/tank.dsc", names[1]);
    auto& file = dynamic_cast<FileFieldDescriptor&>(*field);
    EXPECT_EQ(FieldDescriptor::File, file.GetKind());
    EXPECT_EQ(&names[0], file.GetData());
    EXPECT_EQ(L"Descs/", file.GetRootFolder());
    EXPECT_EQ(L"Desc files (*.dsc)|*.dsc||", file.GetFilter());
    EXPECT_EQ(L"Units", file.GetInitialFolder());
    EXPECT_EQ(0, file.GetFlags());

    // Assign replaces the settings of an existing item descriptor, and fields created afterwards
    // carry the new ones.
    empty.Assign(L"Particles/", L"Particle Systems|*.psy||", L"", 0);
    auto particle = empty.InsertItem(&names, 2, L"Particle");
    EXPECT_EQ(L"Particles/", dynamic_cast<FileFieldDescriptor&>(*particle).GetRootFolder());
    descs.EraseItem(&names, 0);
    // The list went from {"", tank} to {"", tank, ""} with the particle entry, and erasing index 0
    // leaves {tank, ""}.
    EXPECT_EQ((std::vector<std::wstring>{L"Units/tank.dsc", L""}), names);
}

} // namespace
