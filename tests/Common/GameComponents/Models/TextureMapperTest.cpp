/*
 * Checks how MapModel gathers a model's textures in "ModelTextures/" before saving it. The first
 * step, CheckModelTextures, can also be called alone: it fills a TextureMap with one entry for
 * each texture that has to move, saying whether to copy the file or use one already there.
 * MapModel then copies, points the subsets at the new textures and writes the model. If a texture
 * cannot be gathered it throws ModelMapperError, and the tests expect no model file and unchanged
 * texture names.
 */
#include "Common/GameComponents/Models/TextureMapper.h"

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "ModelTestSupport.h"

namespace {

class TextureMapperTest : public models_test::ModelFolderTest {
protected:
    void SetUp() override {
        // The base goes first, as it sets up the fresh folders that the files below are written
        // to. Their contents differ, so a copy can be recognised by its bytes.
        ModelFolderTest::SetUp();
        WriteRoot("Textures/hull.dds", "hull pixels");
        WriteRoot("Textures/turret.dds", "turret pixels");
        WriteRoot("ModelTextures/null_damage.dds", "no damage");
    }

    void WriteRoot(const std::string& name, const std::string& bytes) const {
        testing_support::WriteFileBytes(dir_ / name, bytes);
    }
    std::string ReadRoot(const std::string& name) const {
        return testing_support::ReadFileBytes(dir_ / name);
    }
    static std::wstring NameOf(const render::TexturePtr& texture) {
        return texture->GetData()->GetName();
    }
    // The full model, its textures made from the files now there.
    static boost::intrusive_ptr<models::Model> Model() {
        auto model = models_test::MakeFullModel(L"tank.mdl");
        for (models::Subset& subset : model->Subsets) {
            // MakeFullModel merely names its textures, so each is made again under the same name
            // now that SetUp has written the files.
            subset.Material.Texture = new render::Texture(NameOf(subset.Material.Texture));
            subset.DamageTexture = new render::Texture(NameOf(subset.DamageTexture));
        }
        return model;
    }
    static std::wstring ErrorText(const boost::intrusive_ptr<models::Model>& model,
                                  const std::wstring& name) {
        try {
            models::MapModel(model, name);
        } catch (const models::ModelMapperError& error) { return error.GetText(); }
        // Returned when nothing was thrown, so a save that should have failed shows up as a
        // readable difference in the compared text. Exceptions of other types pass through and
        // fail the test.
        return L"<saved>";
    }
};

TEST_F(TextureMapperTest, TexturesAreCopiedOnceAndTheModelSavedPointingAtThem) {
    auto model = Model();
    // A third subset shares the hull texture.
    model->Subsets.push_back(model->Subsets[0]);
    // A separate texture object with the same name as subset 0's. That both subsets end up with
    // one replacement shows that textures are matched by name and not by pointer.
    model->Subsets[2].Material.Texture = new render::Texture(L"Textures/hull.dds");
    const render::TexturePtr damage = model->Subsets[0].DamageTexture;

    std::filesystem::create_directories(ModelPath("units"));
    models::MapModel(model, L"units/out.xmdl");
    // The model takes the file's name without the folder "units/".
    EXPECT_EQ(model->GetName(), L"out.xmdl");
    EXPECT_EQ(ReadRoot("ModelTextures/hull.dds"), "hull pixels");
    EXPECT_EQ(ReadRoot("ModelTextures/turret.dds"), "turret pixels");
    EXPECT_EQ(NameOf(model->Subsets[0].Material.Texture), L"ModelTextures/hull.dds");
    EXPECT_EQ(model->Subsets[0].Material.Texture, model->Subsets[2].Material.Texture);
    EXPECT_EQ(NameOf(model->Subsets[1].Material.Texture), L"ModelTextures/turret.dds");
    // Already in place: kept as it was.
    EXPECT_EQ(model->Subsets[0].DamageTexture, damage);

    // Loading the file shows that the new names were also written, and not just set in memory.
    const auto saved = models::LoadModelFile(L"units/out.xmdl");
    EXPECT_EQ(NameOf(saved->Subsets[0].Material.Texture), L"ModelTextures/hull.dds");
    EXPECT_EQ(NameOf(saved->Subsets[1].Material.Texture), L"ModelTextures/turret.dds");
    EXPECT_EQ(NameOf(saved->Subsets[1].DamageTexture), L"ModelTextures/null_damage.dds");
}

TEST_F(TextureMapperTest, TexturesAlreadyGatheredStayAsTheyAre) {
    WriteRoot("ModelTextures/a.dds", "a");
    auto model = Model();
    for (models::Subset& subset : model->Subsets)
        subset.Material.Texture = new render::Texture(L"ModelTextures/A.dds");
    const render::TexturePtr before = model->Subsets[1].Material.Texture;
    models::TextureMap map;
    // True means that nothing stands in the way of saving, and the empty map that no texture has
    // to move. The file is a.dds and the texture asks for A.dds, so the spelling's case is no
    // obstacle.
    EXPECT_TRUE(models::CheckModelTextures(*model, L"x.mdl", map));
    EXPECT_TRUE(map.Entries.empty());
    models::MapModel(model, L"x.mdl");
    EXPECT_EQ(model->Subsets[1].Material.Texture, before);
    // On a case-sensitive disk this shows that no second file was written under the other
    // spelling.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "ModelTextures" / "A.dds"));
}

TEST_F(TextureMapperTest, ATargetWithTheSameContentIsUsedNotCopied) {
    WriteRoot("ModelTextures/hull.dds", "hull pixels");
    auto model = Model();
    models::TextureMap map;
    EXPECT_TRUE(models::CheckModelTextures(*model, L"x.mdl", map));
    // Entries are keyed by the old name. The ASSERT comes before at, which would throw for a
    // missing key.
    ASSERT_EQ(map.Entries.count(L"Textures/hull.dds"), 1u);
    const models::TextureMapEntry& hull = map.Entries.at(L"Textures/hull.dds");
    EXPECT_EQ(hull.State, models::TextureMapEntry::UseExisting);
    EXPECT_EQ(hull.NewName, L"ModelTextures/hull.dds");
    EXPECT_EQ(map.Entries.at(L"Textures/turret.dds").State, models::TextureMapEntry::Copy);
    // The replacement texture exists as soon as the check is done, before any copying.
    EXPECT_EQ(map.Map(model->Subsets[0].Material.Texture), hull.Replacement);

    models::MapModel(model, L"x.mdl");
    EXPECT_EQ(NameOf(model->Subsets[0].Material.Texture), L"ModelTextures/hull.dds");
}

TEST_F(TextureMapperTest, ConflictsAndMissingTexturesAreReportedTogetherAndNothingIsSaved) {
    WriteRoot("ModelTextures/turret.dds", "other turret");
    auto model = Model();
    model->Subsets[0].Material.Texture = new render::Texture(L"Textures/gone.dds");
    // The whole text is compared, so both troubles must appear in one error, each on its own line,
    // instead of the first one ending the check.
    EXPECT_EQ(ErrorText(model, L"new.xmdl"),
              L"Can't save model new.xmdl\n"
              L"Texture 'Textures/gone.dds' is invalid\n"
              L"Texture 'ModelTextures/turret.dds' already exist and is different from "
              L"Textures/turret.dds\n");
    EXPECT_FALSE(std::filesystem::exists(ModelPath("new.xmdl")));
    EXPECT_EQ(ReadRoot("ModelTextures/turret.dds"), "other turret");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "ModelTextures" / "gone.dds"));
    // The model in memory must be untouched as well, so that the caller can mend the textures and
    // try again.
    EXPECT_EQ(model->GetName(), L"tank.mdl");
    EXPECT_EQ(NameOf(model->Subsets[1].Material.Texture), L"Textures/turret.dds");
}

TEST_F(TextureMapperTest, AMissingDamageTextureIsTheNullOne) {
    auto model = Model();
    model->Subsets[1].DamageTexture = nullptr;
    model->Subsets[1].Material.Texture = nullptr;
    models::TextureMap map;
    EXPECT_TRUE(models::CheckModelTextures(*model, L"x.mdl", map));
    // The check itself fills in the missing textures, changing the model: a null damage texture
    // becomes the null_damage one, and a null material texture becomes one with an empty name.
    EXPECT_EQ(NameOf(model->Subsets[1].DamageTexture), L"ModelTextures/null_damage.dds");
    EXPECT_TRUE(NameOf(model->Subsets[1].Material.Texture).empty());

    std::filesystem::remove(dir_ / "ModelTextures" / "null_damage.dds");
    // Set to null again because the check above has filled it in. The expected text has a single
    // line for the texture, so the material with the empty name is not reported.
    model->Subsets[1].DamageTexture = nullptr;
    EXPECT_EQ(ErrorText(model, L"x.mdl"),
              L"Can't save model x.mdl\nTexture 'ModelTextures/null_damage.dds' is invalid\n");
}

TEST_F(TextureMapperTest, ACopyThatFailsStopsTheSave) {
    // A folder where the copy should go.
    std::filesystem::create_directories(dir_ / "ModelTextures" / "turret.dds");
    auto model = Model();
    // The folder in the way is reported as a failed copy and not as an existing file with
    // different content.
    EXPECT_EQ(ErrorText(model, L"x.mdl"),
              L"Can't save model x.mdl\n"
              L"Texture 'Textures/turret.dds' could not be copied to ModelTextures/turret.dds\n");
    EXPECT_FALSE(std::filesystem::exists(ModelPath("x.mdl")));
    // The hull texture had no trouble of its own, yet it keeps its old name: the subsets may not
    // be pointed at new textures until the copies have succeeded.
    EXPECT_EQ(NameOf(model->Subsets[0].Material.Texture), L"Textures/hull.dds");
}

} // namespace
