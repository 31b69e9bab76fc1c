/*
 * Checks that the math types survive saving and loading through the XML and binary archives, and
 * that the stored form itself stays fixed. Save and Load wrap an archive around a string, and a
 * generic lambda does the reading or writing, so the same body serves either format. Round trips
 * compare a Sample with a blanked one after loading. The exact-text and exact-byte tests also load
 * from the handwritten data, so reading is checked apart from writing. A change in item names,
 * order or class versions breaks these tests, as it would change the stored data.
 */
#include "Common/BaseComponents/Math/BaseCamera.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "MathTestHelpers.h"

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"

#include <boost/serialization/nvp.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace math {
namespace {

using boost::serialization::make_nvp;
using test::Near;

// The default values are the test data. Within each vector the components differ, so swapped
// components would show up in the comparison.
struct Sample {
    vec2 v2{1.5f, -2.0f};
    vec3 v3{1.0f, 2.0f, 3.0f};
    vec4 v4{0.0f, 0.5f, 0.25f, -1.0f};
    color4 colour{1.0f, 0.5f, 0.0f, 0.75f};
    mat4x4 matrix{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    box bounds{vec3(1, 2, 3), vec3(4, 5, 6)};
    CameraPosition position{vec3(1, 0, 0), vec3(0, 0, 1), vec3(0, 1, 0)};

    // One function serves both directions, because & writes on an output archive and reads on an
    // input archive. That keeps the order and names the same on both sides.
    template <class Archive>
    void Serialize(Archive& ar) {
        ar& make_nvp("Vec2", v2);
        ar& make_nvp("Vec3", v3);
        ar& make_nvp("Vec4", v4);
        ar& make_nvp("Colour", colour);
        ar& make_nvp("Matrix", matrix);
        ar& make_nvp("Box", bounds);
        ar& make_nvp("Position", position);
    }
};

// Compares exactly, without a tolerance: neither format may lose a bit of a float.
void ExpectEqual(const Sample& a, const Sample& b) {
    EXPECT_EQ(a.v2, b.v2);
    EXPECT_EQ(a.v3, b.v3);
    EXPECT_EQ(a.v4, b.v4);
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(a.matrix, b.matrix);
    EXPECT_EQ(a.bounds, b.bounds);
    EXPECT_EQ(a.position.Eye, b.position.Eye);
    EXPECT_EQ(a.position.Dir, b.position.Dir);
    EXPECT_EQ(a.position.Up, b.position.Up);
}

// Saves through a fresh output archive; the XML closing tag is written when it goes away.
template <class OArchive, class Body>
std::string Save(Body body) {
    std::ostringstream out;
    {
        OArchive archive(out);
        body(archive);
    }
    return out.str();
}

template <class IArchive, class Body>
void Load(const std::string& bytes, Body body) {
    // The archive receives a pointer and a length, so zero bytes in binary data do not end it
    // early. The string outlives the archive, which ends with this call.
    IArchive archive(bytes.data(), bytes.size());
    body(archive);
}

// A fresh Sample already holds the expected values, so a load that did nothing would pass.
// Overwriting the members first makes the comparison depend on what was loaded.
Sample Blank() {
    Sample s;
    s.v2 = vec2();
    s.v3 = vec3();
    s.v4 = vec4();
    s.colour = color4();
    s.matrix = mat4x4::Zero();
    s.bounds = box();
    s.position = CameraPosition();
    return s;
}

TEST(MathSerializationTest, XmlCarriesTheItemNames) {
    Sample original;
    const std::string xml = Save<poly::XmlOArchive>([&](auto& ar) { original.Serialize(ar); });
    // Tags that may carry attributes are given without their closing bracket, so the search does
    // not depend on class ids or versions.
    const char* const inOrder[] = {
        "<Vec2",     "<X>",       "<Y>",       "</Vec2>", "<Vec3",     "<X>",
        "<Y>",       "<Z>",       "</Vec3>",   "<Vec4",   "<X>",       "<Y>",
        "<Z>",       "<W>",       "</Vec4>",   "<Colour", "<R>",       "<G>",
        "<B>",       "<A>",       "</Colour>", "<Matrix", "<data>",    "</data>",
        "</Matrix>", "<Box",      "<Origin",   "<X>",     "</Origin>", "<Size",
        "</Box>",    "<Position", "<Eye",      "<Dir",    "<Up",       "</Position>"};
    std::size_t at = 0;
    for (const char* item : inOrder) {
        // Each search starts at the previous match, which enforces the order. The match itself is
        // not skipped, so two equal neighbours in the list would both find the same place.
        at = xml.find(item, at);
        ASSERT_NE(std::string::npos, at) << item << " in\n" << xml;
    }

    Sample loaded = Blank();
    Load<poly::XmlIArchive>(xml, [&](auto& ar) { loaded.Serialize(ar); });
    ExpectEqual(original, loaded);
}

// Binary data holds no item names, so loading depends on reading the members in the order they
// were written.
TEST(MathSerializationTest, BinaryRoundTrip) {
    Sample original;
    const std::string bytes = Save<poly::BinaryOArchive>([&](auto& ar) { original.Serialize(ar); });
    Sample loaded = Blank();
    Load<poly::BinaryIArchive>(bytes, [&](auto& ar) { loaded.Serialize(ar); });
    ExpectEqual(original, loaded);
}

// Written out by hand from the library's XML form: floats in plain notation, the matrix as a
// nested fixed array, one line break after the closing tag.
TEST(MathSerializationTest, XmlTextOfVectorAndMatrix) {
    const vec3 position(1.5f, -2.0f, 0.25f);
    // 0.1 and 12345.678 have no exact float value. The text must still show these short forms, and
    // reading them must give back the same floats.
    const mat4x4 matrix(1.5f, -0.25f, 0.1f, 0.0f, //
                        0.0f, 1.0f, 0.0f, 0.0f,   //
                        0.0f, 0.0f, 1.0f, 0.0f,   //
                        100.0f, 12345.678f, -3.0f, 1.0f);
    // The comparison covers every character, so tabs and line breaks count. Class ids are handed
    // out in order of first appearance: 0 for the vector, 1 for the matrix.
    const std::string expected = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
<!DOCTYPE boost_serialization>
<boost_serialization signature="serialization::archive" version="4">
<Position class_id="0" tracking_level="0" version="0">
	<X>1.5</X>
	<Y>-2</Y>
	<Z>0.25</Z>
</Position>
<Matrix class_id="1" tracking_level="0" version="0">
	<data>
		<count>4</count>
		<item>
			<count>4</count>
			<item>1.5</item>
			<item>-0.25</item>
			<item>0.1</item>
			<item>0</item>
		</item>
		<item>
			<count>4</count>
			<item>0</item>
			<item>1</item>
			<item>0</item>
			<item>0</item>
		</item>
		<item>
			<count>4</count>
			<item>0</item>
			<item>0</item>
			<item>1</item>
			<item>0</item>
		</item>
		<item>
			<count>4</count>
			<item>100</item>
			<item>12345.678</item>
			<item>-3</item>
			<item>1</item>
		</item>
	</data>
</Matrix>
</boost_serialization>
)";
    const std::string xml = Save<poly::XmlOArchive>([&](auto& ar) {
        ar << make_nvp("Position", position);
        ar << make_nvp("Matrix", matrix);
    });
    EXPECT_EQ(expected, xml);

    vec3 loadedPosition;
    mat4x4 loadedMatrix = mat4x4::Zero();
    // Reads the handwritten text, not the output above, so an error shared by writer and reader
    // cannot cancel out.
    Load<poly::XmlIArchive>(expected, [&](auto& ar) {
        ar >> make_nvp("Position", loadedPosition);
        ar >> make_nvp("Matrix", loadedMatrix);
    });
    EXPECT_EQ(position, loadedPosition);
    EXPECT_EQ(matrix, loadedMatrix);
}

TEST(MathSerializationTest, BinaryBytesOfVector) {
    const vec3 position(1.5f, -2.0f, 0.25f);
    // Floats are stored with the low byte first: 1.5 is 0x3FC00000 and becomes 00 00 C0 3F. The
    // item name does not appear.
    const unsigned char expected[] = {
        0x16, 0x00, 0x00, 0x00, // length of the signature, 22
        's',  'e',  'r',  'i',  'a', 'l', 'i', 'z', 'a', 't', 'i', 'o', 'n', ':', ':', //
        'a',  'r',  'c',  'h',  'i', 'v', 'e',                                         //
        0x04,                   // library version
        0x04, 0x04, 0x04, 0x08, // sizeof int, long, float, double
        0x01, 0x00, 0x00, 0x00, // the int 1
        0x00,                   // vec3: tracking level 0
        0x00,                   // class version 0
        0x00, 0x00, 0xc0, 0x3f, // X 1.5
        0x00, 0x00, 0x00, 0xc0, // Y -2
        0x00, 0x00, 0x80, 0x3e, // Z 0.25
    };
    // The length must be passed, because the second byte is zero and a plain C string would end
    // there.
    const std::string expectedBytes(reinterpret_cast<const char*>(expected), sizeof(expected));
    const std::string bytes =
        Save<poly::BinaryOArchive>([&](auto& ar) { ar << make_nvp("Position", position); });
    EXPECT_EQ(expectedBytes, bytes);

    vec3 loaded;
    Load<poly::BinaryIArchive>(expectedBytes,
                               [&](auto& ar) { ar >> make_nvp("Position", loaded); });
    EXPECT_EQ(position, loaded);
}

TEST(MathSerializationTest, CameraStoresFrustumParametersAndAxesOnly) {
    BaseCamera camera;
    camera.SetPerspective(1.0f, 2.0f, 300.0f);
    camera.SetView(vec3(5, 6, 7), vec3(1, 0, 0), vec3(0, 1, 0));
    // Differs from the default of 1, so the loaded camera can show that the aspect was not stored.
    camera.SetAspect(1.5f);
    const std::string xml =
        Save<poly::XmlOArchive>([&](auto& ar) { ar << make_nvp("Camera", camera); });
    const std::size_t frustum = xml.find("<frustrum");
    ASSERT_NE(std::string::npos, frustum);
    // Comparing positions pair by pair fixes the order: the lens values inside the frustrum
    // element, then the position and axes after it.
    EXPECT_LT(frustum, xml.find("<FovY>"));
    EXPECT_LT(xml.find("<FovY>"), xml.find("<Height>"));
    EXPECT_LT(xml.find("<Height>"), xml.find("<ZNear>"));
    EXPECT_LT(xml.find("<ZNear>"), xml.find("<ZFar>"));
    EXPECT_LT(xml.find("<ZFar>"), xml.find("</frustrum>"));
    EXPECT_LT(xml.find("</frustrum>"), xml.find("<Eye"));
    EXPECT_LT(xml.find("<Eye"), xml.find("<Dir"));
    EXPECT_LT(xml.find("<Dir"), xml.find("<Up"));
    EXPECT_LT(xml.find("<Up"), xml.find("<Right"));
    EXPECT_EQ(std::string::npos, xml.find("Aspect"));

    const std::string binary =
        Save<poly::BinaryOArchive>([&](auto& ar) { ar << make_nvp("Camera", camera); });
    // Both formats go through the same checks, and the trace names the one that failed.
    for (const bool fromXml : {true, false}) {
        SCOPED_TRACE(fromXml ? "XML" : "binary");
        BaseCamera loaded;
        if (fromXml)
            Load<poly::XmlIArchive>(xml, [&](auto& ar) { ar >> make_nvp("Camera", loaded); });
        else
            Load<poly::BinaryIArchive>(binary, [&](auto& ar) { ar >> make_nvp("Camera", loaded); });
        EXPECT_FLOAT_EQ(1.0f, loaded.FovY);
        EXPECT_FLOAT_EQ(-1.0f, loaded.Height);
        EXPECT_FLOAT_EQ(1.0f, loaded.Aspect); // not stored: the default stays
        EXPECT_FLOAT_EQ(2.0f, loaded.ZNear);
        EXPECT_FLOAT_EQ(300.0f, loaded.ZFar);
        EXPECT_TRUE(Near(vec3(5, 6, 7), loaded.Eye));
        EXPECT_TRUE(Near(camera.Right, loaded.Right));
        // The owner rebuilds the rest.
        loaded.UpdateProjection();
        // The view and planes are derived values, so they are compared only after both update
        // calls. The aspect still differs, 1 against 1.5, but neither the view nor the far plane's
        // point depends on it: that point is Eye + 300 along Dir, which gives x = 305.
        loaded.Update();
        EXPECT_TRUE(Near(camera.GetView(), loaded.GetView()));
        EXPECT_TRUE(Near(vec3(5 + 300, 6, 7), loaded.Planes[frustrum::FAR_PLANE].Point, 1e-4f));
    }
}

} // namespace
} // namespace math
