#include "Common/GameComponents/Models/ModelFile.h"

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/Models/Model.h"
#include "ModelTestSupport.h"

namespace {

using models_test::MakeBone;
using models_test::Translation;

class ModelFileTest : public models_test::ModelFolderTest {
protected:
    // Looks for the XML declaration at position 0 only: rfind with a start of 0 cannot match
    // further on, so the rest of the file is not searched.
    bool IsXmlFile(const std::string& name) const {
        return ReadModelBytes(name).rfind("<?xml", 0) == 0;
    }
};

TEST_F(ModelFileTest, XmlToBinaryToXmlKeepsEveryRecord) {
    const auto original = models_test::MakeFullModel();
    // The original is compared with loaded models below, and loading fills in derived values of
    // its own, so the original is prepared before it is saved.
    original->PrepareModel();
    models::SaveModelFile(original, L"tank.xmdl");
    const std::string firstXml = ReadModelBytes("tank.xmdl");

    const auto fromXml = models::LoadModelFile(L"tank.xmdl");
    EXPECT_EQ(fromXml->GetName(), L"tank.xmdl");
    models_test::ExpectSameModel(*original, *fromXml);

    models::SaveModelFile(fromXml, L"tank.mdl");
    const std::string binary = ReadModelBytes("tank.mdl");
    const auto fromBinary = models::LoadModelFile(L"tank.mdl");
    models_test::ExpectSameModel(*original, *fromBinary);

    // The model has now gone from memory to XML to binary and back to XML. Equal text at the end
    // means that neither form dropped or rounded a value the other one keeps.
    models::SaveModelFile(fromBinary, L"again.xmdl");
    EXPECT_EQ(ReadModelBytes("again.xmdl"), firstXml);
    // Saving what was read gives the same file again, in both forms.
    models::SaveModelFile(models::LoadModelFile(L"tank.mdl"), L"tank.mdl");
    EXPECT_EQ(ReadModelBytes("tank.mdl"), binary);
}

TEST_F(ModelFileTest, LoadingGivesTheBucketsThatSavingKeeps) {
    auto model = models_test::MakeFullModel();
    // Saved without PrepareModel, so the classes expected below have to come out of the load.
    models::SaveModelFile(model, L"raw.mdl");
    const auto loaded = models::LoadModelFile(L"raw.mdl");
    // The two parts share no bits, so the expected value is 0x110. An exact comparison also
    // catches an extra bit.
    EXPECT_EQ(loaded->Subsets[0].EffectClass, 0x100 | 16);
    EXPECT_EQ(loaded->Subsets[1].EffectClass, models::Subset::Billboard);
    // The loaded model replaces its own source file. The second load must give 0x110 again, so
    // working out the class from an already finished one must not change it.
    models::SaveModelFile(loaded, L"raw.mdl");
    const auto again = models::LoadModelFile(L"raw.mdl");
    EXPECT_EQ(again->Subsets[0].EffectClass, 0x100 | 16);
}

TEST_F(ModelFileTest, TheExtensionChoosesTheArchive) {
    struct Case {
        const wchar_t* name;
        // The path on disk, always with forward slashes, since std::filesystem looks it up; name
        // is the spelling given to the model functions.
        const char* file;
        bool xml;
        const wchar_t* modelName;
    };
    std::filesystem::create_directories(ModelPath("units"));
    // Only a final, lower-case .xmdl selects XML: b.XMDL and e.xmdl.bak are both binary, and so is
    // a name without an extension. Either slash separates folders, and the model's own name is the
    // part after the last one, so units\g.mdl gives g.mdl.
    const Case cases[] = {
        {L"a.xmdl", "a.xmdl", true, L"a.xmdl"},
        {L"b.XMDL", "b.XMDL", false, L"b.XMDL"},
        {L"c.mdl", "c.mdl", false, L"c.mdl"},
        {L"d", "d", false, L"d"},
        {L"e.xmdl.bak", "e.xmdl.bak", false, L"e.xmdl.bak"},
        {L"units/f.xmdl", "units/f.xmdl", true, L"f.xmdl"},
        {L"units\\g.mdl", "units/g.mdl", false, L"g.mdl"},
    };
    const auto model = models_test::MakeFullModel();
    model->PrepareModel();
    for (const Case& c : cases) {
        EXPECT_EQ(models::IsXmlModelFileName(c.name), c.xml) << c.file;
        models::SaveModelFile(model, c.name);
        // Stops here when the file is not at the expected path, because the checks after it read
        // that file.
        ASSERT_TRUE(std::filesystem::exists(ModelPath(c.file))) << c.file;
        EXPECT_EQ(IsXmlFile(c.file), c.xml) << c.file;
        const auto loaded = models::LoadModelFile(c.name);
        EXPECT_EQ(loaded->GetName(), c.modelName) << c.file;
        EXPECT_EQ(loaded->Locators.size(), 2u) << c.file;
    }
}

TEST_F(ModelFileTest, AFileOfTheOtherKindOrNoneFails) {
    const auto model = models_test::MakeFullModel();
    models::SaveModelFile(model, L"real.mdl");
    // The bytes are binary but the name asks for XML. The name alone picks the reader, so loading
    // must fail instead of falling back to the other form.
    std::filesystem::copy_file(ModelPath("real.mdl"), ModelPath("fake.xmdl"));
    EXPECT_THROW(models::LoadModelFile(L"fake.xmdl"), std::exception);
    // A missing file has its own exception type, which callers can tell apart from bad content. A
    // null model is refused with common::failure.
    EXPECT_THROW(models::LoadModelFile(L"missing.mdl"), common::io_error);
    EXPECT_THROW(models::SaveModelFile(nullptr, L"none.mdl"), common::failure);
}

TEST_F(ModelFileTest, AnEmptyBoxIsComputedFromTheFramesAndLogged) {
    struct Case {
        math::vec3 size;
        // Whether loading is expected to replace the stored box by one worked out from the frames.
        bool computed;
    };
    // Emptiness has a tolerance: a largest size of 0.000001 still counts as empty, while 0.01 in a
    // single direction is enough to keep the stored box.
    const Case cases[] = {
        {math::vec3(0, 0, 0), true},
        {math::vec3(0, 0.000001f, 0), true},
        {math::vec3(0, 0.01f, 0), false},
    };
    for (const Case& c : cases) {
        boost::intrusive_ptr<models::Model> model(new models::Model(L"x"));
        model->RootBone = MakeBone(L"root", 0, math::mat4x4());
        // The frame's box lies at the origin of this bone, so a box computed with the bone's
        // transform is centred at (10, 0, 0). Ignoring the bone would leave it at the origin.
        model->RootBone->Childs.push_back(MakeBone(L"moved", 1, Translation(10, 0, 0)));
        model->BoneCount = 2;
        models::Frame frame;
        frame.BoneId = 1;
        frame.Box = math::box(math::vec3(0, 0, 0), math::vec3(1, 1, 1));
        model->Frames.push_back(frame);
        // The centre (4, 4, 4) matches no frame, so a kept box and a computed one cannot be
        // confused.
        model->Box = math::box(math::vec3(4, 4, 4), c.size);
        models::SaveModelFile(model, L"boxless.xmdl");

        // Created after the save and anew for each case, so the lines compared below come from
        // this one load.
        const models_test::LogCapture log;
        const auto loaded = models::LoadModelFile(L"boxless.xmdl");
        if (c.computed) {
            EXPECT_EQ(loaded->Box, math::box(math::vec3(10, 0, 0), math::vec3(1, 1, 1)));
            EXPECT_EQ(log.Lines(),
                      std::vector<std::string>(
                          {"Model \"boxless.xmdl\" has no Bounding box. Used default"}));
        } else {
            EXPECT_EQ(loaded->Box, model->Box);
            EXPECT_TRUE(log.Lines().empty());
        }
        // Saving writes the box the model has.
        models::SaveModelFile(loaded, L"boxless.xmdl");
        // In the computed cases the file now holds the box around (10, 0, 0) with size 1. It is no
        // longer empty, so this load takes it as stored.
        EXPECT_EQ(models::LoadModelFile(L"boxless.xmdl")->Box, loaded->Box);
    }
}

TEST_F(ModelFileTest, LoadedMaterialsArePackedAndTextured) {
    auto model = models_test::MakeFullModel();
    // Zeroed so that the packed colour expected after loading can only have been derived from the
    // float colour.
    model->Subsets[0].Material.DiffuseARGB = 0;
    model->Subsets[1].Material.Texture = nullptr;
    model->Subsets[1].DamageTexture = nullptr;
    models::SaveModelFile(model, L"t.mdl");
    const auto loaded = models::LoadModelFile(L"t.mdl");
    // 0.5 x 255 = 127.5 and 0.25 x 255 = 63.75 are truncated.
    EXPECT_EQ(loaded->Subsets[0].Material.DiffuseARGB, 0xFFFF7F3Fu);
    EXPECT_EQ(loaded->Subsets[0].Material.AmbientARGB, 0xFFFFFFFFu);
    // The two null textures are treated differently: the material gets a texture object with an
    // empty name, while a missing damage texture stays null and has to be checked for by its
    // users.
    ASSERT_NE(loaded->Subsets[1].Material.Texture, nullptr);
    EXPECT_TRUE(loaded->Subsets[1].Material.Texture->GetData()->GetName().empty());
    EXPECT_EQ(loaded->Subsets[1].DamageTexture, nullptr);
}

TEST_F(ModelFileTest, RecordsInTheFilesOrder) {
    auto model = models_test::MakeFullModel();
    // Empties one key array before saving, for the checks on the Idle track at the end.
    model->Animation.Tracks[1].Sets[0].Keys.Resize(0);
    models::SaveModelFile(model, L"order.xmdl");
    const std::string text = ReadModelBytes("order.xmdl");
    const char* const items[] = {"<RootBone",    "<Frames",       "<Meshes",       "<Subsets",
                                 "<Groups",      "<Locators",     "<Animation",    "<BoneCount",
                                 "<Box",         "<PathSurface0", "<PathSurface1", "<PathSurface2",
                                 "<DamageZones", "<MaxSquare",    "<IgnoreSquare", "<FullSquare"};
    std::size_t last = 0;
    for (const char* item : items) {
        // A newline and exactly one tab before the bracket match only direct children of the
        // outermost element. Nested elements have more tabs, so a deeper Box or Name is not
        // mistaken for the model's own.
        const std::size_t at = text.find(std::string("\n\t") + item);
        ASSERT_NE(at, std::string::npos) << item;
        // Each item must start after the one before it, so the list above is the required order
        // and not just a set of names.
        EXPECT_GT(at, last) << item;
        last = at;
    }
    // IgnoreSquare stands between the other two, and the exact text also fixes the number format
    // and the lack of anything in between.
    EXPECT_NE(text.find("<MaxSquare>4</MaxSquare>\n\t<IgnoreSquare>1</IgnoreSquare>\n\t"
                        "<FullSquare>2</FullSquare>"),
              std::string::npos);
    // A key array of size 0 stores no data item, and loads empty.
    const std::size_t idle = text.find("<Name>Idle</Name>");
    ASSERT_NE(idle, std::string::npos);
    // Cuts the text from the track's name to the end of its first set, so the other tracks' keys
    // cannot affect the next two checks.
    const std::string idleTrack = text.substr(idle, text.find("</Sets>", idle) - idle);
    EXPECT_NE(idleTrack.find("<Size>0</Size>"), std::string::npos) << idleTrack;
    EXPECT_EQ(idleTrack.find("<Data>"), std::string::npos) << idleTrack;
    // Non-empty arrays do write the item, so its absence above is caused by the size.
    EXPECT_NE(text.find("<Data>"), std::string::npos);
    const auto loaded = models::LoadModelFile(L"order.xmdl");
    EXPECT_TRUE(loaded->Animation.Tracks[1].Sets[0].Keys.Empty());
    EXPECT_EQ(loaded->Animation.Tracks[0].Sets[0].Keys.Size(), 3u);
}

} // namespace
