// Animated value curves: evaluation at, between and beyond the nodes, sequential evaluation,
// integration, curves without nodes, and the archive forms in both kinds.
#include "Common/BaseComponents/Math/BasicFunc.h"

#include <cmath>
#include <sstream>
#include <string>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/nvp.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"

namespace math {
namespace {

using boost::serialization::make_nvp;
using FloatCurve = LinearFunc<float>;
using ColorCurve = LinearFunc<color4>;

// 0 at 0, 10 at 1, 10 at 2, 0 at 4: a rise, a plateau and a fall.
FloatCurve Hill() {
    // The two values given to the constructor sit at x = 0 and x = 1; the other nodes are added
    // after them in rising x.
    FloatCurve curve(0.0f, 10.0f);
    curve.AddNode(2.0f, 10.0f);
    curve.AddNode(4.0f, 0.0f);
    return curve;
}

// Beyond either end the curve holds the value of its nearest node: the line gives 0 at -1 and 10
// at 2. At 3.5 the hill is three quarters down from 10 to 0, which gives 2.5.
TEST(LinearFunc, EvaluatesBetweenAtAndBeyondTheNodes) {
    const FloatCurve line(0.0f, 10.0f);
    const FloatCurve hill = Hill();
    struct Case {
        // The cases refer to the two curves above instead of copying them, so those must outlive
        // the table.
        const FloatCurve& curve;
        float x, expected;
    } cases[] = {
        {line, 0.5f, 5.0f},  {line, -1.0f, 0.0f}, {line, 2.0f, 10.0f}, {line, 0.0f, 0.0f},
        {line, 1.0f, 10.0f}, {hill, 1.5f, 10.0f}, {hill, 3.0f, 5.0f},  {hill, 3.5f, 2.5f},
        {hill, 9.0f, 0.0f},  {hill, -5.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.expected, c.curve.Evaluate(c.x)) << "at " << c.x;
    }
}

TEST(LinearFunc, EvaluatesColoursComponentByComponent) {
    const ColorCurve curve(color4(0, 0, 0, 0), color4(1, 1, 1, 1));
    EXPECT_EQ(color4(0.25f, 0.25f, 0.25f, 0.25f), curve.Evaluate(0.25f));
    // Not const, because EvaluateNext moves a cursor kept in the curve.
    ColorCurve mixed(color4(1, 0, 0.5f, 1), color4(0, 1, 0.5f, 0));
    EXPECT_EQ(color4(0.5f, 0.5f, 0.5f, 0.5f), mixed.Evaluate(0.5f));
    // Components may run in different directions: at 0.75 the first has fallen from 1 to 0.25
    // while the second has risen from 0 to 0.75.
    EXPECT_EQ(color4(0.25f, 0.75f, 0.5f, 0.25f), mixed.EvaluateNext(0.75f));
}

TEST(LinearFunc, SequentialEvaluationMatchesEvaluateAndStartsOverWhenGoingBack) {
    // One curve takes all the calls in turn, so each starts from the cursor the last one left. The
    // reference is only evaluated directly, which uses no cursor.
    FloatCurve hill = Hill();
    const FloatCurve reference = Hill();
    // Forward, across several nodes at once, back to the start, back into a middle segment,
    // and beyond the end.
    for (const float x : {0.2f, 0.6f, 0.1f, 3.0f, 1.5f, 2.5f, 0.9f, 3.9f, 5.0f, -1.0f, 4.0f}) {
        EXPECT_FLOAT_EQ(reference.Evaluate(x), hill.EvaluateNext(x)) << "at " << x;
    }
}

TEST(LinearFunc, IntegratesTheAreaUnderTheCurve) {
    const FloatCurve line(0.0f, 10.0f);
    const FloatCurve hill = Hill();
    // The hill from 0.5 to 3 adds up as 3.75 on the rise, 10 on the plateau and 7.5 on the fall,
    // 21.25 in all. The line from -3 to 5 gives just 5: the constant value held beyond the nodes
    // adds no area.
    struct Case {
        const FloatCurve& curve;
        float a, b, expected;
    } cases[] = {
        {line, 0.0f, 1.0f, 5.0f},  {line, 0.0f, 0.5f, 1.25f}, {line, 0.5f, 1.0f, 3.75f},
        {line, -3.0f, 5.0f, 5.0f}, {line, 0.3f, 0.3f, 0.0f},  {hill, 0.0f, 4.0f, 25.0f},
        {hill, 1.0f, 2.0f, 10.0f}, {hill, 3.0f, 4.0f, 2.5f},  {hill, 0.5f, 3.0f, 21.25f},
        {hill, 5.0f, 6.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.expected, c.curve.Integrate(c.a, c.b), 1e-4f)
            << "over [" << c.a << ", " << c.b << "]";
    }
    // Each component rises from 0 to its end value over one unit, so its area is half of that
    // value.
    const ColorCurve colour(color4(0, 0, 0, 0), color4(2, 4, 6, 8));
    EXPECT_EQ(color4(1, 2, 3, 4), colour.Integrate(0.0f, 1.0f));
}

TEST(LinearFunc, ACurveWithoutNodesIsZeroAndOneNodeIsConstant) {
    FloatCurve empty;
    // A default curve already has two nodes, so they must be removed to get an empty one.
    empty.SetNodes({});
    EXPECT_EQ(0.0f, empty.Evaluate(0.5f));
    EXPECT_EQ(0.0f, empty.EvaluateNext(0.5f));
    EXPECT_EQ(0.0f, empty.Integrate(0.0f, 1.0f));

    ColorCurve single;
    single.SetNodes({{0.5f, color4(1, 2, 3, 4)}});
    for (const float x : {0.0f, 0.5f, 2.0f}) {
        EXPECT_EQ(color4(1, 2, 3, 4), single.Evaluate(x));
        EXPECT_EQ(color4(1, 2, 3, 4), single.EvaluateNext(x));
    }
}

TEST(LinearFunc, NodesAtOneParameterGiveNoNaN) {
    FloatCurve step;
    // The two nodes at 0.5 make a segment of zero width, where a plain division by its length
    // would be 0 / 0. Evaluate takes the later of the two there, hence 3.
    step.SetNodes({{0.0f, 0.0f}, {0.5f, 1.0f}, {0.5f, 3.0f}, {1.0f, 3.0f}});
    for (const float x : {0.25f, 0.5f, 0.75f}) {
        EXPECT_FALSE(std::isnan(step.Evaluate(x))) << x;
        EXPECT_FALSE(std::isnan(step.EvaluateNext(x))) << x;
    }
    EXPECT_FLOAT_EQ(3.0f, step.Evaluate(0.5f));
    EXPECT_FALSE(std::isnan(step.Integrate(0.0f, 1.0f)));
}

// A default curve is zero from 0 to 1 and has real nodes. Reserved1 gives the zero of the value
// type here although neither curve is zero over the range asked for.
TEST(BasicFunc, TheZeroOperationAndTheDefaultCurve) {
    const FloatCurve none;
    ASSERT_EQ(2u, none.GetNodes().size());
    EXPECT_EQ(0.0f, none.GetNodes()[0].x);
    EXPECT_EQ(1.0f, none.GetNodes()[1].x);
    EXPECT_EQ(0.0f, none.Evaluate(0.5f));
    const ColorCurve colour(color4(1, 1, 1, 1), color4(1, 1, 1, 1));
    EXPECT_EQ(color4(), colour.Reserved1(0.0f, 1.0f));
    EXPECT_EQ(0.0f, Hill().Reserved1(2.0f, 3.0f));
}

// ---- archive forms ----

template <class OArchive, class T>
std::string SaveCurve(const T& value) {
    // The archive sits in a block of its own so that it is destroyed before the text is taken;
    // whatever it writes at its end is then part of the result.
    std::ostringstream out;
    {
        OArchive archive(out);
        archive << make_nvp("Curve", value);
    }
    return out.str();
}

template <class IArchive, class T>
T LoadCurve(const std::string& bytes) {
    T value;
    // Drops the default nodes, so the nodes found afterwards can only come from the archive.
    value.SetNodes({});
    IArchive archive(bytes.data(), bytes.size());
    archive >> make_nvp("Curve", value);
    return value;
}

// Class attributes appear only on the first object of each class, so the second item has none. The
// text is compared whole, which makes every tab and line break count.
const char* const kLineXml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
<!DOCTYPE boost_serialization>
<boost_serialization signature="serialization::archive" version="4">
<Curve class_id="0" tracking_level="0" version="0">
	<BasicFunc class_id="1" tracking_level="0" version="0">
		<Nodes class_id="2" tracking_level="0" version="0">
			<count>2</count>
			<item_version>0</item_version>
			<item class_id="3" tracking_level="0" version="0">
				<x>0</x>
				<y>0</y>
			</item>
			<item>
				<x>1</x>
				<y>10</y>
			</item>
		</Nodes>
	</BasicFunc>
</Curve>
</boost_serialization>
)";

// Here y is an object with a class record of its own, again written only for the first node, while
// x stays a plain number.
const char* const kColorXml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
<!DOCTYPE boost_serialization>
<boost_serialization signature="serialization::archive" version="4">
<Curve class_id="0" tracking_level="0" version="0">
	<BasicFunc class_id="1" tracking_level="0" version="0">
		<Nodes class_id="2" tracking_level="0" version="0">
			<count>2</count>
			<item_version>0</item_version>
			<item class_id="3" tracking_level="0" version="0">
				<x>0</x>
				<y class_id="4" tracking_level="0" version="0">
					<X>1</X>
					<Y>0.5</Y>
					<Z>0.25</Z>
					<W>0</W>
				</y>
			</item>
			<item>
				<x>1</x>
				<y>
					<X>0</X>
					<Y>0</Y>
					<Z>0</Z>
					<W>1</W>
				</y>
			</item>
		</Nodes>
	</BasicFunc>
</Curve>
</boost_serialization>
)";

// Header, then the curve, its base part, the node collection and the first node each with
// its class information (tracking level 0, version 0).
const unsigned char kLineBinary[] = {
    0x16, 0x00, 0x00, 0x00, 's',  'e',  'r',  'i',  'a',  'l',  'i',  'z',
    'a',  't',  'i',  'o',  'n',  ':',  ':',  'a',  'r',  'c',  'h',  'i',
    'v',  'e',  0x04, 0x04, 0x04, 0x04, 0x08, 0x01, 0x00, 0x00, 0x00, //
    0x00, 0x00,                                                       // LinearFunc
    0x00, 0x00,                                                       // "BasicFunc"
    0x00, 0x00,                                                       // "Nodes"
    0x02, 0x00, 0x00, 0x00,                                           // count
    0x00, 0x00, 0x00, 0x00,                                           // item_version
    0x00, 0x00,                                                       // the node record
    0x00, 0x00, 0x00, 0x00,                                           // x 0
    0x00, 0x00, 0x00, 0x00,                                           // y 0
    0x00, 0x00, 0x80, 0x3f,                                           // x 1
    0x00, 0x00, 0x20, 0x41,                                           // y 10
};

// The hand-made text and bytes are compared with what is written, then loaded themselves. Saving
// each loaded curve as XML again shows that all nodes came back, including from the binary form.
TEST(LinearFuncArchive, WritesAndReadsTheHandMadeForms) {
    const FloatCurve line(0.0f, 10.0f);
    EXPECT_EQ(kLineXml, SaveCurve<poly::XmlOArchive>(line));
    // The length is given explicitly because the bytes contain zeros, which would end a plain C
    // string.
    const std::string binary(reinterpret_cast<const char*>(kLineBinary), sizeof(kLineBinary));
    EXPECT_EQ(binary, SaveCurve<poly::BinaryOArchive>(line));

    for (const FloatCurve& loaded : {LoadCurve<poly::XmlIArchive, FloatCurve>(kLineXml),
                                     LoadCurve<poly::BinaryIArchive, FloatCurve>(binary)}) {
        EXPECT_EQ(5.0f, loaded.Evaluate(0.5f));
        EXPECT_EQ(kLineXml, SaveCurve<poly::XmlOArchive>(loaded));
    }

    const ColorCurve colour(color4(1, 0.5f, 0.25f, 0), color4(0, 0, 0, 1));
    EXPECT_EQ(kColorXml, SaveCurve<poly::XmlOArchive>(colour));
    EXPECT_EQ(kColorXml,
              SaveCurve<poly::XmlOArchive>(LoadCurve<poly::XmlIArchive, ColorCurve>(kColorXml)));
}

TEST(LinearFuncArchive, RoundTripsInBothForms) {
    ColorCurve colour(color4(0, 0, 0, 0), color4(1, 1, 1, 1));
    // This node falls between the constructor's nodes at 0 and 1, whereas Hill adds its own beyond
    // the end.
    colour.AddNode(0.5f, color4(0.1f, 0.2f, 0.3f, 0.4f));
    const FloatCurve hill = Hill();
    // Both forms are held to the same conditions, one curve of each value type: the same number of
    // nodes and the same values or area.
    const auto check = [&](const ColorCurve& loadedColour, const FloatCurve& loadedHill) {
        EXPECT_EQ(colour.GetNodes().size(), loadedColour.GetNodes().size());
        for (const float x : {0.0f, 0.25f, 0.5f, 0.8f}) {
            EXPECT_EQ(colour.Evaluate(x), loadedColour.Evaluate(x));
        }
        EXPECT_EQ(hill.GetNodes().size(), loadedHill.GetNodes().size());
        EXPECT_FLOAT_EQ(hill.Integrate(0.0f, 4.0f), loadedHill.Integrate(0.0f, 4.0f));
    };
    check(LoadCurve<poly::XmlIArchive, ColorCurve>(SaveCurve<poly::XmlOArchive>(colour)),
          LoadCurve<poly::XmlIArchive, FloatCurve>(SaveCurve<poly::XmlOArchive>(hill)));
    check(LoadCurve<poly::BinaryIArchive, ColorCurve>(SaveCurve<poly::BinaryOArchive>(colour)),
          LoadCurve<poly::BinaryIArchive, FloatCurve>(SaveCurve<poly::BinaryOArchive>(hill)));
}

TEST(LinearFuncArchive, LoadingStartsTheCursorOver) {
    FloatCurve hill = Hill();
    hill.EvaluateNext(3.5f);
    FloatCurve loaded = Hill();
    // Leaves the cursor in the third segment. The curve loaded below has a single segment, so a
    // cursor that was kept would point past its nodes.
    loaded.EvaluateNext(3.9f);
    const std::string bytes = SaveCurve<poly::BinaryOArchive>(FloatCurve(0.0f, 10.0f));
    {
        poly::BinaryIArchive archive(bytes.data(), bytes.size());
        // Loads straight into the used curve; LoadCurve would start from a new one with no cursor
        // to reset.
        archive >> make_nvp("Curve", loaded);
    }
    // Halfway along the loaded line from 0 to 10.
    EXPECT_FLOAT_EQ(5.0f, loaded.EvaluateNext(0.5f));
}

TEST(LinearFuncArchive, DamagedInputIsRefused) {
    const std::string binary(reinterpret_cast<const char*>(kLineBinary), sizeof(kLineBinary));
    std::string lyingCount = binary;
    // The count follows the 35-byte header and three class records of two bytes: 35 + 6 = 41. Its
    // lowest byte comes first, so changing that one turns 2 into 127.
    lyingCount[41] = '\x7f'; // count 127 with two nodes' bytes left
    // The first input loses three of the last y value's four bytes, so it ends in the middle of a
    // number.
    for (const std::string& bytes : {binary.substr(0, binary.size() - 3), lyingCount}) {
        // The extra parentheses keep the macro from splitting its argument at the comma between
        // the template arguments.
        EXPECT_THROW((LoadCurve<poly::BinaryIArchive, FloatCurve>(bytes)),
                     boost::archive::archive_exception);
    }
}

} // namespace
} // namespace math
