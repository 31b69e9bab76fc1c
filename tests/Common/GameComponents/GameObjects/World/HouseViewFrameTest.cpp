// One frame of houses on the map, on the recording Direct3D back end: the view that sees them
// draws them into its instancing batch when its lists are rebuilt, and the map's draw queues
// the batch and then the view's debug lines, which the objects added after the update.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/Engine/D3DTextureTestSupport.h"
#include "Common/Engine/RenderQueue.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapCamera.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "Common/GameComponents/Models/InstancingTestSupport.h"
#include "Common/GameComponents/Models/ModelEffectInstance.h"
#include "HouseWorld.h"
#include "Support/MapFolderFixture.h"
#include "Support/TempDir.h"

namespace {

using house_testing::HouseWorld;

// The recording back end with its first draws: the map folder fixture (64 m, object leaves of
// 32 m) loaded before the back end came, so that the frame holds no terrain; then the house
// world with four barns of one rigid model in the object leaf of x < 0, z > 0 and one in the
// opposite leaf; a camera looking down on the first four.
class HouseViewFrame : public d3d_test::InstalledRendererTest {
protected:
    void SetUp() override {
        InstalledRendererTest::SetUp();
        map_test::EnsureRegistered();
        testing_support::MakeMapFolder(mapDir_.Path());
        Map().Load(poly::CreateDiskContext(common::FromUtf8(mapDir_.Path().string()) + L"/"));
        WriteEffect("vertexcolor.fx", d3d_test::kColoringEffect);
        renderer_ = &Install();
        world_.emplace();
        // The world's own file system from here on: the effects the view and the houses load.
        for (const char* name : {"mskin.fx", "bbskin.fx"})
            testing_support::WriteFileBytes(world_->Root() / "Media/Effects" / name,
                                            instancing_test::SkinEffectFileText());
        testing_support::WriteFileBytes(world_->Root() / "Media/Effects/vertexcolor.fx",
                                        d3d_test::kColoringEffect);
        HouseWorld::HouseDescOf(HouseWorld::kBarn)
            .TakeModel(instancing_test::RigidModel({{}}, L"barn"));
        for (const math::vec3& at :
             {math::vec3(-10, 0, 10), math::vec3(-20, 0, 20), math::vec3(-25, 0, 5),
              math::vec3(-5, 0, 28), math::vec3(20, 0, -20)}) {
            houses_.push_back(HouseWorld::MakeHouse(HouseWorld::kBarn, at));
            Map().RegisterObject(houses_.back());
        }
        camera_.SetPerspective(2.0f * std::atan(2.0f / 30.0f), 1.0f, 200.0f);
        camera_.SetView(math::vec3(-28, 40, 28), math::vec3(0, -1, 0), math::vec3(0, 0, 1));
        camera_.Update();
        view_ = &Map().GetCache(Map().AddCache(camera_));
    }
    void TearDown() override {
        objects::DebugFlags() = 0;
        Map().Clear();
        houses_.clear();
        world_.reset();
        InstalledRendererTest::TearDown();
    }
    static map::GameMap& Map() { return map::GameMap::Instance(); }

    // The device's draws of the frame: their calls up to the vertex count.
    std::vector<std::string> FrameDraws() {
        InstalledDevice().ClearJournal();
        renderer_->RenderFrame();
        std::vector<std::string> draws;
        for (const std::string& call : InstalledDevice().Journal()) {
            if (call.rfind("Draw", 0) != 0) continue;
            std::size_t end = call.find(',');
            for (int comma = 0; comma < 3 && end != std::string::npos; ++comma)
                end = call.find(',', end + 1);
            draws.push_back(call.substr(0, end));
        }
        return draws;
    }

    testing_support::TempDir mapDir_;
    render::d3dRender::d3dRenderer* renderer_ = nullptr;
    std::optional<HouseWorld> world_;
    std::vector<boost::intrusive_ptr<objects::House>> houses_;
    map::MapCamera camera_;
    map::ViewCache* view_ = nullptr;
};

TEST_F(HouseViewFrame, TheHousesInViewDrawInOneInstancedDrawAndTheDebugLinesAfterThem) {
    renderer_->SetHardwareInstancing(true);
    ASSERT_TRUE(Map().UpdateView(*view_));
    ASSERT_EQ(view_->StaticObjects.size(), 4u);
    ASSERT_EQ(view_->Batch.GetActiveMeshCount(), 1u);
    EXPECT_EQ(view_->Batch.GetActiveMesh(0).GetInstances().Size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(houses_[i]->GetModel().GetState().GetEffectInstance(0)->IsBatched()) << i;
        // Drawn by the batch: the scene pass leaves them out.
        houses_[i]->Render();
    }
    EXPECT_EQ(renderer_->GetRenderQueue()->GetDrawItemCount(), 0u);
    EXPECT_FALSE(houses_[4]->GetModel().GetState().GetEffectInstance(0)->IsBatched());

    // The overlays of the radius circles, added by the houses in view after the update.
    objects::DebugFlags() = 0x100;
    for (std::size_t i = 0; i < 4; ++i)
        houses_[i]->RenderDebugInfo(view_->DebugShapes);
    Map().RenderView(*view_);
    // A triangle list drawn once for the four houses; then the 64 lines of four circles of 16,
    // once a pass of the colouring effect (two).
    const std::string instanced = "DrawIndexedPrimitive(4, 0, 0, 3";
    const std::string lines = "DrawIndexedPrimitiveUP(2, 0, 64, 64";
    EXPECT_EQ(FrameDraws(), (std::vector<std::string>{instanced, lines, lines}));
    const std::vector<std::string> frequencies = InstalledDevice().Calls("SetStreamSourceFreq");
    ASSERT_FALSE(frequencies.empty());
    EXPECT_EQ(frequencies[0], "SetStreamSourceFreq(0, 0x40000004)") << "indexed data, 4 times";

    // Without hardware instancing the batch draws once a house, still before the lines.
    renderer_->SetHardwareInstancing(false);
    Map().RenderView(*view_);
    EXPECT_EQ(FrameDraws(),
              (std::vector<std::string>{instanced, instanced, instanced, instanced, lines, lines}));
}

} // namespace
