#include "Common/BaseComponents/Math/BaseCamera.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "MathTestHelpers.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/nvp.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace math {
namespace {

using boost::serialization::make_nvp;
using test::Near;

struct Sample
{
    vec2 v2{1.5f, -2.0f};
    vec3 v3{1.0f, 2.0f, 3.0f};
    vec4 v4{0.0f, 0.5f, 0.25f, -1.0f};
    color4 colour{1.0f, 0.5f, 0.0f, 0.75f};
    mat4x4 matrix{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    box bounds{vec3(1, 2, 3), vec3(4, 5, 6)};
    CameraPosition position{vec3(1, 0, 0), vec3(0, 0, 1), vec3(0, 1, 0)};

    template <class Archive> void Serialize(Archive& ar)
    {
        ar & make_nvp("Vec2", v2);
        ar & make_nvp("Vec3", v3);
        ar & make_nvp("Vec4", v4);
        ar & make_nvp("Colour", colour);
        ar & make_nvp("Matrix", matrix);
        ar & make_nvp("Box", bounds);
        ar & make_nvp("Position", position);
    }
};

void ExpectEqual(const Sample& a, const Sample& b)
{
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

Sample Blank()
{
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

TEST(MathSerializationTest, XmlCarriesTheItemNames)
{
    const Sample original;
    std::ostringstream out;
    {
        boost::archive::xml_oarchive archive(out);
        const_cast<Sample&>(original).Serialize(archive);
    }
    const std::string xml = out.str();
    const char* const inOrder[] = {"<Vec2", "<X>", "<Y>", "</Vec2>", "<Vec3", "<X>", "<Y>", "<Z>", "</Vec3>",
                                   "<Vec4", "<X>", "<Y>", "<Z>", "<W>", "</Vec4>", "<Colour", "<R>", "<G>", "<B>",
                                   "<A>", "</Colour>", "<Box", "<Origin", "<X>", "</Origin>", "<Size", "</Box>",
                                   "<Position", "<Eye", "<Dir", "<Up", "</Position>"};
    std::size_t at = 0;
    for (const char* item : inOrder)
    {
        at = xml.find(item, at);
        ASSERT_NE(std::string::npos, at) << item << " in\n" << xml;
    }
    // The matrix as the library's nested fixed array: a count of rows, each a count of floats.
    EXPECT_NE(std::string::npos,
              xml.find("<data>\n\t\t<count>4</count>\n\t\t<item>\n\t\t\t<count>4</count>\n\t\t\t<item>"))
        << xml;

    Sample loaded = Blank();
    std::istringstream in(xml);
    {
        boost::archive::xml_iarchive archive(in);
        loaded.Serialize(archive);
    }
    ExpectEqual(original, loaded);
}

TEST(MathSerializationTest, BinaryRoundTrip)
{
    Sample original;
    std::ostringstream out;
    {
        boost::archive::binary_oarchive archive(out);
        original.Serialize(archive);
    }
    Sample loaded = Blank();
    std::istringstream in(out.str());
    {
        boost::archive::binary_iarchive archive(in);
        loaded.Serialize(archive);
    }
    ExpectEqual(original, loaded);
}

TEST(MathSerializationTest, CameraStoresFrustumParametersAndAxesOnly)
{
    BaseCamera camera;
    camera.SetPerspective(1.0f, 2.0f, 300.0f);
    camera.SetView(vec3(5, 6, 7), vec3(1, 0, 0), vec3(0, 1, 0));
    camera.SetAspect(1.5f);
    std::ostringstream out;
    {
        boost::archive::xml_oarchive archive(out);
        archive << make_nvp("Camera", camera);
    }
    const std::string xml = out.str();
    const std::size_t frustum = xml.find("<frustrum");
    ASSERT_NE(std::string::npos, frustum);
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

    BaseCamera loaded;
    std::istringstream in(xml);
    {
        boost::archive::xml_iarchive archive(in);
        archive >> make_nvp("Camera", loaded);
    }
    EXPECT_FLOAT_EQ(1.0f, loaded.FovY);
    EXPECT_FLOAT_EQ(-1.0f, loaded.Height);
    EXPECT_FLOAT_EQ(1.0f, loaded.Aspect); // not stored: the default stays
    EXPECT_FLOAT_EQ(2.0f, loaded.ZNear);
    EXPECT_FLOAT_EQ(300.0f, loaded.ZFar);
    EXPECT_TRUE(Near(vec3(5, 6, 7), loaded.Eye));
    EXPECT_TRUE(Near(camera.Right, loaded.Right));
    // The owner rebuilds the rest.
    loaded.UpdateProjection();
    loaded.Update();
    EXPECT_TRUE(Near(camera.GetView(), loaded.GetView()));
    EXPECT_TRUE(Near(vec3(5 + 300, 6, 7), loaded.Planes[frustrum::FAR_PLANE].Point, 1e-4f));
}

} // namespace
} // namespace math
