// The map's members, clearing, trees and height queries over resident, temporary and unloaded
// leaves and the cell grid.
#include "Common/GameComponents/Map/GameMap.h"

#include <filesystem>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/Geometry/MeshTestSupport.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/Models/Model.h"
#include "LogCapture.h"
#include "MapObjectFake.h"
#include "MapTestSupport.h"

namespace {

using map::GameMap;
using map::MapLeaf;

// A patch whose answers a test sets: a flat ground, a spline surface and a base height where
// given (NaN: no answer).
class StubPatch : public map::BasePatch {
public:
    // NaN rather than a special number leaves zero and negative heights usable as answers, such as
    // the ground of -5 in one test.
    static constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    float Precomputed = kNone;
    float Ground = kNone;
    float Spline = kNone;
    float Base = kNone;

    // The point is ignored, so a patch gives the same height anywhere on its leaf. Tests tell
    // leaves apart by position, not points within one.
    bool GetPrecomputedHeight(const math::vec3&, float& h) const override {
        return Answer(Precomputed, h);
    }
    bool GetGroundHeight(const math::vec3&, float& h) const override { return Answer(Ground, h); }
    bool GetSplineHeight(const math::vec3&, float& h) const override { return Answer(Spline, h); }
    bool GetBaseHeight(const math::vec3&, float& h) const override { return Answer(Base, h); }
    // The ground as a plane at Ground over the leaf's square.
    bool IntersectRayInBox(const math::box& box, const math::ray& r, math::vec3& point,
                           map::IntersectMode) const override {
        // A level ray does not cross the plane, and the division below would have no finite
        // result.
        if (r.Direction.y == 0.0f) return false;
        // With Origin.y 10, Ground 6 and Direction.y -0.7071, t is about 5.66. An unset Ground
        // makes t NaN, which passes the next test but fails the comparisons at the end, so the
        // patch counts as missed.
        const float t = (Ground - r.Origin.y) / r.Direction.y;
        // The plane lies behind the start of the ray.
        if (t < 0.0f) return false;
        point = r.GetPoint(t);
        // Size holds half extents, so the distance from the centre is compared with it directly.
        // The millimetre of slack keeps a hit on the shared edge of two leaves from being lost to
        // rounding. Height is not checked.
        return std::fabs(point.x - box.Origin.x) <= box.Size.x + 1e-3f &&
               std::fabs(point.z - box.Origin.z) <= box.Size.z + 1e-3f;
    }

private:
    // Leaves h alone when there is no answer, so a caller's earlier value survives a refused
    // query.
    static bool Answer(float value, float& h) {
        if (std::isnan(value)) return false;
        h = value;
        return true;
    }
};

// A map of 32 m in leaves of 8 m (4 x 4), sea level 1, default ground 3.
map::MapInfoData HeightMapParameters() {
    // The leaf grid comes from SmallPatches. Sea level and default ground differ from each other
    // and from zero, so a height of 1 in a result points to the sea.
    map::MapInfoData data = map_test::SmallPatches();
    data.SeaLevel = 1.0f;
    data.DefGroundLevel = 3.0f;
    return data;
}

// Gives each test a map with built trees but no patches, grid, splines or objects. Tests then put
// in just the leaves they ask about.
class GameMapTest : public ::testing::Test {
protected:
    // The body runs after both members are constructed, so the trees are built from the test's
    // parameters.
    GameMapTest() { map_.BuildTrees(); }

    // The leaf of a point, holding a patch in the given state.
    StubPatch& PutPatch(const math::vec3& at, std::uint8_t state, std::uint8_t temporary = 0) {
        // The result is used unchecked, so the point has to lie on the map, within 16 m of the
        // centre on both axes.
        MapLeaf* leaf = map_.GetPatchTree().FindLeaf(at.x, at.z);
        auto patch = std::make_unique<StubPatch>();
        // Taken before the move below. The leaf owns the patch from then on, and the reference
        // holds only until that patch is released or replaced.
        StubPatch& result = *patch;
        leaf->Patch = std::move(patch);
        // State and mark are written straight into the leaf, without loading anything or entering
        // it in the resident or temporary lists. A test that needs those lists fills them itself.
        leaf->State = state;
        leaf->Temporary = temporary;
        return result;
    }
    // Runs the real path loader on stored bytes, so the grid tests depend on the cell values in
    // paths.hex.
    void LoadFixtureGrid() {
        map_test::ReadBinary(map_test::ReadHexFixture("paths.hex"),
                             [&](poly::BinaryIArchive& ar) { map_.LoadPaths(ar); });
    }

    // Declared before map_, so the parameters are in force before the map is constructed and stay
    // so until it has been destroyed. Swapping the two members would break that.
    map_test::ScopedMapParameters parameters_{HeightMapParameters()};
    GameMap map_;
};

TEST(GameMapMembers, NewAndClearedNeverLoadedMap) {
    GameMap map;
    // The first round looks at a fresh map, the second at the same map after Clear. The same
    // expectations hold for both, so clearing must bring back the defaults and must also work with
    // nothing loaded.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "new" : "cleared");
        // Paths stay pending because no grid was ever read. After clearing a map that had loaded
        // its grid, this flag is absent.
        EXPECT_EQ(map.GetFlags(), map::MapPathsPending);
        EXPECT_EQ(map.GetWind(), map::WindDesc());
        EXPECT_EQ(map.GetWind().Direction, math::vec3(1.0f, 0.0f, 0.0f));
        EXPECT_EQ(map.GetWind().Power, 0.0f);
        EXPECT_EQ(map.GetWaterSettings(), render::WaterSettings());
        EXPECT_EQ(map.GetPatchTree().GetLeafCount(), 0);
        EXPECT_EQ(map.GetObjectTree().GetLeafCount(), 0);
        EXPECT_FALSE(map.GetGridMap().HasCells());
        EXPECT_TRUE(map.GetSplines().GetSplines().empty());
        EXPECT_FALSE(map.IsPrepared());
        EXPECT_EQ(map.GetUnloadDelay(), 60.0f);
        EXPECT_FALSE(map.GetNoiseTexture().GetTexture());
        EXPECT_FALSE(map.GetSourceFolder());
        map.Clear();
    }
}

// Compares against literal values, so a changed default shows up here even though other tests
// compare only with a default constructed WaterSettings.
TEST(GameMapMembers, WaterDefaults) {
    const render::WaterSettings water;
    EXPECT_EQ(water.LowDetailBump, L"WaterTextures/wasser.dds");
    EXPECT_EQ(water.Gradient, L"WaterTextures/WaterDepthColor3.tga");
    EXPECT_EQ(water.Bump, L"WaterTextures/waterbump8.bmp");
    EXPECT_EQ(water.Reflection, L"WaterTextures/oceanY.dds");
    EXPECT_EQ(water.BumpSpeeds, math::vec4(0.03f, -0.01f, -0.025f, -0.005f));
    EXPECT_EQ(water.Unused, 0.05f);
    EXPECT_EQ(water.BumpScales, math::vec2(0.01f, 0.01f));
}

// The count is the map size divided by 32 m, rounded down: 1000 / 32 = 31.25 gives 31, and a map
// of 16 m gets no object leaf at all.
TEST(GameMapMembers, ObjectLeafCountAndTreeBox) {
    struct Case {
        float mapSize;
        std::int32_t leaves;
    };
    for (const Case& c : {Case{1000.0f, 31}, Case{1024.0f, 32}, Case{32.0f, 1}, Case{16.0f, 0}}) {
        map::MapInfoData data;
        data.MapSize = c.mapSize;
        // One patch as large as the map keeps the patch size valid for each map size tried.
        data.PatchSize = c.mapSize;
        // Lives for one pass of the loop, so each case is counted under its own parameters.
        const map_test::ScopedMapParameters parameters(data);
        EXPECT_EQ(GameMap::GetObjectLeafCount(), c.leaves) << c.mapSize;
    }
    map::MapInfoData data = map_test::SmallPatches();
    data.SeaLevel = -2.0f;
    data.DefGroundLevel = 4.0f;
    map_test::ScopedMapParameters parameters(data);
    // The box reaches from sea level to default ground: -2 to 4 has its middle at 1 and a half
    // height of 3. Sideways it is half of 32 m, centred on the origin.
    const math::box box = GameMap::Instance().GetQuadTreeBox();
    EXPECT_EQ(box.Origin, math::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(box.Size, math::vec3(16.0f, 3.0f, 16.0f));
}

TEST_F(GameMapTest, TreesFromTheParameters) {
    EXPECT_EQ(map_.GetPatchTree().GetLeafCount(), 16);
    for (const MapLeaf& leaf : map_.GetPatchTree().GetLeaves()) {
        // A fresh leaf has no patch yet. State and LoadFrom both name the saved files as the place
        // to get it from.
        EXPECT_EQ(leaf.State, map::SourceSavedFiles);
        EXPECT_EQ(leaf.LoadFrom, map::SourceSavedFiles);
        // Half extent: a leaf 8 m wide has a Size.x of 4.
        EXPECT_EQ(leaf.Box.Size.x, 4.0f);
    }
    // 32 m wide: one object leaf of 32 m.
    EXPECT_EQ(map_.GetObjectTree().GetLeafCount(), 1);
    EXPECT_EQ(map_.GetObjectTree().GetLeaf(0).Box.Size.x, 16.0f);
    // Going from index to leaf and back must give the same number.
    EXPECT_EQ(map_.GetLeafIndex(map_.GetPatchTree().GetLeaf(5)), 5);
}

TEST(MapLeaves, CopiesAndPatchRelease) {
    MapLeaf leaf(map::SourceNew);
    EXPECT_EQ(leaf.State, map::SourceNew);
    EXPECT_EQ(leaf.LoadFrom, map::SourceNew);
    // The return value tells whether there was a patch to release, so an empty leaf gives false.
    EXPECT_FALSE(leaf.ReleasePatch());
    leaf.Box = math::box(math::vec3(1, 2, 3), math::vec3(4, 5, 6));
    // Each field gets a value other than its default, so that a field the copy resets can be told
    // from one it takes over.
    leaf.ViewCount = 2;
    leaf.State = map::StateResident;
    leaf.Temporary = 1;
    leaf.UnloadStamp = 7.0f;
    leaf.TemporaryStamp = 8.0f;
    leaf.Patch = std::make_unique<StubPatch>();
    const MapLeaf copy(leaf);
    EXPECT_EQ(copy.Box, leaf.Box);
    // View count and unload stamp start afresh in a copy, while the state, the temporary mark and
    // its stamp are carried over.
    EXPECT_EQ(copy.ViewCount, 0);
    EXPECT_EQ(copy.State, map::StateResident);
    // Setting State by hand left LoadFrom alone, so the copy still knows the source given to the
    // constructor.
    EXPECT_EQ(copy.LoadFrom, map::SourceNew);
    EXPECT_EQ(copy.Temporary, 1);
    EXPECT_EQ(copy.UnloadStamp, 0.0f);
    EXPECT_EQ(copy.TemporaryStamp, 8.0f);
    // The patch has a single owner and stays with the original. The copy therefore reads as
    // resident while holding no patch, so State alone does not prove that there is one.
    EXPECT_FALSE(copy.Patch);
    EXPECT_TRUE(leaf.ReleasePatch());
    EXPECT_FALSE(leaf.Patch);
}

// The leaf itself stays in the tree, and only its contents are dropped.
TEST_F(GameMapTest, DeletePatchDropsThePatchAndTheTemporaryMark) {
    PutPatch(math::vec3(1, 0, 1), map::SourceSavedFiles, 1);
    MapLeaf& leaf = *map_.GetPatchTree().FindLeaf(1.0f, 1.0f);
    map_.DeletePatch(leaf);
    EXPECT_FALSE(leaf.Patch);
    EXPECT_EQ(leaf.Temporary, 0);
}

TEST_F(GameMapTest, ClearEmptiesEverythingAndTheEditCopies) {
    testing_support::TempDir dir;
    // Two files directly in edit/temp, one in a folder below it and one in edit/heights: only the
    // first two are edit copies that Clear may delete.
    for (const char* file : {"edit/temp/patch0001.dat", "edit/temp/hm0001.dat",
                             "edit/temp/keep/inner.dat", "edit/heights/hm0001.dat"}) {
        testing_support::WriteFileBytes(dir / file, "x");
    }
    // The context gets its path with a closing slash, to which the relative file names are joined.
    const poly::PolyContext folder(poly::CreateDiskContext(dir.Path().wstring() + L"/"));
    map_.SetSourceFolder(folder);
    map_.SetTargetFolder(folder);
    MapLeaf* temporary = map_.GetPatchTree().FindLeaf(1.0f, 1.0f);
    PutPatch(math::vec3(1, 0, 1), map::SourceSavedFiles, 1);
    // Both lists hold plain pointers into the patch tree. Clear empties the tree, so an entry left
    // in either list would point to a leaf that is gone.
    map_.GetTemporaryLeaves().push_back(temporary);
    map_.GetResidentLeaves().push_back(temporary);
    LoadFixtureGrid();
    map::GameSpline spline;
    spline.Id = 1;
    map_.GetSplines().Insert(spline);
    map_.GetWind().Power = 5.0f;
    map_.GetWaterSettings().Bump = L"other.bmp";
    map_.GetPatchTypes().Resize(16);
    map_.GetDistance().Resize(3);
    // Set after the grid was loaded, so the flags Clear starts from are exactly these two,
    // whatever loading did to them.
    map_.SetFlags(map::MapLoaded | map::MapRenderCacheStale);
    map_.BuildNoiseTexture();

    map_.Clear();

    // MapLoaded is gone, and MapPathsPending does not come back as it would on a map that had
    // never read its paths.
    EXPECT_EQ(map_.GetFlags(), map::MapRenderCacheStale); // the grid was loaded
    EXPECT_EQ(map_.GetPatchTree().GetLeafCount(), 0);
    EXPECT_EQ(map_.GetObjectTree().GetLeafCount(), 0);
    EXPECT_TRUE(map_.GetTemporaryLeaves().empty());
    EXPECT_TRUE(map_.GetResidentLeaves().empty());
    EXPECT_FALSE(map_.GetGridMap().HasCells());
    EXPECT_TRUE(map_.GetSplines().GetSplines().empty());
    EXPECT_EQ(map_.GetWind(), map::WindDesc());
    EXPECT_EQ(map_.GetWaterSettings(), render::WaterSettings());
    EXPECT_TRUE(map_.GetPatchTypes().Empty());
    EXPECT_TRUE(map_.GetDistance().Empty());
    EXPECT_FALSE(map_.GetNoiseTexture().GetTexture());
    EXPECT_FALSE(map_.GetSourceFolder());
    EXPECT_FALSE(map_.GetTargetFolder());
    // Without trees the map has no extent, so even its centre is outside.
    EXPECT_FALSE(map_.IsInside(math::vec3()));
    namespace fs = std::filesystem;
    EXPECT_FALSE(fs::exists(dir / "edit/temp/patch0001.dat"));
    EXPECT_FALSE(fs::exists(dir / "edit/temp/hm0001.dat"));
    // The folder for the edit copies is kept, and so is what lies in folders below it, since the
    // deletion does not descend.
    EXPECT_TRUE(fs::is_directory(dir / "edit/temp"));
    EXPECT_TRUE(fs::exists(dir / "edit/temp/keep/inner.dat"));
    EXPECT_TRUE(fs::exists(dir / "edit/heights/hm0001.dat"));
}

TEST_F(GameMapTest, ClearWithAFolderWithoutEditCopies) {
    testing_support::TempDir dir;
    map_.SetSourceFolder(poly::PolyContext(poly::CreateDiskContext(dir.Path().wstring() + L"/")));
    // A missing edit/temp must not stop the clearing: the call returns without throwing and the
    // folder is still let go.
    map_.Clear();
    EXPECT_FALSE(map_.GetSourceFolder());
}

// The flags choose the sources: 1 base, 2 spline, 4 sea, 8 bridge. With spline and sea both asked
// for, the higher one wins: 5 over 1 gives 5, 0.5 under 1 gives 1.
TEST_F(GameMapTest, GetHeightBySourceAndLeafState) {
    // Lies far from the heights set up here, so an untouched output cannot pass for an answer.
    const float kUnchanged = -123.0f;
    StubPatch& resident = PutPatch(math::vec3(-12, 0, -12), map::StateResident);
    resident.Spline = 5.0f;
    // A leaf waiting to be unloaded still has its patch and answers like a resident one.
    StubPatch& pending = PutPatch(math::vec3(-4, 0, -12), map::StateUnloadPending);
    pending.Spline = 0.5f; // below the sea
    // Temporary and unloaded leaves get a good spline too, so a refusal can only come from the
    // state of the leaf.
    StubPatch& temporary = PutPatch(math::vec3(4, 0, -12), map::SourceSavedFiles, 1);
    temporary.Spline = 5.0f;
    StubPatch& unloaded = PutPatch(math::vec3(12, 0, -12), map::SourceSavedFiles);
    unloaded.Spline = 5.0f;
    StubPatch& noSpline = PutPatch(math::vec3(-12, 0, -4), map::StateResident);
    // The land is below the sea and has no spline. The ground is not among the sources asked for,
    // so -5 must not appear in an answer.
    noSpline.Ground = -5.0f;

    struct Case {
        const char* what;
        math::vec3 at;
        std::int32_t flags;
        bool found;
        float height;
    };
    const Case cases[] = {
        {"resident, no source", {-12, 0, -12}, 0, false, kUnchanged},
        {"resident, spline", {-12, 0, -12}, 2, true, 5.0f},
        {"resident, spline over sea", {-12, 0, -12}, 2 | 4, true, 5.0f},
        {"resident, sea only", {-12, 0, -12}, 4, true, 1.0f},
        {"resident, bridge only: none here", {-12, 0, -12}, 8, false, kUnchanged},
        {"pending, spline below the sea", {-4, 0, -12}, 2 | 4, true, 1.0f},
        {"pending, spline", {-4, 0, -12}, 2, true, 0.5f},
        {"no spline", {-12, 0, -4}, 2, false, kUnchanged},
        {"no spline, sea", {-12, 0, -4}, 2 | 4, true, 1.0f},
        {"sea over low land", {-12, 0, -4}, 4, true, 1.0f},
        {"temporary patch", {4, 0, -12}, 2 | 4, false, kUnchanged},
        {"unloaded patch", {12, 0, -12}, 2 | 4, false, kUnchanged},
        {"no patch", {12, 0, 12}, 4, false, kUnchanged},
        {"off the map", {17, 0, 0}, 4, false, kUnchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float height = kUnchanged;
        EXPECT_EQ(map_.GetHeight(c.at, height, c.flags), c.found);
        // Covers the failing cases, so their heights go unchecked and only the return value
        // counts.
        if (c.height == kUnchanged && !c.found) {
            // A failing source may have started the value; only a missing leaf leaves it.
            continue;
        }
        EXPECT_FLOAT_EQ(height, c.height);
    }
    // On a leaf that may not answer, even the sea is refused, and this happens before the output
    // is written.
    float untouched = kUnchanged;
    EXPECT_FALSE(map_.GetHeight(math::vec3(4, 0, -12), untouched, 4));
    EXPECT_EQ(untouched, kUnchanged);
}

TEST_F(GameMapTest, MissingBaseHeightIsLogged) {
    map_test::LogCapture log;
    StubPatch& patch = PutPatch(math::vec3(-12, 0, -12), map::StateResident);
    patch.Spline = 5.0f;
    float height = 0.0f;
    // The missing base fails the whole query, although the spline at 5 and the sea at 1 could both
    // have answered. The message names the x and z of the point.
    EXPECT_FALSE(map_.GetHeight(math::vec3(-12, 0, -12), height, 1 | 2 | 4));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Base Height not found for (-12, -12)"}));
    patch.Base = 7.0f;
    EXPECT_TRUE(map_.GetHeight(math::vec3(-12, 0, -12), height, 1 | 2));
    // Once there is a base, its 7 stands against the spline's 5.
    EXPECT_FLOAT_EQ(height, 7.0f);
}

TEST_F(GameMapTest, GroundHeightFromPatchThenGridThenSea) {
    StubPatch& precomputed = PutPatch(math::vec3(-12, 0, -12), map::StateResident);
    // The precomputed height is lower than the ground on purpose: 2 must win over 9 because it is
    // asked first, not because it is higher.
    precomputed.Precomputed = 2.0f;
    precomputed.Ground = 9.0f;
    StubPatch& ground = PutPatch(math::vec3(-4, 0, -12), map::StateResident);
    ground.Ground = 4.0f;
    PutPatch(math::vec3(4, 0, -12), map::StateResident); // answers nothing
    float height = 0.0f;
    // True means that the patch itself answered. The fallbacks below return false but still write
    // a usable height, so a caller must not read false as no height.
    EXPECT_TRUE(map_.GetGroundHeight(math::vec3(-12, 0, -12), height));
    EXPECT_FLOAT_EQ(height, 2.0f);
    EXPECT_TRUE(map_.GetGroundHeight(math::vec3(-4, 0, -12), height));
    EXPECT_FLOAT_EQ(height, 4.0f);
    // No grid yet: the sea.
    EXPECT_FALSE(map_.GetGroundHeight(math::vec3(4, 0, -12), height));
    EXPECT_FLOAT_EQ(height, 1.0f);
    LoadFixtureGrid();
    // Map (20, 4): the one-cell block at 10 m.
    EXPECT_FALSE(map_.GetGroundHeight(math::vec3(4, 0, -12), height));
    EXPECT_FLOAT_EQ(height, 10.0f);
    // Off the map there is no cell either, so the sea answers although the grid is now loaded.
    EXPECT_FALSE(map_.GetGroundHeight(math::vec3(40, 0, 0), height));
    EXPECT_FLOAT_EQ(height, 1.0f);
}

// A bridge over the leaf at (-12, -12): decks of 4 x 4 m around its position, the first at
// 5 m under x < 0 of the bridge, the second at 6 m under x > 0.
class GameMapBridgeTest : public GameMapTest {
protected:
    // The base fixture has already built the trees, which the registration at the end needs. Model
    // and box are set before it, so the map sees a finished bridge.
    GameMapBridgeTest() {
        model_.PathSurface0.CopyMesh(Deck(-2, 0, 5));
        model_.PathSurface1.CopyMesh(Deck(0, 2, 6));
        // The box is centred 5.5 m above the position with a half height of 1. It spans 4.5 to 6.5
        // m and so encloses both decks.
        bridge_->At({-12, 0, -12}).WithBox({2, 1, 2}, {0, 5.5f, 0});
        bridge_->LeafId = 3;
        bridge_->Model = &model_;
        map_.RegisterObject(bridge_);
    }

    // A level rectangle from x0 to x1 and 4 m long in z, cut into two triangles along the diagonal
    // from corner 0 to corner 2. Coordinates are relative to the bridge.
    static geometry::Mesh Deck(float x0, float x1, float y) {
        return geometry::test::MakeMesh({{x0, y, -2}, {x1, y, -2}, {x1, y, 2}, {x0, y, 2}},
                                        {0, 1, 2, 0, 2, 3});
    }

    // Holds the decks by themselves, so a second bridge can use the same model at its own
    // position.
    models::Model model_;
    map_test::FakeMapObjectPtr bridge_{new map_test::FakeMapObject(3, 1)};
};

TEST_F(GameMapBridgeTest, DecksAnswerTheBridgeSourceAndRaiseTheGround) {
    StubPatch& patch = PutPatch(math::vec3(-12, 0, -12), map::StateResident);
    patch.Ground = 3.0f;
    // This leaf needs a resident patch as well, or the query would fail for want of a patch
    // instead of a bridge.
    PutPatch(math::vec3(-12, 0, -4), map::StateResident).Ground = 3.0f;
    const struct {
        const char* what;
        math::vec3 at;
        std::int32_t flags;
        bool found;
        float height;
    } cases[] = {
        {"first deck", {-13, 0, -12}, 8, true, 5.0f},
        {"second deck where the first is not", {-11, 0, -12}, 8, true, 6.0f},
        {"deck over the sea", {-13, 0, -12}, 8 | 4, true, 5.0f},
        {"no bridge", {-12, 0, -4}, 8, false, 0.0f},
        {"no bridge, the sea", {-12, 0, -4}, 8 | 4, true, 1.0f},
    };
    // In map coordinates the first deck covers x from -14 to -12 and the second from -12 to -10.
    // The point at -13 is thus at -1 on the bridge and finds 5 m.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        float height = 0.0f;
        EXPECT_EQ(map_.GetHeight(c.at, height, c.flags), c.found);
        if (c.found) { EXPECT_FLOAT_EQ(height, c.height); }
    }

    float height = 0.0f;
    EXPECT_TRUE(map_.GetGroundHeight(math::vec3(-13, 0, -12), height));
    EXPECT_FLOAT_EQ(height, 5.0f) << "the deck above the ground";
    // The surface query sees the decks as well, here the second one at 6 m over ground at 3 m.
    EXPECT_TRUE(map_.GetSurfaceHeight(math::vec3(-11, 0, -12), height));
    EXPECT_FLOAT_EQ(height, 6.0f);
    patch.Ground = 7.0f;
    EXPECT_TRUE(map_.GetGroundHeight(math::vec3(-13, 0, -12), height));
    EXPECT_FLOAT_EQ(height, 7.0f) << "the ground above the deck";
    patch.Precomputed = 2.0f;
    // Even a precomputed height below both deck and ground is taken as it is, without asking the
    // bridge again.
    EXPECT_TRUE(map_.GetGroundHeight(math::vec3(-13, 0, -12), height));
    EXPECT_FLOAT_EQ(height, 2.0f) << "precomputed heights hold the decks already";
}

// The ground answers the decks of the bridges the map holds now: none once the bridge has
// left (other objects on its place are no bridge), the deck again when it comes back or a
// second bridge takes its place.
TEST_F(GameMapBridgeTest, TheGroundFollowsTheBridgesComingAndGoing) {
    PutPatch(math::vec3(-12, 0, -12), map::StateResident).Ground = 3.0f;
    map_test::FakeMapObjectPtr house{new map_test::FakeMapObject(4, 2)};
    // Stands on the same spot and is taller than the bridge, so an object wrongly taken for a
    // bridge would show in the result.
    house->At({-12, 0, -12}).WithBox({2, 8, 2});
    map_.RegisterObject(house);
    map_test::FakeMapObjectPtr second{new map_test::FakeMapObject(3, 3)};
    second->At({-12, 0, -12}).WithBox({2, 1, 2}, {0, 5.5f, 0});
    second->LeafId = 3;
    second->Model = &model_;
    // Each step starts from what the one before left behind, so their order matters.
    const struct {
        const char* what;
        std::function<void()> change;
        float ground;
        bool deck;
    } steps[] = {
        {"the bridge beside a house", [] {}, 5.0f, true},
        {"the bridge gone", [&] { map_.UnregisterObject(*bridge_); }, 3.0f, false},
        {"the bridge back", [&] { map_.RegisterObject(bridge_); }, 5.0f, true},
        {"a second bridge, then the first gone",
         [&] {
             // The second bridge comes before the first one goes, so removing one must not take
             // away the deck the other still provides.
             map_.RegisterObject(second);
             map_.UnregisterObject(*bridge_);
         },
         5.0f, true},
        {"no bridge left", [&] { map_.UnregisterObject(*second); }, 3.0f, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        float height = 0.0f;
        EXPECT_TRUE(map_.GetGroundHeight(math::vec3(-13, 0, -12), height));
        EXPECT_FLOAT_EQ(height, step.ground);
        // Asks for the bridge source alone, which shows whether a deck is there independently of
        // the ground at 3 m.
        EXPECT_EQ(map_.GetHeight(math::vec3(-13, 0, -12), height, 8), step.deck);
    }
}

TEST_F(GameMapBridgeTest, BridgeHeightsForPrecomputingPatches) {
    // The helper takes the bridges of a box, here the whole leaf from -16 to -8 on both axes. No
    // patch has been put there, since these heights are wanted before one exists.
    GameMap::BridgeHeights heights(map_, math::box({-12, 0, -12}, {4, 50, 4}));
    float height = 0.0f;
    EXPECT_TRUE(heights.GetHeight(height, -13, -12));
    EXPECT_FLOAT_EQ(height, 5.0f);
    EXPECT_TRUE(heights.GetHeight(height, -11, -12));
    EXPECT_FLOAT_EQ(height, 6.0f);
    // The point is 3 m from the bridge's centre in z, while the decks end at 2 m.
    EXPECT_FALSE(heights.GetHeight(height, -12, -9)) << "beside the decks";
    // No bridge reaches into this box, so the helper has nothing to answer with.
    GameMap::BridgeHeights none(map_, math::box({8, 0, 8}, {4, 50, 4}));
    EXPECT_FALSE(none.GetHeight(height, 8, 8));
}

// The result is true when a patch or the sea gives the height and false when it is a grid cell
// above the sea. Either way the height is filled in.
TEST_F(GameMapTest, SurfaceHeightOnTheGridAboveAndUnderTheSea) {
    float height = 0.0f;
    EXPECT_TRUE(map_.GetSurfaceHeight(math::vec3(0, 0, 0), height)); // inside, no grid
    EXPECT_FLOAT_EQ(height, 1.0f);
    LoadFixtureGrid();
    struct Case {
        const char* what;
        math::vec3 at;
        bool result;
        float height;
    };
    const Case cases[] = {
        {"land cell at 2 m", {-12, 0, -12}, false, 2.0f},
        {"cell at -1.5 m under the sea", {-4, 0, -12}, true, 1.0f},
        {"cell at 0 m under the sea", {-12, 0, -4}, true, 1.0f},
        {"default cell of an empty block", {-12, 0, 4}, true, 1.0f},
        {"off the map", {20, 0, 0}, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(map_.GetSurfaceHeight(c.at, height), c.result);
        EXPECT_FLOAT_EQ(height, c.height);
    }
    // The same point gave 2 m from its cell above. A resident patch now takes precedence over the
    // grid, and its 0.25 m lies under the sea at 1.
    StubPatch& patch = PutPatch(math::vec3(-12, 0, -12), map::StateResident);
    patch.Ground = 0.25f;
    EXPECT_TRUE(map_.GetSurfaceHeight(math::vec3(-12, 0, -12), height));
    EXPECT_FLOAT_EQ(height, 1.0f);
}

TEST_F(GameMapTest, CellHeightsAtTheEdges) {
    LoadFixtureGrid();
    float height = -1.0f;
    // Half a unit west of the map: outside, although it truncates to column 0.
    EXPECT_FALSE(map_.TryGetCellHeight(math::vec3(-16.5f, 0, -12), height));
    // A refused query leaves the output as it was.
    EXPECT_EQ(height, -1.0f);
    // This variant clamps instead of refusing: -16.5 + 16 = -0.5 goes to column 0, whose cell is
    // at 2 m.
    EXPECT_FLOAT_EQ(map_.GetCellHeight(math::vec3(-16.5f, 0, -12)), 2.0f);
    EXPECT_TRUE(map_.TryGetCellHeight(math::vec3(-16.0f, 0, -12), height));
    EXPECT_FLOAT_EQ(height, 2.0f);
    // The western edge belongs to the map's cells but the eastern one does not: 16 + 16 = 32 m is
    // one past the last column. IsInside, by contrast, accepts this edge.
    EXPECT_FALSE(map_.TryGetCellHeight(math::vec3(16.0f, 0, -12), height));
    // Clamped into the last column: the one-cell block's copy.
    EXPECT_FLOAT_EQ(map_.GetCellHeight(math::vec3(100.0f, 0, -12)), 10.0f);
    // Returns the normal and writes the cell's height through the second argument.
    const math::vec3 normal = map_.GetCellHeightNormal(math::vec3(-4, 0, -4), height);
    EXPECT_FLOAT_EQ(height, 6.0f);
    EXPECT_NEAR(normal.x, 0.6f, 1e-6f);
    EXPECT_EQ(map_.GetTerrainType(math::vec3(-4, 0, -4)), 4);
    EXPECT_EQ(map_.GetTerrainType(math::vec3(-12, 0, -12)), 2); // decal count not included
    EXPECT_EQ(map_.GetTerrainType(math::vec3(-12, 0, 4)), 9);
    // Off the map the type is 0 and not that of a clamped cell.
    EXPECT_EQ(map_.GetTerrainType(math::vec3(17, 0, 0)), 0);
}

TEST_F(GameMapTest, IsInsideTakesTheEdgeAndEpsilon) {
    // Only x and z count, so a point 1000 m up is still inside.
    EXPECT_TRUE(map_.IsInside(math::vec3(16.0f, 1000.0f, -16.0f)));
    // Half an epsilon past the edge is forgiven, a centimetre is not.
    EXPECT_TRUE(map_.IsInside(math::vec3(16.0f + math::EPSILON / 2, 0, 0)));
    EXPECT_FALSE(map_.IsInside(math::vec3(16.01f, 0, 0)));
}

TEST_F(GameMapTest, IntersectRayTakesTheNearestResidentHit) {
    // Leaves tall enough for the ray to meet them anywhere.
    for (MapLeaf& leaf : map_.GetPatchTree().GetLeaves()) {
        leaf.Box.Origin.y = 0.0f;
        leaf.Box.Size.y = 100.0f;
    }
    // The leaf boxes were changed after the tree was built, so their heights have to be worked out
    // anew before a ray can be tested against it.
    map_.GetPatchTree().ComputeHeights();
    PutPatch(math::vec3(-12, 0, 12), map::StateResident).Ground = 2.0f;
    PutPatch(math::vec3(-4, 0, 12), map::StateResident).Ground = 6.0f;
    // Down and west along z = 12: the nearer leaf's plane first.
    const math::ray r(math::vec3(0, 10, 12), math::Normalized(math::vec3(-1, -1, 0)));
    math::vec3 hit;
    ASSERT_TRUE(map_.IntersectRay(r, hit, map::IntersectMode::Nearest));
    // Falling a metre for each metre west from (0, 10), the ray meets the plane at 6 m at x = -4,
    // before the one at 2 m.
    EXPECT_NEAR(hit.x, -4.0f, 1e-4f);
    EXPECT_NEAR(hit.y, 6.0f, 1e-4f);
    // A temporary patch is skipped, so the ray goes on to the farther leaf. Its hit at x = -8 lies
    // right on that leaf's edge.
    map_.GetPatchTree().FindLeaf(-4.0f, 12.0f)->Temporary = 1;
    ASSERT_TRUE(map_.IntersectRay(r, hit, map::IntersectMode::Nearest));
    EXPECT_NEAR(hit.x, -8.0f, 1e-4f);
    EXPECT_NEAR(hit.y, 2.0f, 1e-4f);
    const math::ray up(math::vec3(0, 10, 0), math::vec3(0, 1, 0));
    EXPECT_FALSE(map_.IntersectRay(up, hit, map::IntersectMode::Nearest));
    // A miss resets the point to zero, so the earlier hit does not linger.
    EXPECT_EQ(hit, math::vec3(0, 0, 0));
    const math::ray down(math::vec3(3, 10, 5), math::vec3(0, -1, 0));
    // Needs no patch below the ray, since the sea is a plane over the whole map.
    ASSERT_TRUE(map_.IntersectSeaLevel(down, hit));
    EXPECT_EQ(hit, math::vec3(3, 1, 5));
}

} // namespace
