/*
 * Checks the cache that ModelManager keeps in front of model loading. GetModel reads a file the
 * first time a name is asked for and hands out the same object afterwards; ReleaseModel and
 * ReleaseAll drop entries, while models still held elsewhere live on. The manager is a single
 * shared instance, so the fixture writes one model file before each test and empties the cache
 * after it.
 */
#include "Common/GameComponents/Models/ModelManager.h"

#include <gtest/gtest.h>

#include "Common/GameComponents/Models/ModelFile.h"
#include "ModelTestSupport.h"

namespace {

class ModelManagerTest : public models_test::ModelFolderTest {
protected:
    void SetUp() override {
        // The base class comes first here, as the model is saved into the folder it prepares.
        ModelFolderTest::SetUp();
        models::SaveModelFile(models_test::MakeFullModel(), L"tank.mdl");
    }
    void TearDown() override {
        // Entries left in the shared manager would reach the next test, which could then get an
        // old tank.mdl and a wrong count.
        ModelManager::Instance().ReleaseAll();
        ModelFolderTest::TearDown();
    }

    ModelManager& manager_ = ModelManager::Instance();
};

TEST_F(ModelManagerTest, OneNameGivesOneModelReadOnce) {
    const auto first = manager_.GetModel(L"tank.mdl");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), L"tank.mdl");
    // The cached model is handed out even once its file is gone.
    std::filesystem::remove(ModelPath("tank.mdl"));
    // Compares pointers, so an equal but separate copy would fail.
    EXPECT_EQ(first, manager_.GetModel(L"tank.mdl"));
    EXPECT_EQ(1u, manager_.GetCachedCount());
}

TEST_F(ModelManagerTest, AnEmptyNameGivesNothing) {
    EXPECT_EQ(nullptr, manager_.GetModel(L""));
    EXPECT_EQ(0u, manager_.GetCachedCount());
}

TEST_F(ModelManagerTest, NamesAreKeysExactlyAsGiven) {
    std::filesystem::create_directories(ModelPath("sub"));
    std::filesystem::copy_file(ModelPath("tank.mdl"), ModelPath("sub/tank.mdl"));
    // Four spellings of two files: the manager does not normalise names, so each spelling is
    // loaded and cached separately, which gives the count of 4.
    const auto plain = manager_.GetModel(L"tank.mdl");
    const auto dotted = manager_.GetModel(L"./tank.mdl");
    const auto folder = manager_.GetModel(L"sub/tank.mdl");
    const auto backslash = manager_.GetModel(L"sub\\tank.mdl");
    EXPECT_NE(plain, dotted);
    EXPECT_NE(folder, backslash);
    // The model's name has lost its folder, so it cannot serve as the cache key.
    EXPECT_EQ(folder->GetName(), L"tank.mdl");
    EXPECT_EQ(4u, manager_.GetCachedCount());
    EXPECT_TRUE(manager_.IsCached(L"sub\\tank.mdl"));
}

TEST_F(ModelManagerTest, AReleasedModelLivesOnWhileHeldAndIsReadAfresh) {
    const auto held = manager_.GetModel(L"tank.mdl");
    manager_.ReleaseModel(L"tank.mdl");
    // Releasing a name that was never loaded is allowed and does nothing.
    manager_.ReleaseModel(L"never-loaded.mdl");
    EXPECT_FALSE(manager_.IsCached(L"tank.mdl"));
    EXPECT_EQ(held->FindGroupIndex(L"BODY"), 1);
    const auto again = manager_.GetModel(L"tank.mdl");
    // Comparing the pointers is sound because held keeps the old object alive, so its address
    // cannot be used again.
    EXPECT_NE(held, again);
    models_test::ExpectSameModel(*held, *again);

    manager_.GetModel(L"./tank.mdl");
    manager_.ReleaseAll();
    EXPECT_EQ(0u, manager_.GetCachedCount());
    EXPECT_EQ(again->Subsets.size(), 2u);
}

TEST_F(ModelManagerTest, AFailedLoadCachesNothingAndIsTriedAgain) {
    // The same name fails twice, first with no file and then with unreadable content. Neither
    // failure may leave an entry, or the last call could not succeed.
    EXPECT_ANY_THROW(manager_.GetModel(L"later.mdl"));
    EXPECT_FALSE(manager_.IsCached(L"later.mdl"));
    WriteModelBytes("later.mdl", "damaged");
    EXPECT_ANY_THROW(manager_.GetModel(L"later.mdl"));
    EXPECT_EQ(0u, manager_.GetCachedCount());
    std::filesystem::copy_file(ModelPath("tank.mdl"), ModelPath("later.mdl"),
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_NE(nullptr, manager_.GetModel(L"later.mdl"));
}

} // namespace
