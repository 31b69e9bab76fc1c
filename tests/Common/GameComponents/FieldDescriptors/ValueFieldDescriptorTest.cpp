/*
 * Checks the descriptors of single values through the helper functions that make them. Text, file,
 * number and table enumeration fields work directly on the described variable. Scaled and boolean
 * fields convert in both directions, because the value shown differs from the one stored. Ranges
 * and tables are offered as information, and SetValue doesn't enforce them.
 */
#include "Common/GameComponents/FieldDescriptors/FieldDescriptorMakers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <limits>
#include <string>
#include <vector>

namespace {

using common::FieldDescriptor;
namespace helper = common::FieldDescriptorHelper;

TEST(ValueFieldDescriptorTest, TextsAndFileNamesAreExchangedUnchanged) {
    std::wstring title = L"T-34";
    auto text = helper::CreateValueFieldDescriptor(&title, L"Name");
    EXPECT_EQ(FieldDescriptor::Text, text->GetKind());
    EXPECT_EQ(L"Name", text->GetName());
    // The same address, not a copy, so the caller sees later changes to the title without asking
    // again.
    EXPECT_EQ(&title, text->GetValue());
    const std::wstring renamed = L"KV-1";
    text->SetValue(&renamed);
    EXPECT_EQ(L"KV-1", title);

    std::wstring model = L"Units/t34.mdl";
    auto file = helper::CreateFileFieldDescriptor(&model, L"ModelName", L"Models/",
                                                  L"Model files|*.mdl||", L"Units", 0);
    EXPECT_EQ(FieldDescriptor::File, file->GetKind());
    EXPECT_EQ(L"Models/", file->GetRootFolder());
    EXPECT_EQ(L"Model files|*.mdl||", file->GetFilter());
    EXPECT_EQ(L"Units", file->GetInitialFolder());
    EXPECT_EQ(0, file->GetFlags());
    EXPECT_EQ(L"Units/t34.mdl", *file->GetValue());
    // Neither the filter nor the initial folder restricts what is stored: a name with an extension
    // the filter doesn't list is accepted.
    const std::wstring other = L"Units/kv1.xmdl";
    file->SetValue(&other);
    EXPECT_EQ(L"Units/kv1.xmdl", model);
}

TEST(ValueFieldDescriptorTest, NumbersKeepTheirRangeAsInformationOnly) {
    int count = 3;
    auto integer = helper::CreateNumericFieldDescriptor<int>(&count, L"Count", 1, 0, 100);
    EXPECT_EQ(FieldDescriptor::Integer, integer->GetKind());
    EXPECT_EQ(&count, integer->GetValue());
    EXPECT_EQ(1, integer->GetStep());
    EXPECT_EQ(0, integer->GetMinimum());
    EXPECT_EQ(100, integer->GetMaximum());
    // 250 is above the maximum of 100 and is stored as it is, so keeping to the range is up to the
    // caller.
    const int beyond = 250;
    integer->SetValue(&beyond);
    EXPECT_EQ(250, count);

    float weight = 2.5f;
    auto real = helper::CreateNumericFieldDescriptor<float>(&weight, L"Weight", 0.01f, 0.0f, 1.0f);
    EXPECT_EQ(FieldDescriptor::Real, real->GetKind());
    EXPECT_EQ(&weight, real->GetValue());
    EXPECT_EQ(0.01f, real->GetStep());
    // Far below the minimum of 0, and again stored without clamping.
    const float below = -FLT_MAX;
    real->SetValue(&below);
    EXPECT_EQ(-FLT_MAX, weight);
}

// The shown value is the stored one divided by the scale, and SetValue multiplies by it. With
// scale 0.01 a stored 0.25 shows as 25, and setting 50 stores 0.5. With scale 4 a stored 10 shows
// as 2.5, and setting FLT_MAX overflows to infinity.
TEST(ValueFieldDescriptorTest, ScaledValuesShowDividedAndStoreMultiplied) {
    struct Case {
        float scale, stored, shown, set, storedAfterSet;
    };
    const Case cases[] = {
        {1.0f, 0.37f, 0.37f, -12.5f, -12.5f}, // scale 1: unchanged both ways
        {0.01f, 0.25f, 25.0f, 50.0f, 0.5f},   // a fraction shown in percent
        {4.0f, 10.0f, 2.5f, FLT_MAX,
         std::numeric_limits<float>::infinity()}, // beyond the float range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        float value = c.stored;
        auto scaled =
            helper::CreateScaledFieldDescriptor(&value, L"Scaled", c.scale, 0.5f, -1.0f, FLT_MAX);
        EXPECT_EQ(FieldDescriptor::Real, scaled->GetKind());
        EXPECT_EQ(c.scale, scaled->GetScale());
        EXPECT_EQ(0.5f, scaled->GetStep());
        EXPECT_EQ(-1.0f, scaled->GetMinimum());
        // Compared with a small tolerance, since 0.01 has no exact float form and the division may
        // round.
        EXPECT_FLOAT_EQ(c.shown, *scaled->GetValue());
        // The shown value lives in the descriptor, not in the described float.
        EXPECT_NE(static_cast<const void*>(&value), scaled->GetValue());
        scaled->SetValue(&c.set);
        EXPECT_FLOAT_EQ(c.storedAfterSet, value);
    }
}

TEST(ValueFieldDescriptorTest, EnumerationsOfferTheirTableAndStoreAnyValue) {
    // Static, because the field refers to the table's own entries, as the address checks below
    // show, and the table must live as long as the field.
    static const common::EnumFieldDescriptor::Items table{{0, L"Normal"}, {1, L"AlwaysVisible"}};
    int visibility = 1;
    auto field = helper::CreateEnumFieldDescriptor(&visibility, L"VisibilityType", table);
    EXPECT_EQ(FieldDescriptor::Enumeration, field->GetKind());
    EXPECT_EQ(table.data(), field->GetItemsBegin());
    EXPECT_EQ(table.data() + table.size(), field->GetItemsEnd());
    EXPECT_EQ(1, *field->GetValue());

    // Of these only 0 is in the table. The others are stored and read back unchanged, so a value
    // without an entry isn't lost.
    for (int value : {0, 7, -1, INT_MIN}) {
        field->SetValue(&value);
        EXPECT_EQ(value, visibility);
        EXPECT_EQ(value, *field->GetValue());
    }

    // The begin/end maker shows part of a table as well.
    auto first =
        helper::CreateEnumFieldDescriptor(&visibility, L"First", table.data(), table.data() + 1);
    // The end is exclusive, so begin and begin + 1 offer just the first entry.
    EXPECT_EQ(1, first->GetItemsEnd() - first->GetItemsBegin());
}

// A bool is offered as the entries 0 "false" and 1 "true". A number that is set becomes false only
// when it is 0, and it reads back as 0 or 1 whatever was given.
TEST(ValueFieldDescriptorTest, BooleansAreChoicesBetweenFalseAndTrue) {
    bool flag = true;
    auto field = helper::CreateBoolFieldDescriptor(&flag, L"Flag");
    EXPECT_EQ(FieldDescriptor::Enumeration, field->GetKind());
    // GetData gives the bool itself, while GetValue gives an int made from it, so the two must not
    // be mixed up.
    EXPECT_EQ(&flag, field->GetData());
    ASSERT_EQ(2, field->GetItemsEnd() - field->GetItemsBegin());
    EXPECT_EQ(0, field->GetItemsBegin()[0].value);
    EXPECT_EQ(L"false", field->GetItemsBegin()[0].text);
    EXPECT_EQ(1, field->GetItemsBegin()[1].value);
    EXPECT_EQ(L"true", field->GetItemsBegin()[1].text);
    EXPECT_EQ(1, *field->GetValue());

    struct Case {
        int set;
        bool stored;
    };
    // The flag starts as true, and the first four cases each flip it: 0, 5, 0, -1. INT_MIN and 1
    // then have to keep it true.
    for (const Case& c : {Case{0, false}, Case{5, true}, Case{0, false}, Case{-1, true},
                          Case{INT_MIN, true}, Case{1, true}}) {
        SCOPED_TRACE(c.set);
        field->SetValue(&c.set);
        EXPECT_EQ(c.stored, flag);
        EXPECT_EQ(c.stored ? 1 : 0, *field->GetValue());
    }

    // A change made behind the descriptor's back shows on the next read.
    flag = false;
    // The int must be taken from the flag on each call; a value remembered from the last SetValue
    // would still be 1.
    EXPECT_EQ(0, *field->GetValue());
}

} // namespace
