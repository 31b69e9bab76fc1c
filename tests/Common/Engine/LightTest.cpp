// Lights and renderer cameras: the shadow camera's fitting and the renderer's shadow matrices,
// the light's orientation, shadow casters, the dynamic light's life, clones, WorldToScreen, and
// the archive forms in both kinds.
#include "Common/Engine/Light.h"
#include "Common/Engine/PointLight.h"

#include <cmath>
#include <sstream>
#include <string>

#include <boost/serialization/nvp.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/Engine/EngineArchiveTypes.h"
#include "EngineTestSupport.h"
#include "VectorAssertions.h"

namespace {

using math::color4;
using math::mat4x4;
using math::vec3;

using engine_test::Near;

// A sun looking down and along X.
render::DirLight MakeSun() {
    // Right and Up are worked out from Dir by UpdateOrientation, so it has to run after Dir is
    // set. Dir is normalized because the tests step along it by distances.
    render::DirLight sun;
    sun.Dir = math::Normalized(vec3(1, -2, 0));
    sun.UpdateOrientation();
    return sun;
}

// ---- the directional light ----

TEST(DirLight, FitsItsShadowCameraAroundTheFocus) {
    // Fitting a light also writes the shadow matrices of the process-wide renderer, which the last
    // check of the loop reads, so the renderer comes first.
    engine_test::ProcessRenderer renderer;
    // The rows fit a range of depth plus 50 held to 250, a frustum height held to 300 and a shadow
    // width held to 450. Depth 500 would give 550 and is cut to 250; depth 20 gives 70. The far
    // plane is the range plus the near distance of 1, so 70 becomes 71.
    struct Case {
        float width, height, depth;
        float range, frustumHeight, shadowWidth, zFar;
    } cases[] = {
        {1000, 1000, 500, 250, 300, 450, 251},
        {1000, 1000, 100, 150, 300, 450, 151},
        {200, 100, 20, 70, 100, 200, 71},
    };
    const vec3 focus(10, 0, -5);
    for (const Case& c : cases) {
        render::DirLight sun = MakeSun();
        sun.UpdateShadowCamera(focus, c.width, c.height, c.depth);
        EXPECT_EQ(c.range, sun.ShadowDepthRange);
        EXPECT_EQ(c.frustumHeight, sun.Height);
        EXPECT_EQ(c.shadowWidth, sun.ShadowWidth);
        EXPECT_FLOAT_EQ(c.shadowWidth / c.frustumHeight, sun.Aspect);
        EXPECT_FLOAT_EQ(2048.0f / c.frustumHeight, sun.TexelsPerUnit);
        EXPECT_EQ(1.0f, sun.ZNear);
        EXPECT_EQ(c.zFar, sun.ZFar);
        EXPECT_TRUE(sun.IsOrthographic());
        EXPECT_EQ(focus, sun.Focus);
        // The eye stands back from the focus, against Dir, by half the range plus the near
        // distance. Range 250 gives 125 + 1 = 126, which leaves 125 units of view on either side
        // of the focus.
        EXPECT_TRUE(Near(focus - sun.Dir * (c.range * 0.5f + 1.0f), sun.Eye));
        // The focus lies in the middle of the shadow camera's depth range.
        vec3 projected = focus;
        // TransformCoord overwrites the point, hence the copy. Orthographic depth is linear: with
        // range 70 the focus is 36 from the eye, less the near distance 1 is 35, and 35 / 70 =
        // 0.5.
        projected.TransformCoord(sun.GetViewProjection());
        EXPECT_NEAR(0.0f, projected.x, 1e-4f);
        EXPECT_NEAR(0.0f, projected.y, 1e-4f);
        EXPECT_NEAR((c.range * 0.5f) / c.range, projected.z, 1e-4f);
        // The renderer's shadow state follows the camera.
        const mat4x4 viewProjection = math::Multiply(sun.GetView(), sun.GetProjection());
        EXPECT_TRUE(viewProjection.Equals(renderer->GetShadowState().LightViewProjection));
    }
    EXPECT_TRUE(Near(vec3(10, 0, -5) - MakeSun().Dir * 126, [&] {
        render::DirLight sun = MakeSun();
        sun.UpdateShadowCamera(vec3(10, 0, -5), 1000, 1000, 500);
        return sun.Eye;
    }()));
}

// In all four rows Right is the cross product of a reference axis and Dir, and Up is the cross
// product of Dir and Right. The reference is Y for level directions: Y x X gives Right (0, 0, -1).
// Along Y that product would be zero, so Z steps in with the sign of Dir's y: -Z straight down, +Z
// straight up. Right is then (-1, 0, 0) in both vertical rows.
TEST(DirLight, OrientationLeansOnYOrOnZWhenStraightDown) {
    struct Case {
        vec3 dir, right, up;
    } cases[] = {
        {vec3(1, 0, 0), vec3(0, 0, -1), vec3(0, 1, 0)},
        {vec3(0, 0, 1), vec3(1, 0, 0), vec3(0, 1, 0)},
        {vec3(0, -1, 0), vec3(-1, 0, 0), vec3(0, 0, -1)},
        {vec3(0, 1, 0), vec3(-1, 0, 0), vec3(0, 0, 1)},
    };
    for (const Case& c : cases) {
        render::DirLight sun;
        sun.Dir = c.dir;
        // Cleared by hand so that the last check proves the call itself raises the flag, whatever
        // the constructor left there.
        sun.AxesDirty = false;
        sun.UpdateOrientation();
        EXPECT_TRUE(Near(c.right, sun.Right));
        EXPECT_TRUE(Near(c.up, sun.Up));
        EXPECT_TRUE(sun.AxesDirty);
    }
}

TEST(DirLight, ShadowCastersInsideStayAndThoseBehindTheNearPlaneMoveInside) {
    engine_test::ProcessRenderer renderer;
    render::DirLight sun;
    sun.Dir = vec3(0, -1, 0);
    sun.UpdateOrientation();
    sun.UpdateShadowCamera(vec3(0, 0, 0), 100, 100, 100); // eye at y 76, near plane at y 75
    const math::box bounds(vec3(), vec3(1, 2, 2));
    // The length of (1, 2, 2), sqrt(1 + 4 + 4) = 3: the caster is handled as a sphere of this
    // radius.
    const float radius = 3.0f;

    mat4x4 inside;
    inside.SetTranslation(vec3(5, 10, 5));
    const mat4x4 unchanged = inside;
    EXPECT_TRUE(sun.TestShadowCaster(inside, bounds));
    EXPECT_EQ(unchanged, inside);

    // At y 80 even the lowest point of the sphere, 77, is above the near plane at 75, so the
    // caster would be clipped and its shadow lost. The call moves it along Dir to 75 - 0.5 - 3 =
    // 71.5, inside by a margin of 0.5. Its x and z stay, and with them the place of the shadow.
    mat4x4 above;
    above.SetTranslation(vec3(5, 80, -5));
    EXPECT_TRUE(sun.TestShadowCaster(above, bounds));
    EXPECT_TRUE(Near(vec3(5, 75 - 0.5f - radius, -5), above.GetTranslation()));

    // Also above the near plane, but far to the side. Moving along Dir cannot bring it into view,
    // so it is refused.
    mat4x4 aside;
    aside.SetTranslation(vec3(500, 80, 0));
    EXPECT_FALSE(sun.TestShadowCaster(aside, bounds));
    // The far plane lies at 76 - 151 = -75 and the sphere's top at -197; casters past the far
    // plane are not pulled back.
    mat4x4 below;
    below.SetTranslation(vec3(0, -200, 0));
    EXPECT_FALSE(sun.TestShadowCaster(below, bounds));
}

TEST(DirLight, DebugDrawShowsItsThreeAxes) {
    struct Lines : render::ConsoleRenderer {
        std::vector<std::pair<vec3, vec3>> lines;
        std::vector<color4> colours;
        void AuxDrawLine(const vec3& from, const vec3& to, const color4& colour,
                         const mat4x4& world) override {
            lines.emplace_back(from, to);
            colours.push_back(colour);
            EXPECT_EQ(mat4x4(), world);
        }
    };
    Lines* lines = new Lines;
    engine_test::ProcessRenderer renderer(lines);
    render::DirLight sun;
    sun.Dir = vec3(0, 0, 1);
    sun.UpdateOrientation();
    sun.DebugDraw(vec3(1, 2, 3));
    ASSERT_EQ(3u, lines->lines.size());
    // The lines start 6 units back along Dir from the given point, z 3 - 6 = -3, and the first one
    // runs to the point. With Dir along Z, Up is (0, 1, 0) and Right is (1, 0, 0), so the other
    // two end at (1, 5, -3) and (4, 2, -3).
    const vec3 start(1, 2, -3);
    EXPECT_EQ(start, lines->lines[0].first);
    EXPECT_EQ(vec3(1, 2, 3), lines->lines[0].second);
    EXPECT_TRUE(Near(start + sun.Up * 3, lines->lines[1].second));
    EXPECT_TRUE(Near(start + sun.Right * 3, lines->lines[2].second));
    EXPECT_EQ(color4(1, 0, 0, 1), lines->colours[0]);
    EXPECT_EQ(color4(0, 1, 0, 1), lines->colours[1]);
    EXPECT_EQ(color4(0, 0, 1, 1), lines->colours[2]);
}

// ---- the renderer's shadow state and projection ----

TEST(RendererShadows, TextureProjectionsOffsetByHalfATexel) {
    engine_test::ProcessRenderer renderer;
    // The offset is 0.5 + 0.5 / size, for example 0.5 / 1024 = 0.00048828125. Both offsets are
    // sums of two powers of two and so exact as floats.
    struct Case {
        std::int32_t size;
        float offset;
    } cases[] = {{1024, 0.50048828125f}, {2048, 0.500244140625f}};
    for (const Case& c : cases) {
        // This is a reference to the renderer's own state. Size has to be set before
        // UpdateShadowMatrices, which takes the half texel from it.
        render::ShadowState& shadow = renderer->GetShadowState();
        shadow.Size = c.size;
        const mat4x4 view(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1);
        const mat4x4 projection(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        renderer->UpdateShadowMatrices(view, projection);
        const mat4x4 lightViewProjection = math::Multiply(view, projection);
        EXPECT_EQ(lightViewProjection, shadow.LightViewProjection);
        // Maps clip space to texture space: x and y go from -1..1 to 0..1 plus the half texel,
        // with y turned over because texture rows run downwards. The z entry is a depth bias, the
        // one thing in which the two projections differ.
        const auto scaleOffset = [&](float z) {
            return mat4x4(0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, c.offset, c.offset, z, 1);
        };
        EXPECT_EQ(math::Multiply(lightViewProjection, scaleOffset(-0.001f)),
                  shadow.TextureProjection001);
        EXPECT_EQ(math::Multiply(lightViewProjection, scaleOffset(-0.005f)),
                  shadow.TextureProjection005);

        renderer->CreateShadowMap();
        ASSERT_TRUE(shadow.ShadowMap);
        const render::TextureDesc desc = shadow.ShadowMap->GetDescription();
        EXPECT_EQ(render::TexturePlain, desc.Type);
        EXPECT_EQ(render::UsageShadowMap, desc.Usage);
        EXPECT_EQ(c.size, desc.Width);
        EXPECT_EQ(c.size, desc.Height);
        EXPECT_EQ(51, desc.Depth);
        EXPECT_EQ(1, desc.MipLevels);
        EXPECT_EQ(51, desc.Format);
        EXPECT_EQ(scaleOffset(1.0f), shadow.TextureScaleOffset);
    }
}

TEST(RendererProjection, WorldToScreenMapsTheCameraAxisToTheCentre) {
    engine_test::ProcessRenderer renderer;
    render::DisplaySettings settings;
    settings.Width = 800;
    settings.Height = 600;
    renderer->Init(nullptr, settings);
    render::Camera camera;
    camera.SetPerspective(math::HALF_PI, 1, 100);
    camera.SetView(vec3(0, 0, 0), vec3(0, 0, 1), vec3(0, 1, 0));
    camera.FitViewport(*renderer->GetViewport());
    renderer->SetCamera(&camera);

    vec3 centre(0, 0, 10);
    renderer->WorldToScreen(centre);
    EXPECT_NEAR(400.0f, centre.x, 1e-3f);
    EXPECT_NEAR(300.0f, centre.y, 1e-3f);
    EXPECT_GT(centre.z, 0.0f);
    EXPECT_LT(centre.z, 1.0f);
    // Up the vertical field of view's edge: the top of the view.
    vec3 top(0, 10, 10);
    // The field of view is 90 degrees and tan 45 = 1, so at distance 10 the view reaches 10 units
    // up. Screen y counts downwards, which makes that edge 0.
    renderer->WorldToScreen(top);
    EXPECT_NEAR(400.0f, top.x, 1e-3f);
    EXPECT_NEAR(0.0f, top.y, 1e-3f);
    vec3 right(10 * 800.0f / 600.0f, 0, 10);
    renderer->WorldToScreen(right);
    EXPECT_NEAR(800.0f, right.x, 1e-2f);

    renderer->SetCamera(nullptr);
    vec3 untouched(1, 2, 3);
    renderer->WorldToScreen(untouched);
    EXPECT_EQ(vec3(1, 2, 3), untouched) << "no camera, nothing to project with";
}

TEST(RendererCamera, FitsItsProjectionToTheScreen) {
    render::Camera camera;
    camera.SetPerspective(math::HALF_PI, 1, 100);
    camera.SetScreenSize(800, 400);
    EXPECT_FLOAT_EQ(2.0f, camera.Aspect);
    EXPECT_NEAR(400.0f, camera.GetFocalLength(), 1e-3f);
}

// ---- point lights ----

render::DynamicPointLight MakeFlash(std::uint32_t extraFlags) {
    // The curves are read at u, the share of the life that has passed, and scaled by MaxRange and
    // MaxFactor. Halfway the range is 5 * 3 = 15, the factor 0.5 * 2 = 1. The extra flags are
    // added with or, so the bits of a new light stay set.
    render::DynamicPointLight light;
    light.Flags |= extraFlags;
    light.Life = 2.0f;
    light.MaxRange = 3.0f;
    light.MaxFactor = 2.0f;
    light.RangeFunc = math::LinearFunc<float>(0.0f, 10.0f);
    light.FactorFunc = math::LinearFunc<float>(1.0f, 0.0f);
    light.ColorFunc = math::LinearFunc<color4>(color4(1, 0, 0, 1), color4(0, 0, 1, 0));
    return light;
}

TEST(DynamicPointLight, ANewLightRunsWithZeroCurves) {
    const render::DynamicPointLight light;
    // 6 is 2 + 4, and 2 is the running bit: a clone, which does not run, is left with 4.
    EXPECT_EQ(6u, light.Flags);
    EXPECT_TRUE(light.IsRunning());
    EXPECT_EQ(vec3(), light.Position);
    EXPECT_EQ(1.0f, light.SquaredRange);
    EXPECT_EQ(vec3(1, 1, 1), light.EffectiveColor);
    EXPECT_EQ(color4(1, 1, 1, 1), light.Color);
    EXPECT_EQ(1.0f, light.Range);
    EXPECT_EQ(1.0f, light.Factor);
    EXPECT_EQ(0.0f, light.Life);
    EXPECT_EQ(1.0f, light.MaxRange);
    EXPECT_EQ(0.0f, light.RangeFunc.Evaluate(0.5f));
    EXPECT_EQ(color4(), light.ColorFunc.Evaluate(0.5f));
}

TEST(DynamicPointLight, StopsAtTheEndOfItsLifeOrLoops) {
    // Life 2, started at 10, updated at 13.
    render::DynamicPointLight once = MakeFlash(0);
    once.Start(10.0f);
    EXPECT_EQ(0xEu, once.Flags);
    EXPECT_FALSE(once.Update(13.0f));
    EXPECT_FALSE(once.IsRunning());
    // 10.5 lies within the life from 10 to 12, so the answer comes from the stopped state and not
    // from the time.
    EXPECT_FALSE(once.Update(10.5f)) << "a stopped light stays stopped";

    render::DynamicPointLight looping = MakeFlash(render::PointLight::Loop);
    looping.Start(10.0f);
    EXPECT_TRUE(looping.Update(13.0f));
    // Three units have passed of a life of 2, so the start moves on by one life, from 10 to 12,
    // and u = (13 - 12) / 2 = 0.5. Moving it by whole lives keeps the loop in phase.
    EXPECT_EQ(12.0f, looping.StartTime);
    // The curves read at u = 0.5.
    EXPECT_FLOAT_EQ(15.0f, looping.Range);
    EXPECT_FLOAT_EQ(225.0f, looping.SquaredRange);
    EXPECT_EQ(vec3(0.5f, 0, 0.5f), looping.EffectiveColor);
    EXPECT_FLOAT_EQ(1.0f, looping.Factor);
    EXPECT_FLOAT_EQ(1.0f, looping.EffectiveFactor);

    // Before its start time a light reads its curves at 0.
    render::DynamicPointLight early = MakeFlash(0);
    early.Start(10.0f);
    EXPECT_TRUE(early.Update(9.0f));
    EXPECT_FLOAT_EQ(0.0f, early.Range);
    EXPECT_FLOAT_EQ(2.0f, early.Factor);

    // Looping needs the light to have been started.
    render::DynamicPointLight unstarted = MakeFlash(render::PointLight::Loop);
    // Without Start the time counts from 0, so 1 is halfway. At 2 the life is just used up, which
    // already counts as the end, and the light stops despite its loop flag because Start has not
    // set bit 8.
    EXPECT_TRUE(unstarted.Update(1.0f));
    EXPECT_FALSE(unstarted.Update(2.0f));
}

TEST(DynamicPointLight, ALifeOfZeroOrLessStopsWithoutNaN) {
    // With no time passed and a life of 0, u would be 0 / 0. NaN is in the list because ordered
    // comparisons with it are false, so a test written as life <= 0 would let it through. The
    // unchanged start time of 5 shows that looping does not move the start here.
    for (const float life : {0.0f, -1.0f, std::nanf("")}) {
        for (const std::uint32_t loop : {0u, std::uint32_t(render::PointLight::Loop)}) {
            render::DynamicPointLight light = MakeFlash(loop);
            light.Life = life;
            light.Start(5.0f);
            EXPECT_FALSE(light.Update(5.0f)) << life;
            EXPECT_FALSE(light.IsRunning());
            EXPECT_EQ(5.0f, light.StartTime);
            EXPECT_FALSE(std::isnan(light.Range) || std::isnan(light.SquaredRange) ||
                         std::isnan(light.Factor) || std::isnan(light.EffectiveColor.x));
        }
    }
}

TEST(DynamicPointLight, CloneIsNotRunningAndKeepsTheLoopFlagAndTheCurves) {
    render::DynamicPointLight light = MakeFlash(render::PointLight::Loop);
    light.Position = vec3(1, 2, 3);
    light.Color = color4(0.1f, 0.2f, 0.3f, 0.4f);
    light.Start(1.0f);
    ASSERT_TRUE(light.Update(2.0f)); // the curves' cursors have moved
    const render::DynamicPointLightPtr copy = light.Clone();
    // The original has 15: the 6 of a new light, the loop bit 1 and bit 8 from Start. The copy
    // drops 2 and 8, leaving 5.
    EXPECT_EQ(5u, copy->Flags);
    EXPECT_FALSE(copy->IsRunning());
    EXPECT_EQ(0.0f, copy->StartTime);
    EXPECT_EQ(vec3(1, 2, 3), copy->Position);
    EXPECT_EQ(light.Color, copy->Color);
    EXPECT_EQ(light.SquaredRange, copy->SquaredRange);
    EXPECT_EQ(2.0f, copy->Life);
    EXPECT_EQ(3.0f, copy->MaxRange);
    EXPECT_EQ(2.0f, copy->MaxFactor);
    EXPECT_EQ(1.0f, copy->Range) << "the rest as a new light";
    EXPECT_EQ(vec3(1, 1, 1), copy->EffectiveColor);
    // The original's cursors were moved by reading at u = 0.5, and 0.3 lies before that; both
    // lights must still agree.
    EXPECT_EQ(light.RangeFunc.Evaluate(0.3f), copy->RangeFunc.Evaluate(0.3f));
    EXPECT_EQ(light.ColorFunc.Evaluate(0.3f), copy->ColorFunc.Evaluate(0.3f));

    render::DynamicPointLight plain = MakeFlash(0);
    EXPECT_EQ(4u, plain.Clone()->Flags);
}

// ---- archive forms ----

template <class OArchive, class T>
std::string SaveLight(const char* name, const T& value) {
    render::RegisterArchiveTypes();
    std::ostringstream out;
    {
        // The archive ends with this block, before the text is taken from the stream, so that what
        // its destructor writes is included.
        OArchive archive(out);
        archive << boost::serialization::make_nvp(name, value);
    }
    return out.str();
}

template <class IArchive, class T>
void LoadLight(const std::string& bytes, const char* name, T& value) {
    render::RegisterArchiveTypes();
    // The length is passed along with the pointer, so zero bytes in the binary form do not cut the
    // data short.
    IArchive archive(bytes.data(), bytes.size());
    archive >> boost::serialization::make_nvp(name, value);
}

template <class OArchive, class IArchive>
void RoundTripPointLights() {
    render::DynamicPointLight flash = MakeFlash(render::PointLight::Loop);
    flash.Position = vec3(1, 2, 3);
    flash.Range = 7;
    flash.Color = color4(0.25f, 0.5f, 0.75f, 1);
    flash.Factor = 0.5f;
    flash.ColorFunc.AddNode(0.5f, color4(0, 1, 0, 1));
    render::PointLight plain;
    plain.Position = vec3(4, 5, 6);
    plain.Range = 9;
    plain.Flags = 0x10;

    const render::PointLight* lights[2] = {&flash, &plain};
    std::string saved = SaveLight<OArchive>("Lights", lights);
    render::PointLight* loaded[2] = {nullptr, nullptr};
    LoadLight<IArchive>(saved, "Lights", loaded);
    // Loading creates the objects and leaves raw pointers; the smart pointers take them over, so
    // an assertion that returns early does not leak them.
    const render::PointLightPtr first(loaded[0]), second(loaded[1]);

    const auto* dynamic = dynamic_cast<const render::DynamicPointLight*>(first.get());
    ASSERT_NE(nullptr, dynamic) << "the export key brings the class back";
    EXPECT_EQ(flash.Position, dynamic->Position);
    EXPECT_EQ(7.0f, dynamic->Range);
    EXPECT_EQ(flash.Color, dynamic->Color);
    EXPECT_EQ(0.5f, dynamic->Factor);
    EXPECT_EQ(flash.Flags, dynamic->Flags);
    EXPECT_EQ(2.0f, dynamic->Life);
    EXPECT_EQ(3.0f, dynamic->MaxRange);
    EXPECT_EQ(2.0f, dynamic->MaxFactor);
    EXPECT_EQ(3u, dynamic->ColorFunc.GetNodes().size());
    for (const float u : {0.0f, 0.25f, 0.75f}) {
        EXPECT_EQ(flash.ColorFunc.Evaluate(u), dynamic->ColorFunc.Evaluate(u));
        EXPECT_EQ(flash.RangeFunc.Evaluate(u), dynamic->RangeFunc.Evaluate(u));
        EXPECT_EQ(flash.FactorFunc.Evaluate(u), dynamic->FactorFunc.Evaluate(u));
    }
    ASSERT_EQ(nullptr, dynamic_cast<const render::DynamicPointLight*>(second.get()));
    EXPECT_EQ(vec3(4, 5, 6), second->Position);
    EXPECT_EQ(9.0f, second->Range);
    EXPECT_EQ(0x10u, second->Flags);

    // Saving the loaded lights must give the same bytes. The curves have been evaluated in
    // between, so evaluating must leave no trace in the archive.
    const render::PointLight* again[2] = {first.get(), second.get()};
    EXPECT_EQ(saved, (SaveLight<OArchive>("Lights", again)));
}

TEST(PointLightArchive, RoundTripsThroughBasePointersInBothForms) {
    RoundTripPointLights<poly::XmlOArchive, poly::XmlIArchive>();
    RoundTripPointLights<poly::BinaryOArchive, poly::BinaryIArchive>();
}

TEST(PointLightArchive, XmlCarriesTheKeysAndColoursAsVectors) {
    render::DynamicPointLight flash = MakeFlash(0);
    const render::PointLight* light = &flash;
    const std::string xml = SaveLight<poly::XmlOArchive>("Light", light);
    const char* const inOrder[] = {"class_name=\"DynamicPointLight\"",
                                   "<PointLight",
                                   "<Position",
                                   "<Range>",
                                   "<Color",
                                   "<X>1</X>",
                                   "<W>1</W>",
                                   "</Color>",
                                   "<Factor>",
                                   "<Flags>6</Flags>",
                                   "</PointLight>",
                                   "<Range",
                                   "<BasicFunc",
                                   "<Nodes",
                                   "<Color",
                                   "<BasicFunc",
                                   "<X>1</X>",
                                   "<Factor",
                                   "<Life>2</Life>",
                                   "<Flags>6</Flags>",
                                   "<MaxRange>3</MaxRange>",
                                   "<MaxFactor>2</MaxFactor>"};
    std::size_t at = 0;
    for (const char* item : inOrder) {
        // The search goes on from the start of the last match, which checks the order and lets a
        // tag such as Flags come again later. Two equal neighbours in the list would match one
        // place.
        at = xml.find(item, at);
        ASSERT_NE(std::string::npos, at) << item << " in\n" << xml;
    }
    EXPECT_EQ(std::string::npos, xml.find("<R>")) << "no colour of the R, G, B, A form";
}

TEST(LightArchive, DirectionalLightRoundTripsWithItsCamera) {
    render::DirLight sun = MakeSun();
    sun.Ambient = color4(0.1f, 0.2f, 0.3f, 1);
    sun.Diffuse = color4(1, 0.9f, 0.8f, 1);
    sun.Specular = color4(0.5f, 0.5f, 0.5f, 0.5f);
    sun.SetOrthographic(120, 1, 300);
    sun.Eye = vec3(10, 100, 10);
    sun.Update();

    const auto check = [&](const render::DirLight& loaded) {
        EXPECT_EQ(sun.Ambient, loaded.Ambient);
        EXPECT_EQ(sun.Diffuse, loaded.Diffuse);
        EXPECT_EQ(sun.Specular, loaded.Specular);
        EXPECT_EQ(sun.Eye, loaded.Eye);
        EXPECT_EQ(sun.Dir, loaded.Dir);
        EXPECT_EQ(sun.Up, loaded.Up);
        EXPECT_EQ(sun.Right, loaded.Right);
        EXPECT_EQ(120.0f, loaded.Height);
        EXPECT_EQ(300.0f, loaded.ZFar);
        EXPECT_TRUE(sun.GetViewProjection().Equals(loaded.GetViewProjection()))
            << "the matrices are rebuilt";
    };
    render::DirLight fromXml;
    const std::string xml = SaveLight<poly::XmlOArchive>("Sun", sun);
    LoadLight<poly::XmlIArchive>(xml, "Sun", fromXml);
    check(fromXml);
    for (const char* item : {"<Light", "<Ambient", "<X>0.1", "<Camera", "<BaseCamera", "<frustrum",
                             "<Eye", "<Right"}) {
        EXPECT_NE(std::string::npos, xml.find(item)) << item;
    }
    // A fresh light, so that values loaded from the XML cannot hide something the binary form
    // fails to carry.
    render::DirLight fromBinary;
    LoadLight<poly::BinaryIArchive>(SaveLight<poly::BinaryOArchive>("Sun", sun), "Sun", fromBinary);
    check(fromBinary);
}

} // namespace
