// The model file byte for byte in both forms, against files made by hand from the layout
// (tests/data/models): what we write, and what we write again after reading them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Common/GameComponents/Models/ModelFile.h"
#include "ModelTestSupport.h"
#include "Support/HexText.h"

namespace {

using models_test::MakeBone;
using models_test::OneTriangle;
using models_test::Translation;

std::string ReadDataFile(const std::string& name) {
    // Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an
    // empty string and no error, which is why the test checks the fixture before comparing.
    std::ifstream in(std::string(HV3_TEST_DATA_DIR) + "/models/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The model the fixtures hold.
boost::intrusive_ptr<models::Model> MakeFixtureModel() {
    // Each value set below ends up in the expected bytes, so a change here needs the same change
    // in both fixture files.
    boost::intrusive_ptr<models::Model> model(new models::Model(L"tank"));
    model->RootBone = MakeBone(L"Root", 0, math::mat4x4());
    model->RootBone->Childs.push_back(MakeBone(L"Turret", 1, Translation(0, 1, 0), true));
    model->BoneCount = 2;

    models::Frame hull;
    hull.FrameName = L"Hull";
    hull.BoneName = L"Root";
    hull.Box = math::box(math::vec3(0, 0.5f, 0), math::vec3(1, 0.5f, 2));
    model->Frames.push_back(hull);

    const geometry::Mesh triangle = OneTriangle();
    // The render mesh starts empty and is filled by CopyMesh. The subset below takes its range
    // from the same triangle, so the two agree.
    model->Meshes.push_back(std::make_unique<render::Mesh>(geometry::Mesh(), 2));
    model->Meshes.back()->GetMesh().CopyMesh(triangle);

    models::Subset subset;
    subset.GeometryMeshSubset = triangle.GetSubset();
    subset.Material.Diffuse = math::color4(1.0f, 0.5f, 0.25f, 1.0f);
    // Packing derives the ARGB values from the float colours, so it has to follow the assignment
    // of Diffuse.
    subset.Material.PackColors();
    subset.Material.Texture = new render::Texture(L"ModelTextures/tank.dds");
    subset.FrameCount = 1;
    subset.BonePalette = {0};
    subset.EffectClass = 16;
    model->Subsets.push_back(subset);

    model->Groups = {{L"Body", {0}}};
    models::Locator muzzle;
    muzzle.Name = L"Muzzle";
    muzzle.Type = 0;
    // Attaches the locator to the turret bone; the damage zone below refers to this locator by its
    // index 0.
    muzzle.ParentBone = 1;
    muzzle.Transform = Translation(0, 0, 2);
    model->Locators = {muzzle};

    models::AnimationTrack turn;
    turn.Name = L"Turn";
    turn.Loop = true;
    turn.TrackTime = 2.0f;
    // The second key is a quarter turn about y: 0.7071 is the sine and cosine of 45 degrees, half
    // the angle, with w stored last.
    turn.Sets.push_back(models_test::MakeSet(
        1, {models_test::Key(0, math::vec3()),
            models_test::Key(2, math::vec3(), math::vec4(0, 0.70710677f, 0, 0.70710677f))}));
    models::AnimationTrack idle;
    idle.Name = L"Idle";
    // A track of no length whose only set has no keys puts the empty key array into both fixtures.
    idle.TrackTime = 0.0f;
    idle.Sets.push_back(models_test::MakeSet(0, {}));
    model->Animation.Tracks = {turn, idle};

    model->Box = math::box(math::vec3(0, 0.5f, 0), math::vec3(1, 0.5f, 2));
    models::DamageZone zone;
    zone.Name = L"Turret";
    zone.Box = math::box(math::vec3(0, 1.5f, 0), math::vec3(0.5f, 0.5f, 0.5f));
    zone.Locator = 0;
    model->DamageZones = {zone};
    model->MaxSquare = 4.0f;
    model->FullSquare = 2.0f;
    model->IgnoreSquare = 1.0f;
    return model;
}

// The folder fixture is already a base class, so the parameter comes in through the interface
// alone.
class ModelGoldenTest : public models_test::ModelFolderTest,
                        public ::testing::WithParamInterface<const char*> {};

// Written from memory it is the fixture; read from the fixture it is the same model and
// writes the fixture again.
TEST_P(ModelGoldenTest, TheFileIsWrittenAndRewrittenByteForByte) {
    const std::string name = GetParam();
    // Copying char by char is enough because the parameter names are plain ASCII.
    const std::wstring wideName(name.begin(), name.end());
    // The XML fixture is stored as it is. The binary one is kept as hex text in a file with .hex
    // added to its name, and is decoded first.
    const std::string fixture =
        name == "tank.xmdl"
            ? ReadDataFile(name)
            : testing_support::DecodeHexText(ReadDataFile(name + ".hex"), name + ".hex");
    ASSERT_FALSE(fixture.empty());

    const auto made = MakeFixtureModel();
    models::SaveModelFile(made, wideName);
    EXPECT_EQ(fixture, ReadModelBytes(name));

    // Replaces the file written above, so the load reads the fixture itself even if the first
    // comparison failed.
    WriteModelBytes(name, fixture);
    const auto loaded = models::LoadModelFile(wideName);
    models_test::ExpectSameModel(*made, *loaded);
    models::SaveModelFile(loaded, wideName);
    EXPECT_EQ(fixture, ReadModelBytes(name));
}

// The extension of each name selects the form that is written and read.
INSTANTIATE_TEST_SUITE_P(BothForms, ModelGoldenTest, ::testing::Values("tank.xmdl", "tank.mdl"));

} // namespace
