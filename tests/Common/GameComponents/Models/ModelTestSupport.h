#pragma once
// Models built in memory for the model tests, and a root file system whose "Models/" and
// "ModelTextures/" are fresh disk folders.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/Models/Model.h"
#include "Support/TempDir.h"

namespace models_test {

// A bone with its children, built by hand.
std::unique_ptr<models::Bone> MakeBone(const std::wstring& name, int id,
                                       const math::mat4x4& defTransform, bool animated = false);
// A mesh of one triangle with positions only.
geometry::Mesh OneTriangle();
math::mat4x4 Translation(float x, float y, float z);
models::AnimationKey Key(float time, const math::vec3& position,
                         const math::vec4& rotation = math::vec4(0, 0, 0, 1));
models::AnimationSet MakeSet(int target, const std::vector<models::AnimationKey>& keys);

// A model with one of every record: four bones (root 0; hull 1 at (10, 0, 0) with the
// animated turret 2; gun 3), three frames (the gun's hidden), one mesh, a mesh subset and a
// billboard subset, two groups, two locators, two damage zones, two animation tracks, a box,
// a path surface and the three squares. Textures are named, not loaded.
boost::intrusive_ptr<models::Model> MakeFullModel(const std::wstring& name = L"tank.xmdl");

// The Lua-free parts of a model compared item by item (meshes by their CPU data).
void ExpectSameModel(const models::Model& expected, const models::Model& actual);

// The root file system with "Models/" and "ModelTextures/" on fresh disk folders, and the
// renderer's archive types registered; a console renderer exists while the test runs.
class ModelFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path ModelPath(const std::string& name) const {
        return dir_ / "Models" / name;
    }
    std::filesystem::path RootPath(const std::string& name) const { return dir_ / "Root" / name; }
    std::string ReadModelBytes(const std::string& name) const;
    void WriteModelBytes(const std::string& name, const std::string& bytes) const;

    testing_support::TempDir dir_;
};

using testing_support::LogCapture;

} // namespace models_test
