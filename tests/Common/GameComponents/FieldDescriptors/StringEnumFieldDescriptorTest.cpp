/*
 * Checks a descriptor that offers a text member as a choice from a list of texts. It keeps the
 * index of the current text itself and writes the chosen entry back to the text in SetValue.
 * GetData therefore gives the address of the index and GetDescribedData that of the text. The last
 * tests place such fields in structure and array descriptors and make sure that they follow the
 * text when it moves.
 */
#include "Common/GameComponents/FieldDescriptors/StringEnumFieldDescriptor.h"

#include "Common/GameComponents/FieldDescriptors/FieldDescriptorMakers.h"
#include "Common/GameComponents/FieldDescriptors/ItemDescriptors.h"
#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using common::FieldDescriptor;
using common::StringEnumFieldDescriptor;

// The empty text comes first, so index 0 stands for no choice as well as for the start value of an
// unknown text.
const std::vector<std::wstring> Schemes{L"", L"Tank1", L"Tank2"};

TEST(StringEnumFieldDescriptorTest, TheIndexIsThePositionOfTheText) {
    std::wstring sound = L"Tank2";
    StringEnumFieldDescriptor field(&sound, L"IdleSound", Schemes);
    EXPECT_EQ(FieldDescriptor::Enumeration, field.GetKind());
    EXPECT_EQ(L"IdleSound", field.GetName());
    // The loop indexes the items directly, so a wrong count has to end the test first.
    ASSERT_EQ(3, field.GetItemsEnd() - field.GetItemsBegin());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(i, field.GetItemsBegin()[i].value);
        EXPECT_EQ(Schemes[static_cast<std::size_t>(i)], field.GetItemsBegin()[i].text);
    }
    // "Tank2" is at position 2 of Schemes.
    EXPECT_EQ(2, *field.GetValue());
    // The data address is the index the descriptor keeps, not the text.
    EXPECT_EQ(field.GetValue(), field.GetData());
    EXPECT_EQ(&sound, field.GetDescribedData());

    const int second = 1;
    field.SetValue(&second);
    EXPECT_EQ(L"Tank1", sound);
    EXPECT_EQ(1, *field.GetValue());

    const int none = 0;
    field.SetValue(&none);
    // Choosing index 0 stores the empty entry, which clears the text.
    EXPECT_TRUE(sound.empty());
    EXPECT_EQ(0, *field.GetValue());
}

TEST(StringEnumFieldDescriptorTest, DuplicatesAndUnknownTexts) {
    std::wstring twice = L"Tank1";
    // "Tank1" stands at positions 1 and 3, and the last match gives the index.
    StringEnumFieldDescriptor last(&twice, L"Sound", {L"", L"Tank1", L"Tank2", L"Tank1"});
    EXPECT_EQ(3, *last.GetValue());

    // A text no entry holds starts at index 0 and is kept until an index is chosen.
    std::wstring unknown = L"Removed";
    StringEnumFieldDescriptor kept(&unknown, L"Sound", Schemes);
    EXPECT_EQ(0, *kept.GetValue());
    EXPECT_EQ(L"Removed", unknown);

    // The items are a copy: the list may change or go away afterwards.
    std::wstring sound;
    // Held by pointer so that the list can be destroyed while the descriptor is still in use.
    auto list = std::make_unique<std::vector<std::wstring>>(Schemes);
    StringEnumFieldDescriptor copied(&sound, L"Sound", *list);
    list.reset();
    const int index = 2;
    copied.SetValue(&index);
    EXPECT_EQ(L"Tank2", sound);
}

TEST(StringEnumFieldDescriptorTest, AnIndexOutsideTheListChangesNothing) {
    std::wstring sound = L"Tank1";
    StringEnumFieldDescriptor field(&sound, L"Sound", Schemes);
    // Covers both sides of the valid range 0 to 2: just below, just past the end, and far outside.
    // A rejected index must leave the kept index alone too, or it would no longer match the text.
    for (const int index : {-1, 3, 1 << 30, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(index);
        field.SetValue(&index);
        EXPECT_EQ(L"Tank1", sound);
        EXPECT_EQ(1, *field.GetValue());
    }
    // An empty list takes no index at all.
    std::wstring none = L"kept";
    StringEnumFieldDescriptor empty(&none, L"Sound", {});
    const int first = 0;
    empty.SetValue(&first);
    EXPECT_EQ(L"kept", none);
}

struct Sounds {
    int volume = 0;
    std::wstring idle;
};

// The structure has to rebind an enumeration child by the address of its text. Using GetData would
// give the index inside the descriptor, which doesn't move with the structure.
TEST(StringEnumFieldDescriptorTest, FollowsItsTextWhenTheStructureMoves) {
    auto first = std::make_unique<Sounds>(Sounds{1, L"Tank1"});
    auto second = std::make_unique<Sounds>(Sounds{2, L"Tank2"});
    common::StructFieldDescriptor structure(first.get(), L"Sounds");
    structure.AddField(common::FieldDescriptorHelper::CreateNumericFieldDescriptor<int>(
        &first->volume, L"Volume", 1, 0, 10));
    // The text is not the first member of Sounds, so its offset within the structure matters when
    // the tree is rebound.
    structure.AddField(std::make_unique<StringEnumFieldDescriptor>(&first->idle, L"Idle", Schemes));

    // Both objects are alive during the rebinding; the first is destroyed only afterwards, so a
    // write through a stale address would reach freed memory.
    structure.SetData(second.get());
    first.reset();
    auto& idle = dynamic_cast<StringEnumFieldDescriptor&>(*structure.GetFields()[1]);
    ASSERT_EQ(&second->idle, idle.GetDescribedData());
    const int none = 0;
    idle.SetValue(&none);
    EXPECT_TRUE(second->idle.empty());
    EXPECT_EQ(&second->volume, structure.GetFields()[0]->GetData());
}

TEST(StringEnumFieldDescriptorTest, FollowsItsTextWhenTheListReallocates) {
    std::vector<std::wstring> sounds{L"Tank1", L"Tank2"};
    const auto& items = common::FieldDescriptorHelper::SharedTextItemDescriptor();
    common::ArrayFieldDescriptor array(&sounds, L"Sounds", L"Sound", &items,
                                       common::ArrayFieldDescriptor::PlainValues);
    for (auto& sound : sounds)
        array.AddField(std::make_unique<StringEnumFieldDescriptor>(&sound, L"Sound", Schemes));

    // Growing past the capacity forces a reallocation: with a capacity of 2 the new size is 10.
    // The array keeps its two children, and the added texts have none.
    sounds.resize(sounds.capacity() + 8);
    array.SetData(&sounds);
    auto& second = dynamic_cast<StringEnumFieldDescriptor&>(*array.GetFields()[1]);
    ASSERT_EQ(&sounds[1], second.GetDescribedData());
    const int first = 1;
    // Index 1 selects "Tank1", which must replace "Tank2" in the new storage.
    second.SetValue(&first);
    EXPECT_EQ(L"Tank1", sounds[1]);
}

} // namespace
