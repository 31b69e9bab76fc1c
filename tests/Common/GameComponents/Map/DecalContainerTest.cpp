// The map's decal container: descs, "decals.dat", leaf lists and the queue of decals to cut.
#include "Common/GameComponents/Map/DecalContainer.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapRenderCache.h"
#include "Common/GameComponents/Map/PatchCallbacks.h"
#include "Common/GameComponents/Map/TerrainVertices.h"
#include "GridBuilder.h"
#include "LogCapture.h"
#include "MapTestSupport.h"
#include "Support/TempDir.h"
#include "ViewTestSupport.h"

namespace {

using map::Decal;
using map::DecalContainer;
using map::GameMap;
using map::LeafVisibility;
using map::MapLeaf;

// Every desc of these tests has this same text, so it is the file name that tells one from
// another.
std::string DecalDescText() {
    return testing_support::ReadFileBytes(std::string(HV3_TEST_DATA_DIR) +
                                          "/map/decals/crater.dcd");
}

// A leaf's ground: a flat square of two triangles at height 1 over the leaf.
class FlatGroundPatch : public map::BasePatch {
public:
    // The box's Size is a half size, so the corners are Origin - Size and Origin + Size: a leaf of
    // 8 m reaches 4 m to each side of its centre.
    explicit FlatGroundPatch(const math::box& leaf) {
        mesh_.Reset(map::ModifierVertex::FVF, geometry::TriangleList, 4, 6);
        const math::vec3 lo = leaf.Origin - leaf.Size;
        const math::vec3 hi = leaf.Origin + leaf.Size;
        const math::vec3 corners[4] = {
            {lo.x, 1, lo.z}, {hi.x, 1, lo.z}, {hi.x, 1, hi.z}, {lo.x, 1, hi.z}};
        geometry::VertexBuffer& vertices = mesh_.GetVertexBuffer();
        for (const math::vec3& corner : corners) {
            map::ModifierVertex v;
            v.Position = corner;
            v.Normal = math::vec3::UNIT_Y;
            // Grow adds one vertex and returns its index; the bytes are then copied in, which
            // relies on a stride of sizeof(ModifierVertex).
            const std::uint32_t at = vertices.Grow(1);
            std::memcpy(vertices.GetVertex(at), &v, sizeof v);
        }
        // The two triangles share the diagonal from corner 0 to corner 2. Their index order makes
        // both face up, in agreement with the normals.
        mesh_.GetIndexBuffer().AddTriangle(0, 2, 1);
        mesh_.GetIndexBuffer().AddTriangle(0, 3, 2);
        // The buffers were filled directly, so the subset must be brought up to date before the
        // mesh is fed to a sink.
        mesh_.UpdateSubset();
    }
    // The way by which cutting a decal gets at the ground of its leaf.
    void GatherTriangles(map::TriangleSink& sink) override { sink.FeedMesh(mesh_); }

private:
    geometry::Mesh mesh_;
};

// A map of 64 m in leaves of 8 m, "Decals/" of the process file system holding the crater's
// desc under two names, and a map folder of the test's own.
class DecalContainerTest : public ::testing::Test {
protected:
    DecalContainerTest() : parameters_(map_test::TerrainPatches()) {
        map_test::EnsureRegistered();
        std::filesystem::create_directories(descs_.Path() / "Decals" / "sub");
        PutDesc("crater.dcd");
        PutDesc("sub/scorch.dcd");
        // A new process file system, so that the "Decals/" mounted next is the only one.
        poly::CreateFileSystem();
        poly::GetFileSystem().Mount(L"Decals/",
                                    poly::CreateDiskContext(descs_.Path().wstring() + L"/Decals/"));
        // The map's folder isn't mounted. It is handed to Load and Save as a context of its own.
        folder_ = poly::CreateDiskContext(mapDir_.Path().wstring() + L"/");
        // LeafAt and the leaf lists need the patch tree, so it is built before a test begins.
        map_.BuildTrees();
    }
    // Drops the mount while the folder behind it still exists; descs_ is deleted after this body.
    ~DecalContainerTest() override { poly::CreateFileSystem(); }

    // The folder in the name must exist already, which is why the constructor makes "sub" first.
    void PutDesc(const std::string& name) {
        testing_support::WriteFileBytes(descs_.Path() / "Decals" / name, DecalDescText());
    }
    void PutDecalsFile(const std::string& bytes) {
        testing_support::WriteFileBytes(mapDir_.Path() / "decals.dat", bytes);
    }
    std::string DecalsFile() const {
        return testing_support::ReadFileBytes(mapDir_.Path() / "decals.dat");
    }
    bool HasDecalsFile() const { return std::filesystem::exists(mapDir_.Path() / "decals.dat"); }
    DecalContainer& Decals() { return map_.GetDecals(); }
    // The result of FindLeaf is used without a check, so the point must lie on the map, whose 64 m
    // run from -32 to 32 on both axes.
    std::int32_t LeafAt(float x, float z) {
        return map_.GetLeafIndex(*map_.GetPatchTree().FindLeaf(x, z));
    }

    // The order of these members matters: the parameters are in force before map_ is constructed
    // and until after it is destroyed, and the folders outlive the context that points into them.
    map_test::ScopedMapParameters parameters_;
    testing_support::TempDir descs_;
    testing_support::TempDir mapDir_;
    poly::PolyContext folder_;
    GameMap map_;
};

TEST_F(DecalContainerTest, LoadsTheFixtureOntoItsLeavesAndSavesItAgain) {
    const std::string fixture = map_test::ReadHexFixture("decals.hex");
    PutDecalsFile(fixture);
    Decals().PreloadDescs();
    Decals().Load(folder_, DecalContainer::kFileName);
    EXPECT_FALSE(Decals().IsFileUnreadable());
    ASSERT_EQ(Decals().GetLoaded().size(), 2u);
    // The loaded decals keep the order of the file, so these are its first and second entries.
    const Decal& crater = *Decals().GetLoaded()[0];
    const Decal& scorch = *Decals().GetLoaded()[1];
    EXPECT_EQ(crater.GetDesc()->Name, L"crater.dcd");
    EXPECT_EQ(crater.Position, math::vec3(1, 2, 3));
    EXPECT_EQ(crater.Size, math::vec2(2, 1));
    EXPECT_EQ(crater.Rotation, 0.5f);
    EXPECT_EQ(crater.Mesh.GetVertexBuffer().GetSize(), 3u);
    EXPECT_EQ(scorch.GetDesc()->Name, L"sub/scorch.dcd");
    EXPECT_EQ(scorch.Position, math::vec3(20, 0, -20));
    // Each on the list of the leaf under its centre.
    const DecalContainer::DecalList& craterLeaf = Decals().LeafDecals(LeafAt(1, 3));
    ASSERT_EQ(craterLeaf.Size(), 1u);
    EXPECT_EQ(craterLeaf[0], &crater);
    ASSERT_EQ(Decals().LeafDecals(LeafAt(20, -20)).Size(), 1u);
    EXPECT_EQ(Decals().LeafDecals(LeafAt(20, -20))[0], &scorch);

    // Removed first, so that the bytes compared below can only come from Save.
    std::filesystem::remove(mapDir_.Path() / "decals.dat");
    Decals().Save(folder_, DecalContainer::kFileName);
    EXPECT_EQ(DecalsFile(), fixture);
}

TEST_F(DecalContainerTest, NoFileOrNoCountGivesNoDecals) {
    Decals().Load(folder_, DecalContainer::kFileName);
    EXPECT_TRUE(Decals().GetLoaded().empty());
    EXPECT_FALSE(Decals().IsFileUnreadable());

    const std::string fixture = map_test::ReadHexFixture("decals.hex");
    // The first 35 bytes are the archive's header. The four zero bytes after it are a count of 0,
    // which is a valid file and not an unreadable one.
    PutDecalsFile(fixture.substr(0, 35) + std::string(4, '\0'));
    Decals().Load(folder_, DecalContainer::kFileName);
    EXPECT_TRUE(Decals().GetLoaded().empty());
    EXPECT_FALSE(Decals().IsFileUnreadable());
}

TEST_F(DecalContainerTest, AnEntryWithoutItsDescIsDroppedAndTheNextOnesLoad) {
    std::filesystem::remove(descs_.Path() / "Decals" / "crater.dcd");
    PutDecalsFile(map_test::ReadHexFixture("decals.hex"));
    map_test::LogCapture log;
    Decals().Load(folder_, DecalContainer::kFileName);
    ASSERT_EQ(Decals().GetLoaded().size(), 1u);
    // This is the file's second decal. Its position comes out right only if the reader got past
    // the data of the dropped entry.
    EXPECT_EQ(Decals().GetLoaded()[0]->Position, math::vec3(20, 0, -20));
    EXPECT_FALSE(Decals().IsFileUnreadable());
    // The failed read must not leave an empty desc behind under that name.
    EXPECT_EQ(Decals().GetDescs().count(L"crater.dcd"), 0u);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Invalid decal desc crater.dcd"), std::string::npos) << text;
}

TEST_F(DecalContainerTest, DamagedFilesKeepTheDecalsReadBefore) {
    const std::string fixture = map_test::ReadHexFixture("decals.hex");
    // Where the second entry starts: the first desc name of the second decal.
    const std::size_t second = fixture.find(std::string("\x0e\0\0\0s", 5));
    ASSERT_NE(second, std::string::npos);
    for (const std::string& cut : map_test::Truncations(fixture)) {
        if (cut.size() <= 35) continue; // no header: an archive error before any decal
        SCOPED_TRACE(cut.size());
        PutDecalsFile(cut);
        map_test::LogCapture log;
        // Takes away the decals of the previous cut, which would otherwise hide how many this one
        // gave.
        Decals().Clear();
        Decals().Load(folder_, DecalContainer::kFileName);
        EXPECT_TRUE(Decals().IsFileUnreadable());
        // A cut at or beyond the start of the second entry leaves the first one whole, and it is
        // kept. An earlier cut damages the first entry, so none remains.
        EXPECT_EQ(Decals().GetLoaded().size(), cut.size() >= second ? 1u : 0u);
        EXPECT_NE(log.Text().find("Error loading "), std::string::npos);
    }
    // A lying count reads the two decals, then fails at the end of the input.
    std::string lying = fixture;
    // Byte 35 is the low byte of the count, right after the header, so 2 becomes 127.
    lying[35] = '\x7f';
    PutDecalsFile(lying);
    Decals().Clear();
    Decals().Load(folder_, DecalContainer::kFileName);
    EXPECT_EQ(Decals().GetLoaded().size(), 2u);
    EXPECT_TRUE(Decals().IsFileUnreadable());
}

TEST_F(DecalContainerTest, SavingWithoutDecalsRemovesTheFile) {
    // The content doesn't matter, since Save doesn't read the old file. The second Save below
    // finds no file to remove and must accept that as well.
    PutDecalsFile("old");
    Decals().Save(folder_, DecalContainer::kFileName);
    EXPECT_FALSE(HasDecalsFile());
    Decals().Save(folder_, DecalContainer::kFileName);
    EXPECT_FALSE(HasDecalsFile());
}

TEST_F(DecalContainerTest, PlacedDecalsAreSavedAfterTheReadOnesAndReadBackWithThem) {
    PutDecalsFile(map_test::ReadHexFixture("decals.hex"));
    Decals().PreloadDescs();
    Decals().Load(folder_, DecalContainer::kFileName);
    // One placed decal still waiting to be cut, one cut already.
    Decals().CreateDecal(L"crater.dcd", math::vec3(20, 0, 20), 3.0f, 0.25f);
    Decal& cut = Decals().CreateDecal(L"sub/scorch.dcd", math::vec3(-20, 0, 20), 2.0f, 0.0f);
    // Three vertices are enough for the decal to count as cut; the one before it keeps an empty
    // mesh.
    cut.Mesh.GetVertexBuffer().Grow(3);
    Decals().Save(folder_, DecalContainer::kFileName);
    const std::string saved = DecalsFile();

    // Clear drops both the loaded and the placed decals, so what follows comes from the file
    // alone.
    Decals().Clear();
    Decals().Load(folder_, DecalContainer::kFileName);
    ASSERT_EQ(Decals().GetLoaded().size(), 4u);
    // After reading, placed decals are loaded ones like the others: entries 2 and 3 follow the two
    // of the fixture in the order they were created.
    EXPECT_TRUE(Decals().GetAdded().empty());
    const Decal& uncut = *Decals().GetLoaded()[2];
    EXPECT_EQ(uncut.GetDesc()->Name, L"crater.dcd");
    EXPECT_EQ(uncut.Position, math::vec3(20, 0, 20));
    EXPECT_EQ(uncut.Rotation, 0.25f);
    // Uncut, it waits to be cut as a placed one does; the cut one lies on its leaf.
    ASSERT_EQ(Decals().GetPending().size(), 1u);
    EXPECT_EQ(Decals().GetPending().front(),
              std::make_pair(Decals().GetLoaded()[2].get(), LeafAt(20, 20)));
    // An uncut decal stays off its leaf's list until it has been cut.
    EXPECT_EQ(Decals().LeafDecals(LeafAt(20, 20)).Size(), 0u);
    const DecalContainer::DecalList& scorchLeaf = Decals().LeafDecals(LeafAt(-20, 20));
    ASSERT_EQ(scorchLeaf.Size(), 1u);
    EXPECT_EQ(scorchLeaf[0], Decals().GetLoaded()[3].get());
    EXPECT_EQ(scorchLeaf[0]->Mesh.GetVertexBuffer().GetSize(), 3u);

    Decals().Save(folder_, DecalContainer::kFileName);
    // Saving what was read gives the same bytes, although two of the decals were placed ones the
    // first time.
    EXPECT_EQ(DecalsFile(), saved);
}

TEST_F(DecalContainerTest, DescsAreReadOnFirstUseAndUnreadableOnesLeaveNoEntry) {
    // Caught by hand and not with EXPECT_THROW, because the message has to name the desc.
    try {
        Decals().GetDesc(L"missing.dcd");
        ADD_FAILURE() << "no failure";
    } catch (const common::failure& failure) {
        EXPECT_NE(failure.GetText().find(L"Invalid decal desc missing.dcd"), std::wstring::npos);
    }
    EXPECT_TRUE(Decals().GetDescs().empty());
    EXPECT_THROW(Decals().CreateDecal(L"missing.dcd", math::vec3(), 1.0f, 0.0f), common::failure);
    // The desc is looked up before the decal is added, so a failure leaves the container as it
    // was.
    EXPECT_TRUE(Decals().GetAdded().empty());
    // The failure isn't remembered: once the file exists, the same name is read.
    PutDesc("missing.dcd");
    EXPECT_EQ(Decals().GetDesc(L"missing.dcd").Name, L"missing.dcd");
    // The same address shows that the desc is returned from its place in the container and not
    // read again into a new one.
    EXPECT_EQ(&Decals().GetDesc(L"missing.dcd"), &Decals().GetDescs().at(L"missing.dcd"));
}

TEST_F(DecalContainerTest, PreloadTakesEveryReadableDcdFile) {
    // The extension counts whatever its case. "notes.xml" holds a good desc and is left out for
    // its extension alone, while "broken.dcd" is skipped without an error.
    PutDesc("UPPER.DCD");
    PutDesc("notes.xml");
    testing_support::WriteFileBytes(descs_.Path() / "Decals" / "broken.dcd", "<broken");
    Decals().PreloadDescs();
    std::vector<std::wstring> names;
    for (const auto& entry : Decals().GetDescs())
        names.push_back(entry.first);
    // The names come sorted by character code, so the capital U stands before c and s.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"UPPER.DCD", L"crater.dcd", L"sub/scorch.dcd"}));
}

TEST_F(DecalContainerTest, QueuedDecalsOfVisibleLeavesGoFirstAndAreCutWhenSeen) {
    const std::int32_t seen = LeafAt(4, 4);
    const std::int32_t hidden = LeafAt(-20, -20);
    MapLeaf& seenLeaf = map_.GetPatchTree().GetLeaf(seen);
    // Cutting needs a leaf with ground that is resident. The hidden leaf gets none here, as its
    // decals aren't to be cut in this test.
    seenLeaf.Patch = std::make_unique<FlatGroundPatch>(seenLeaf.Box);
    seenLeaf.State = map::StateResident;

    Decal& a = Decals().CreateDecal(L"crater.dcd", math::vec3(-20, 0, -20), 2.0f, 0.0f);
    Decal& b = Decals().CreateDecal(L"crater.dcd", math::vec3(-21, 0, -20), 2.0f, 0.0f);
    Decal& c = Decals().CreateDecal(L"crater.dcd", math::vec3(6, 0, 2), 2.0f, 0.0f);
    Decal& d = Decals().CreateDecal(L"crater.dcd", math::vec3(5, 0, 4), 2.0f, 0.0f);
    // Queued as hidden, visible, hidden, visible: a, c, b, d. The visible ones move to the front
    // and each group keeps its own order, which gives c, d, a, b.
    Decals().AddPending(a, hidden, LeafVisibility::Hidden);
    Decals().AddPending(c, seen, LeafVisibility::Visible);
    Decals().AddPending(b, hidden, LeafVisibility::Hidden);
    Decals().AddPending(d, seen, LeafVisibility::Visible);
    std::vector<Decal*> order;
    for (const auto& pair : Decals().GetPending())
        order.push_back(pair.first);
    EXPECT_EQ(order, (std::vector<Decal*>{&c, &d, &a, &b}));

    // Nothing is seen yet: nothing is cut.
    Decals().CutVisiblePending();
    // c and d were queued as visible, but that decides only their place in the queue. Whether they
    // are cut depends on the leaf's ViewCount, which is still 0.
    EXPECT_EQ(Decals().GetPending().size(), 4u);
    seenLeaf.ViewCount = 1;
    Decals().CutVisiblePending();
    ASSERT_EQ(Decals().GetPending().size(), 2u);
    EXPECT_EQ(Decals().GetPending().front().first, &a);
    // A cut decal moves from the queue to its leaf's list, in the order of the queue.
    ASSERT_EQ(Decals().LeafDecals(seen).Size(), 2u);
    EXPECT_EQ(Decals().LeafDecals(seen)[0], &c);
    EXPECT_EQ(Decals().LeafDecals(seen)[1], &d);
    // Cut from the flat ground's one triangle under it: a rectangle of two triangles, lifted.
    const geometry::VertexBuffer& cut = c.Mesh.GetVertexBuffer();
    // c lies at x = 6, z = 2, to one side of the ground's diagonal x = z, so a single triangle
    // holds it. Two triangles of three vertices each make 6.
    ASSERT_EQ(cut.GetSize(), 6u);
    // The ground is at height 1 and the cut is lifted by 0.05 above it.
    EXPECT_FLOAT_EQ(cut.GetPosition(0).y, 1.05f);
    EXPECT_TRUE(a.Mesh.GetVertexBuffer().GetSize() == 0);

    // A hidden decal queued now goes after the kept ones; a visible one before them.
    Decal& e = Decals().CreateDecal(L"crater.dcd", math::vec3(-20, 0, -21), 2.0f, 0.0f);
    Decal& f = Decals().CreateDecal(L"crater.dcd", math::vec3(3, 0, 3), 2.0f, 0.0f);
    Decals().AddPending(e, hidden, LeafVisibility::Hidden);
    Decals().AddPending(f, seen, LeafVisibility::Visible);
    order.clear();
    for (const auto& pair : Decals().GetPending())
        order.push_back(pair.first);
    // f goes to the very front, as c and d have left the queue; e follows a and b.
    EXPECT_EQ(order, (std::vector<Decal*>{&f, &a, &b, &e}));

    // The queue holds plain pointers to the decals, so it has to be emptied together with them.
    Decals().Clear();
    EXPECT_TRUE(Decals().GetPending().empty());
    EXPECT_TRUE(Decals().GetAdded().empty());
    EXPECT_TRUE(Decals().IsSuspended());
}

// Budgeted steps over the queue, handing what they cut on visible leaves to the map's render
// cache at once (on the console back end).
class PendingDecalSteps : public DecalContainerTest {
protected:
    // The base constructor has built the trees and renderer_ already exists when this body runs,
    // which the render resources need. Both leaves get ground, so a hidden decal can be cut too.
    PendingDecalSteps() {
        map_.CreateRenderResources();
        for (const std::int32_t leaf : {seen_, hidden_}) {
            MapLeaf& ground = map_.GetPatchTree().GetLeaf(leaf);
            ground.Patch = std::make_unique<FlatGroundPatch>(ground.Box);
            ground.State = map::StateResident;
        }
        // Only this leaf is in view; the hidden one keeps a ViewCount of 0.
        map_.GetPatchTree().GetLeaf(seen_).ViewCount = 1;
    }
    // Releases the resources here because renderer_ is destroyed after this body and before the
    // map, which belongs to the base class.
    ~PendingDecalSteps() override { map_.ReleaseRenderResources(); }

    // Queued on the leaf seen, or on the hidden one.
    Decal& Queue(LeafVisibility visibility) {
        const bool seen = visibility == LeafVisibility::Visible;
        Decal& decal = Decals().CreateDecal(
            L"crater.dcd", seen ? math::vec3(4, 0, 4) : math::vec3(-20, 0, -20), 2.0f, 0.0f);
        Decals().AddPending(decal, seen ? seen_ : hidden_, visibility);
        return decal;
    }
    std::size_t LeafCount(std::int32_t leaf) { return Decals().LeafDecals(leaf).Size(); }
    // The vertices the render cache took at once.
    std::int32_t CachedVertices() const {
        std::int32_t vertices = 0;
        for (const auto& buffer : map_.GetRenderCache()->GetDecalBuffers())
            vertices += buffer.Range.VertexCount;
        return vertices;
    }
    void Step() { Decals().ProcessPending(map_.GetRenderCache()); }

    // Declared before the leaf indices and set up before the constructor's body, so there is a
    // renderer when the map makes its resources.
    engine_test::ProcessRenderer renderer_;
    const std::int32_t seen_ = LeafAt(4, 4);
    const std::int32_t hidden_ = LeafAt(-20, -20);
};

TEST_F(PendingDecalSteps, VisibleLeavesGoFirstAndAStepEndsAfterTheDecalThatOverrunsTheBudget) {
    // 0.4 ms a decal against a budget of 1 ms: the third decal overruns it.
    map_test::SteppingClock clock(400);
    // Queued before the visible ones and still the last to be cut.
    Queue(LeafVisibility::Hidden);
    std::vector<const Decal*> visible;
    for (int i = 0; i < 4; ++i)
        visible.push_back(&Queue(LeafVisibility::Visible));
    // What the first n visible decals were cut into.
    const auto cutVertices = [&](std::size_t n) {
        std::int32_t vertices = 0;
        for (std::size_t i = 0; i < n; ++i)
            vertices += static_cast<std::int32_t>(visible[i]->Mesh.GetVertexBuffer().GetSize());
        return vertices;
    };
    ASSERT_TRUE(Decals().IsSuspended()) << "as the map leaves it";
    // While the queue is suspended a step does nothing, even with decals on a leaf in view.
    Step();
    EXPECT_EQ(Decals().GetPending().size(), 5u);
    EXPECT_EQ(LeafCount(seen_), 0u);

    Decals().ResumePending();
    // The budget is in seconds: 0.001 is 1 ms. After two decals 0.8 ms are spent and the step goes
    // on; after the third it is 1.2 ms and the step ends, leaving 5 - 3 = 2.
    Decals().SetPendingBudget(0.001f);
    Step();
    EXPECT_EQ(Decals().GetPending().size(), 2u);
    EXPECT_EQ(LeafCount(seen_), 3u);
    EXPECT_GT(cutVertices(3), 0);
    EXPECT_EQ(visible[3]->Mesh.GetVertexBuffer().GetSize(), 0u);
    // The cache holds exactly the vertices of the three decals cut, so none was left out or handed
    // over twice.
    EXPECT_EQ(CachedVertices(), cutVertices(3)) << "each cut decal at once into the render cache";

    // The last visible one; the hidden one after it waits, uncut, for the next step.
    Step();
    ASSERT_EQ(Decals().GetPending().size(), 1u);
    // The reference stays good after the decal has left the queue, because the container owns the
    // decal and the queue only points to it.
    const Decal& waiting = *Decals().GetPending().front().first;
    EXPECT_EQ(waiting.Mesh.GetVertexBuffer().GetSize(), 0u);
    EXPECT_EQ(LeafCount(seen_), 4u);
    EXPECT_EQ(LeafCount(hidden_), 0u);
    EXPECT_EQ(CachedVertices(), cutVertices(4));

    // A hidden leaf's decal is cut onto its leaf all the same, without reaching the cache.
    Step();
    EXPECT_TRUE(Decals().GetPending().empty());
    EXPECT_EQ(LeafCount(hidden_), 1u);
    EXPECT_GT(waiting.Mesh.GetVertexBuffer().GetSize(), 0u);
    // Unchanged since the step before, although another decal was cut.
    EXPECT_EQ(CachedVertices(), cutVertices(4));
    Step(); // an empty queue: nothing to do

    Decals().Clear();
    EXPECT_TRUE(Decals().IsSuspended()) << "Clear suspends the steps again";
    // The budget is a setting and outlives Clear; the queue and its running state do not.
    EXPECT_EQ(Decals().GetPendingBudget(), 0.001f);
}

TEST_F(PendingDecalSteps, WithNothingVisibleEachStepStillCutsOneDecal) {
    // Every decal overruns the budget.
    map_test::SteppingClock clock(2000);
    for (int i = 0; i < 3; ++i)
        Queue(LeafVisibility::Hidden);
    Decals().ResumePending();
    Decals().SetPendingBudget(0.001f);
    for (std::size_t left : {2u, 1u, 0u}) {
        Step();
        EXPECT_EQ(Decals().GetPending().size(), left);
        // Three were queued, so those not left in the queue lie on the leaf: 3 - 2 = 1 after the
        // first step.
        EXPECT_EQ(LeafCount(hidden_), 3u - left);
    }
    EXPECT_EQ(CachedVertices(), 0);
}

} // namespace

// Decals placed while running ----------------------------------------------------------------

namespace {

// Stands at height 0. The tests measure its distance from a decal on the ground, in x and z.
map::Grass DecalTuft(float x, float z) {
    map::Grass tuft;
    tuft.Pos = math::vec3(x, 0, z);
    tuft.Size = 1.0f;
    return tuft;
}

TEST_F(DecalContainerTest, PlacedDecalsAreCountedPerCellAndRefusedOnSteepGround) {
    // 16 cells of 4 m a side cover the map from -32 to 32, so x = 2 falls in column (2 + 32) / 4 =
    // 8.
    map_test::BuildGrid(map_.GetGridMap(), 16, 4, 0.0f, [](map::Cell& cell, int column, int) {
        // The low four bits hold the terrain type, 5, and the high four the number of decals, 0 at
        // first.
        cell.TerrainTypeDecalCount = 0x05;
        if (column == 0) cell.Normal = math::vec3(0.6f, 0.8f, 0.0f); // as steep as refused
    });
    // The cell of (2, 2) is column 8, row 8.
    for (int i = 0; i < 6; ++i)
        map_.AddDecal(L"crater.dcd", math::vec3(2, 0, 2), 0.5f, 0.0f);
    EXPECT_EQ(Decals().GetPending().size(), 4u) << "four decals a cell";
    // 0x45 is a count of 4 above the type 5. The two refused decals must not raise it further.
    EXPECT_EQ(map_test::GridCell(map_.GetGridMap(), 8, 8).TerrainTypeDecalCount, 0x45)
        << "counted up to four, the terrain type kept";
    // x = -31 falls in column (-31 + 32) / 4 = 0, the steep one. The refusal comes before the
    // counting, so the cell stays at 0x05.
    map_.AddDecal(L"crater.dcd", math::vec3(-31, 0, 2), 0.5f, 0.0f);
    EXPECT_EQ(Decals().GetPending().size(), 4u);
    EXPECT_EQ(map_test::GridCell(map_.GetGridMap(), 0, 8).TerrainTypeDecalCount, 0x05);
    EXPECT_THROW(map_.AddDecal(L"missing.dcd", math::vec3(10, 0, 10), 0.5f, 0.0f), common::failure);
    // The cell of (10, 10) goes from 0x05 to 0x15 even though no decal came of it.
    EXPECT_EQ(map_test::GridCell(map_.GetGridMap(), 10, 10).TerrainTypeDecalCount, 0x15)
        << "counted before the decal was made";
}

TEST_F(DecalContainerTest, LargeDecalsClearTheGrassWithinHalfTheirSize) {
    map_test::BuildGrid(map_.GetGridMap(), 16, 4);
    const map::GrassDescPtr kind(new map::GrassDesc);
    // Around (7, 4) on the edge of two 8 m leaves: tufts 2 and 2.5 away on either side, one
    // 3.5 away.
    const std::int32_t near = LeafAt(5, 4);
    const std::int32_t across = LeafAt(9.5f, 4);
    ASSERT_NE(near, across);
    // From (7, 4) the first tuft is 2 away and the second 3.5; the one across the edge is 2.5
    // away.
    map_.GetGrass().GetPatch(near).Add(kind).Elements = {DecalTuft(5, 4), DecalTuft(7, 7.5f)};
    map_.GetGrass().GetPatch(across).Add(kind).Elements = {DecalTuft(9.5f, 4)};
    // Adds up the tufts of every container of the leaf's patch.
    const auto tufts = [&](std::int32_t leaf) {
        std::size_t count = 0;
        for (const auto& container : map_.GetGrass().GetPatch(leaf).GetContainers())
            count += container.Elements.size();
        return count;
    };

    map_.AddDecal(L"crater.dcd", math::vec3(7, 0, 4), 1.0f, 0.0f);
    EXPECT_EQ(tufts(near) + tufts(across), 3u) << "a decal of size 1 leaves the grass";

    map_.GetPatchTree().GetLeaf(across).ViewCount = 1;
    // Half of 6 is 3, so the tufts at 2 and 2.5 go and the one at 3.5 stays. The leaf that isn't
    // the decal's own is cleared as well.
    map_.AddDecal(L"crater.dcd", math::vec3(7, 0, 4), 6.0f, 0.0f);
    EXPECT_EQ(tufts(near), 1u);
    EXPECT_EQ(tufts(across), 0u);
    // The flag is due because the leaf across is in view. The near leaf, which lost a tuft too, is
    // not.
    EXPECT_TRUE(map_.GetFlags() & map::MapGrassCacheStale) << "grass went from a leaf in view";

    map_.ClearFlags(map::MapGrassCacheStale);
    map_.GetPatchTree().GetLeaf(across).ViewCount = 0;
    // The remaining tuft at (7, 7.5) is 0.5 from this decal and goes, this time with neither leaf
    // in view.
    map_.AddDecal(L"crater.dcd", math::vec3(7, 0, 7), 6.0f, 0.0f);
    EXPECT_EQ(tufts(near), 0u);
    EXPECT_FALSE(map_.GetFlags() & map::MapGrassCacheStale) << "no leaf in view lost grass";
}

} // namespace
