/*
 * Checks the descriptors that show a stored game value in other units and convert it back when it
 * is set. Small helpers hide which of the stored fields and which descriptor type a converter
 * uses, so the same tables and loops serve all of them. A test puts a value into Stored, describes
 * it, then reads or sets it through the descriptor. The descriptor works on the address of a
 * Stored field, so that object has to outlive it. Other tests cover repeated write-backs and the
 * limits a descriptor reports.
 */
#include "Common/GameComponents/GameObjects/Descriptors/ConvertingFieldDescriptors.h"

#include "Common/GameComponents/FieldDescriptors/FieldDescriptorMakers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>

namespace {

using common::FieldDescriptor;
namespace descriptors = objects::descriptors;

// Every descriptor that shows a stored value in other units, side by side.
enum class Converter { Speed, Time, Angle, Cosine, Bool };

const char* NameOf(Converter converter) {
    switch (converter) {
        case Converter::Speed:
            return "speed";
        case Converter::Time:
            return "time";
        case Converter::Angle:
            return "angle";
        case Converter::Cosine:
            return "cosine";
        case Converter::Bool:
            return "bool";
    }
    // Reached for a value outside the enumerators. The switch has no default, which lets a
    // compiler warn when a new converter is left out.
    return "?";
}

// The described value: a float, ticks or a bool, depending on the converter.
struct Stored {
    float real = 0.0f;
    int ticks = 0;
    bool flag = false;
};

// Binds the descriptor to the one field of stored that its converter works on: real for speed,
// angle and cosine, ticks for time, flag for bool. A converter added to the enum needs a case
// here, or the callers dereference a null pointer.
std::unique_ptr<FieldDescriptor> Describe(Converter converter, Stored& stored) {
    switch (converter) {
        case Converter::Speed:
            return descriptors::CreateSpeedFieldDescriptor(&stored.real, L"S");
        case Converter::Time:
            return descriptors::CreateTimeFieldDescriptor(&stored.ticks, L"T");
        case Converter::Angle:
            return descriptors::CreateAngleFieldDescriptor(&stored.real, L"A");
        case Converter::Cosine:
            return descriptors::CreateCosFieldDescriptor(&stored.real, L"C");
        case Converter::Bool:
            return common::FieldDescriptorHelper::CreateBoolFieldDescriptor(&stored.flag, L"B");
    }
    return nullptr;
}

// Writes a raw value in game units past the descriptor, so a test can set the starting point
// without using the conversion it checks. The cast to ticks drops any fraction.
void Store(Converter converter, Stored& stored, double value) {
    switch (converter) {
        case Converter::Time:
            stored.ticks = static_cast<int>(value);
            break;
        case Converter::Bool:
            stored.flag = value != 0;
            break;
        default:
            stored.real = static_cast<float>(value);
            break;
    }
}

// The counterpart of Store. Every type is widened to double, which holds each int and float
// exactly, so comparing two results loses nothing.
double ValueOf(Converter converter, const Stored& stored) {
    switch (converter) {
        case Converter::Time:
            return stored.ticks;
        case Converter::Bool:
            return stored.flag ? 1 : 0;
        default:
            return stored.real;
    }
}

// Reads the display value through the descriptor. Bool is an enum descriptor with an int value,
// the others are numeric float ones; a cast to the wrong type throws and fails the test.
double Show(Converter converter, FieldDescriptor& field) {
    if (converter == Converter::Bool)
        return *dynamic_cast<common::EnumFieldDescriptor&>(field).GetValue();
    return *dynamic_cast<common::NumericFieldDescriptor<float>&>(field).GetValue();
}

// Sets a display value as an editor would, narrowed first to the type that the descriptor takes:
// int for bool, float for the rest.
void Set(Converter converter, FieldDescriptor& field, double shown) {
    if (converter == Converter::Bool) {
        const int value = static_cast<int>(shown);
        dynamic_cast<common::EnumFieldDescriptor&>(field).SetValue(&value);
    } else {
        const float value = static_cast<float>(shown);
        dynamic_cast<common::NumericFieldDescriptor<float>&>(field).SetValue(&value);
    }
}

const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// NaN expects NaN; a tolerance of 0 expects the float within 4 units in the last place.
void ExpectValue(double expected, double actual, double tolerance) {
    // NaN has to be handled first, because it is unequal even to itself and both comparisons below
    // would fail. Infinite results go through the last branch, where equal infinities match.
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else if (tolerance > 0)
        EXPECT_NEAR(expected, actual, tolerance);
    else
        EXPECT_FLOAT_EQ(static_cast<float>(expected), static_cast<float>(actual));
}

// The direction depends on the test that uses the row: from is the stored value and to the shown
// one in the first table, and the other way round in the second.
struct Case {
    Converter converter;
    double from;
    double to;
    // Rows may leave this out. It is given where the cosine conversion brings rounding, such as
    // 1e-6 around an expected 0, where units in the last place would be far too strict.
    double tolerance = 0;
};

// Speeds show ten times the stored value and times a tenth of the ticks, so 7 ticks show as 0.7.
// The largest tick count gives 214748364.7, and the nearest float is 214748368, as floats of that
// size are 16 apart.
TEST(ConvertingFieldDescriptorsTest, StoredValuesShowInDisplayUnits) {
    const Case cases[] = {
        {Converter::Speed, 0.5, 5},
        {Converter::Speed, 0, 0},
        {Converter::Speed, -0.1, -1},     // the minimum
        {Converter::Speed, FLT_MAX, Inf}, // beyond what a float shows
        {Converter::Time, 7, 0.7},
        {Converter::Time, 25, 2.5},
        {Converter::Time, -10, -1}, // the minimum
        {Converter::Time, INT_MAX, 214748368.0},
        {Converter::Time, INT_MIN, -214748368.0},
        {Converter::Angle, 3.14159265358979, 180},
        {Converter::Angle, -0.017453292, -1}, // the minimum
        {Converter::Angle, FLT_MAX, Inf},
        {Converter::Cosine, 1, 0}, // the minimum
        {Converter::Cosine, 0, 90},
        {Converter::Cosine, -1, 180}, // the maximum
        {Converter::Cosine, 0.5, 60, 1e-4},
        {Converter::Cosine, 1.5, NaN}, // no angle has that cosine
        {Converter::Cosine, -2, NaN},
        {Converter::Bool, 0, 0},
        {Converter::Bool, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << NameOf(c.converter) << " stored " << c.from);
        Stored stored;
        Store(c.converter, stored, c.from);
        auto field = Describe(c.converter, stored);
        ExpectValue(c.to, Show(c.converter, *field), c.tolerance);
        // Reading converts into the descriptor; the stored value stays as it was.
        Stored untouched;
        // Stored by the same helper, so both sides carry the same rounding and can be compared
        // exactly.
        Store(c.converter, untouched, c.from);
        EXPECT_EQ(ValueOf(c.converter, untouched), ValueOf(c.converter, stored));
    }
}

// The limits are not enforced on setting: a speed of -5 lies below the minimum of -1 and is still
// stored as -0.5. Times drop their fraction, so 2.37 becomes 23.7 and then 23 ticks, while values
// too large for an int stop at its ends.
TEST(ConvertingFieldDescriptorsTest, DisplayValuesAreStoredInGameUnits) {
    const Case cases[] = {
        {Converter::Speed, 12, 1.2},
        {Converter::Speed, -1, -0.1},              // the minimum
        {Converter::Speed, -5, -0.5},              // below it: converted all the same
        {Converter::Speed, FLT_MAX, FLT_MAX / 10}, // the maximum
        {Converter::Time, 0.75, 7},                // truncated toward zero
        {Converter::Time, 2.37, 23},
        {Converter::Time, 2.5, 25},
        {Converter::Time, -1, -10}, // the minimum
        {Converter::Time, -0.05, 0},
        {Converter::Time, -3, -30},          // below it
        {Converter::Time, FLT_MAX, INT_MAX}, // the maximum saturates
        {Converter::Time, -FLT_MAX, INT_MIN},
        {Converter::Time, NaN, 0},
        {Converter::Angle, 90, 1.5707963},
        {Converter::Angle, 180, 3.1415927},
        {Converter::Angle, -1, -0.017453292}, // the minimum
        {Converter::Angle, 720, 12.566371},   // beyond a turn
        {Converter::Angle, FLT_MAX, FLT_MAX * 0.017453292},
        {Converter::Cosine, 180, -1}, // the maximum
        {Converter::Cosine, 0, 1},    // the minimum
        {Converter::Cosine, 90, 0, 1e-6},
        {Converter::Cosine, 60, 0.5, 1e-6},
        {Converter::Cosine, 360, 1},       // beyond the maximum
        {Converter::Cosine, -90, 0, 1e-6}, // below the minimum
        {Converter::Bool, 5, 1},
        {Converter::Bool, 0, 0},
        {Converter::Bool, -1, 1},
        {Converter::Bool, INT_MIN, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << NameOf(c.converter) << " set " << c.from);
        Stored stored;
        // A start of 0.25 differs from every float result in the table and makes the bool true, so
        // those rows cannot pass unless the descriptor really writes.
        Store(c.converter, stored, 0.25);
        auto field = Describe(c.converter, stored);
        Set(c.converter, *field, c.from);
        ExpectValue(c.to, ValueOf(c.converter, stored), c.tolerance);
    }
}

TEST(ConvertingFieldDescriptorsTest, ShownValuesWrittenBackDoNotDrift) {
    // An editor writes back what it read. Speeds and angles come back exactly; several
    // cosines share one shown angle, so a cosine may move once to the one its angle stands
    // for, and then stays.
    for (Converter converter : {Converter::Speed, Converter::Angle, Converter::Cosine}) {
        for (double start : {0.3, -0.7, 0.123456, 1.0}) {
            SCOPED_TRACE(testing::Message() << NameOf(converter) << " " << start);
            Stored stored;
            Store(converter, stored, start);
            auto field = Describe(converter, stored);
            // Read back instead of using start, since a float holds values such as 0.3 only in
            // rounded form.
            const double before = ValueOf(converter, stored);
            Set(converter, *field, Show(converter, *field));
            const double once = ValueOf(converter, stored);
            if (converter == Converter::Cosine)
                EXPECT_NEAR(before, once, 1e-6);
            else
                EXPECT_EQ(before, once);
            // The second round must change nothing for any of the three. A cosine may have moved
            // in the first one, but from then on it has to be stable.
            Set(converter, *field, Show(converter, *field));
            EXPECT_EQ(once, ValueOf(converter, stored));
        }
    }
}

// Bool has no row, because its descriptor is an enum one and has no step, minimum or maximum to
// ask for.
TEST(ConvertingFieldDescriptorsTest, KindsStepsAndRanges) {
    struct Range {
        Converter converter;
        float step, minimum, maximum;
    };
    const Range ranges[] = {
        {Converter::Speed, 0.1f, -1.0f, FLT_MAX},
        {Converter::Time, 0.25f, -1.0f, FLT_MAX},
        {Converter::Angle, 0.25f, -1.0f, FLT_MAX},
        {Converter::Cosine, 1.0f, 0.0f, 180.0f},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(NameOf(r.converter));
        Stored stored;
        auto field = Describe(r.converter, stored);
        EXPECT_EQ(FieldDescriptor::Real, field->GetKind());
        auto& number = dynamic_cast<common::NumericFieldDescriptor<float>&>(*field);
        // Exact comparison is meant here: these are constants passed through, not computed values.
        EXPECT_EQ(r.step, number.GetStep());
        EXPECT_EQ(r.minimum, number.GetMinimum());
        EXPECT_EQ(r.maximum, number.GetMaximum());
        // The value shown lives in the descriptor; the data address is the stored value.
        EXPECT_NE(field->GetData(), static_cast<const void*>(number.GetValue()));
    }
    Stored stored;
    // The temporary descriptor lives until the end of this statement, which is long enough to ask
    // for its address. For a time that is the address of the int ticks, although the value shown
    // is a float.
    EXPECT_EQ(&stored.ticks, Describe(Converter::Time, stored)->GetData());
}

} // namespace
