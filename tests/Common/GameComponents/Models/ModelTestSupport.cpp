/*
 * Supplies the model tests with ready-made data, a deep comparison and a fixture. Small builders
 * produce bones, keys, sets and a triangle, and MakeFullModel assembles them into one model that
 * fills nearly every part of the structure. ExpectSameModel walks that structure again, so a new
 * model field has to be added to both functions before a difference in it can be noticed. The
 * fixture works on process-wide state, namely the file system, the renderer and the model cache,
 * which SetUp prepares and TearDown takes apart in a fixed order.
 */
#include "ModelTestSupport.h"

#include <unistd.h>

#include <cstring>
#include <fstream>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/EngineArchiveTypes.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/Models/ModelManager.h"

namespace models_test {

// The caller gets sole ownership and usually moves the bone into a parent's Childs. Ids are not
// checked for duplicates, so keeping them unique within a tree is up to the caller.
std::unique_ptr<models::Bone> MakeBone(const std::wstring& name, int id,
                                       const math::mat4x4& defTransform, bool animated) {
    auto bone = std::make_unique<models::Bone>();
    bone->Name = name;
    bone->Id = id;
    bone->DefTransform = defTransform;
    bone->Animated = animated;
    return bone;
}

// The vertex buffer needs its format and capacity before vertices are appended; here a vertex is
// three floats, nine for the triangle. UpdateSubset comes last, once both buffers are filled,
// since MakeFullModel copies the result of GetSubset into its subsets.
geometry::Mesh OneTriangle() {
    geometry::Mesh triangle;
    triangle.GetVertexBuffer().Create(0x002, 3);
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    triangle.GetVertexBuffer().AppendVertices(positions, 0, 3);
    triangle.GetIndexBuffer().AddTriangle(0, 1, 2);
    triangle.UpdateSubset();
    return triangle;
}

// Relies on a default-constructed matrix being the identity, so that the offset is the only
// change.
math::mat4x4 Translation(float x, float y, float z) {
    math::mat4x4 m;
    m.SetTranslation(math::vec3(x, y, z));
    return m;
}

models::AnimationKey Key(float time, const math::vec3& position, const math::vec4& rotation) {
    models::AnimationKey key;
    key.Time = time;
    key.Position = position;
    key.Rotation = rotation;
    return key;
}

// Keys are stored in the order given and are not sorted by time, so callers pass them in ascending
// order. An empty list gives a set with no keys. The casts are there because the key array counts
// in 32 bits.
models::AnimationSet MakeSet(int target, const std::vector<models::AnimationKey>& keys) {
    models::AnimationSet set;
    set.Target = target;
    set.Keys.Resize(static_cast<std::uint32_t>(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i)
        set.Keys[static_cast<std::uint32_t>(i)] = keys[i];
    return set;
}

// Builds the tree root 0 (hull 1 (turret 2), gun 3), with only the turret animated. Values are
// chosen to differ from the defaults and from each other, so that a lost or swapped field shows up
// in ExpectSameModel. PrepareModel and ComputeDefaultBox are not called, so what is assigned here
// is what the model holds.
boost::intrusive_ptr<models::Model> MakeFullModel(const std::wstring& name) {
    boost::intrusive_ptr<models::Model> model(new models::Model(name));
    model->RootBone = MakeBone(L"root", 0, math::mat4x4());
    auto hull = MakeBone(L"hull", 1, Translation(10, 0, 0));
    math::mat4x4 turn;
    turn.RotationAxis(math::vec3(0, 1, 0), 0.5f);
    // Has to happen before hull is moved into the root, after which the local pointer is null.
    hull->Childs.push_back(MakeBone(L"turret", 2, turn, true));
    model->RootBone->Childs.push_back(std::move(hull));
    model->RootBone->Childs.push_back(MakeBone(L"gun", 3, Translation(0, 2, 0)));
    // Set by hand to match the four bones above; change it together with the tree.
    model->BoneCount = 4;

    const wchar_t* frameNames[] = {L"hull_frame", L"turret_frame", L"gun_frame"};
    for (int i = 0; i < 3; ++i) {
        models::Frame frame;
        frame.FrameName = frameNames[i];
        frame.BoneName = i == 0 ? L"hull" : (i == 1 ? L"turret" : L"gun");
        // The root has no frame of its own, so frame i belongs to bone i + 1: frame 0 to the hull,
        // frame 2 to the gun.
        frame.BoneId = i + 1;
        frame.BonePaletteId = 0;
        frame.Box = math::box(math::vec3(0, 0.5f * i, 0), math::vec3(1, 1, 1));
        model->Frames.push_back(frame);
    }
    // Gives one frame a state that is not the default, so that losing DefFrameState on the way is
    // noticed.
    model->Frames[2].DefFrameState.Visible = false;
    model->Frames[2].DefFrameState.Damage = 0.25f;

    const geometry::Mesh triangle = OneTriangle();
    model->Meshes.push_back(std::make_unique<render::Mesh>(geometry::Mesh(), 4));
    // The mesh starts with empty geometry and receives a copy, which leaves the local triangle
    // available for the subset ranges below.
    model->Meshes.back()->GetMesh().CopyMesh(triangle);

    models::Subset mesh;
    mesh.GeometryMeshSubset = triangle.GetSubset();
    mesh.MeshId = 0;
    mesh.Material.Diffuse = math::color4(1.0f, 0.5f, 0.25f, 1.0f);
    mesh.Material.Power = 8.0f;
    // Called after the colours are assigned, because the packed DiffuseARGB is compared as well as
    // the float colour.
    mesh.Material.PackColors();
    mesh.Material.Texture = new render::Texture(L"Textures/hull.dds");
    mesh.StartFrame = 0;
    mesh.FrameCount = 1;
    mesh.BonePalette = {1};
    // This subset has one frame and one still bone, so PrepareModel would add bucket 16 and turn
    // 0x100 into 0x110.
    mesh.EffectClass = 0x100;
    model->Subsets.push_back(mesh);

    // Covers frames 1 and 2 with one palette bone for each. MeshId and the damage texture keep
    // their defaults, so those are compared too. Two palette bones also keep this subset out of
    // instancing.
    models::Subset billboard;
    billboard.GeometryMeshSubset = triangle.GetSubset();
    billboard.Material.Texture = new render::Texture(L"Textures/turret.dds");
    billboard.StartFrame = 1;
    billboard.FrameCount = 2;
    billboard.BonePalette = {2, 3};
    billboard.EffectClass = models::Subset::Billboard;
    model->Subsets.push_back(billboard);

    // The indices run up to 2, the last of the three frames; there are only two subsets. Frame 0
    // is in both groups, so groups may overlap.
    model->Groups = {{L"all", {0, 1, 2}}, {L"body", {0}}};

    models::Locator pivot;
    pivot.Name = L"pivot_a";
    pivot.ParentBone = 1;
    pivot.Type = 0;
    pivot.Transform = Translation(0, 1, 0);
    // Only the name is set, so this locator carries the default type, parent bone and transform
    // next to the fully specified pivot.
    models::Locator unload;
    unload.Name = L"locator_unload";
    model->Locators = {pivot, unload};

    models::DamageZone hullZone;
    hullZone.Name = L"damagezone_hull";
    hullZone.Box = math::box(math::vec3(10, 0, 0), math::vec3(2, 1, 2));
    // Index of pivot_a in Locators, so the order of that list matters. The loose zone below keeps
    // the default locator instead.
    hullZone.Locator = 0;
    models::DamageZone looseZone;
    looseZone.Name = L"damagezone_loose";
    model->DamageZones = {hullZone, looseZone};

    models::AnimationTrack move;
    move.Name = L"Move";
    move.Loop = true;
    move.TrackTime = 2.0f;
    // Targets the animated turret bone. The last key is at time 2, equal to TrackTime, so the keys
    // span the whole track.
    move.Sets.push_back(MakeSet(2, {Key(0, math::vec3(0, 0, 0)), Key(1, math::vec3(0, 1, 0)),
                                    Key(2, math::vec3(0, 2, 0))}));
    models::AnimationTrack idle;
    idle.Name = L"Idle";
    // A track of zero length with a single key, the smallest case beside the looping one above.
    idle.TrackTime = 0.0f;
    idle.Sets.push_back(MakeSet(2, {Key(0, math::vec3(1, 0, 0))}));
    model->Animation.Tracks = {move, idle};

    // Deliberately unlike what ComputeDefaultBox would give: this box starts at x = 5 - 6 = -1,
    // while the visible frames sit around x = 10. A box that was recomputed therefore shows up as
    // a difference.
    model->Box = math::box(math::vec3(5, 1, 0), math::vec3(6, 2, 2));
    // The triangle's corners, wound the other way.
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    model->PathSurface0.GetVertexBuffer().Create(0x002, 3);
    model->PathSurface0.GetVertexBuffer().AppendVertices(positions, 0, 3);
    model->PathSurface0.GetIndexBuffer().AddTriangle(0, 2, 1);
    model->PathSurface0.UpdateSubset();
    // Three different values, so that mixing up two of the squares fails the comparison.
    model->MaxSquare = 4.0f;
    model->FullSquare = 2.0f;
    model->IgnoreSquare = 1.0f;
    return model;
}

namespace {

// Walks both trees in step, so the order of children matters as well as their content. A differing
// child count ends only the current call; the callers further up go on with their remaining
// children. Child pointers are dereferenced unchecked and must not be null.
void ExpectSameBones(const models::Bone& expected, const models::Bone& actual) {
    EXPECT_EQ(expected.Name, actual.Name);
    EXPECT_EQ(expected.Id, actual.Id);
    EXPECT_EQ(expected.DefTransform, actual.DefTransform);
    EXPECT_EQ(expected.Animated, actual.Animated);
    ASSERT_EQ(expected.Childs.size(), actual.Childs.size()) << actual.Name;
    for (std::size_t i = 0; i < expected.Childs.size(); ++i)
        ExpectSameBones(*expected.Childs[i], *actual.Childs[i]);
}

void ExpectSameMesh(const geometry::Mesh& expected, const geometry::Mesh& actual) {
    EXPECT_EQ(expected.GetType(), actual.GetType());
    const geometry::VertexBuffer& a = expected.GetVertexBuffer();
    const geometry::VertexBuffer& b = actual.GetVertexBuffer();
    ASSERT_EQ(a.GetSize(), b.GetSize());
    EXPECT_EQ(a.GetStride(), b.GetStride());
    EXPECT_EQ(a.GetFVF(), b.GetFVF());
    // Empty buffers are skipped, as they may have no data pointer to hand to memcmp.
    if (a.GetSize() > 0) {
        EXPECT_EQ(0,
                  std::memcmp(a.GetData(), b.GetData(), std::size_t(a.GetSize()) * a.GetStride()));
    }
    // Fatal, because the loop below indexes both buffers with the expected size.
    ASSERT_EQ(expected.GetIndexBuffer().GetSize(), actual.GetIndexBuffer().GetSize());
    for (std::uint32_t i = 0; i < expected.GetIndexBuffer().GetSize(); ++i)
        EXPECT_EQ(expected.GetIndexBuffer()[i], actual.GetIndexBuffer()[i]);
}

std::wstring TextureName(const render::TexturePtr& texture) {
    return texture && texture->GetData() ? texture->GetData()->GetName() : L"<none>";
}

} // namespace

// Differences in single values are reported and the comparison goes on, but a difference in the
// size of a list ends it, since the loops index both sides together. Floats are compared exactly,
// with no tolerance.
void ExpectSameModel(const models::Model& expected, const models::Model& actual) {
    // Passes when both roots are present or both are absent, which is why checking one of them is
    // enough below.
    ASSERT_EQ(expected.RootBone == nullptr, actual.RootBone == nullptr);
    if (expected.RootBone) ExpectSameBones(*expected.RootBone, *actual.RootBone);
    ASSERT_EQ(expected.Frames.size(), actual.Frames.size());
    for (std::size_t i = 0; i < expected.Frames.size(); ++i) {
        const models::Frame& a = expected.Frames[i];
        const models::Frame& b = actual.Frames[i];
        EXPECT_EQ(a.FrameName, b.FrameName);
        EXPECT_EQ(a.BoneName, b.BoneName);
        EXPECT_EQ(a.BoneId, b.BoneId);
        EXPECT_EQ(a.BonePaletteId, b.BonePaletteId);
        EXPECT_EQ(a.DefFrameState, b.DefFrameState);
        EXPECT_EQ(a.Box, b.Box);
    }
    ASSERT_EQ(expected.Meshes.size(), actual.Meshes.size());
    for (std::size_t i = 0; i < expected.Meshes.size(); ++i) {
        // A fatal failure inside the helper returns only from the helper, so the next meshes are
        // still compared.
        ExpectSameMesh(expected.Meshes[i]->GetMesh(), actual.Meshes[i]->GetMesh());
        EXPECT_EQ(expected.Meshes[i]->GetLocation(), actual.Meshes[i]->GetLocation());
    }
    ASSERT_EQ(expected.Subsets.size(), actual.Subsets.size());
    for (std::size_t i = 0; i < expected.Subsets.size(); ++i) {
        const models::Subset& a = expected.Subsets[i];
        const models::Subset& b = actual.Subsets[i];
        EXPECT_EQ(a.GeometryMeshSubset, b.GeometryMeshSubset);
        EXPECT_EQ(a.MeshId, b.MeshId);
        EXPECT_EQ(a.Material.Ambient, b.Material.Ambient);
        EXPECT_EQ(a.Material.Diffuse, b.Material.Diffuse);
        EXPECT_EQ(a.Material.Specular, b.Material.Specular);
        EXPECT_EQ(a.Material.Emissive, b.Material.Emissive);
        EXPECT_EQ(a.Material.Power, b.Material.Power);
        EXPECT_EQ(a.Material.DiffuseARGB, b.Material.DiffuseARGB);
        EXPECT_EQ(TextureName(a.Material.Texture), TextureName(b.Material.Texture));
        EXPECT_EQ(TextureName(a.DamageTexture), TextureName(b.DamageTexture));
        EXPECT_EQ(a.StartFrame, b.StartFrame);
        EXPECT_EQ(a.FrameCount, b.FrameCount);
        EXPECT_EQ(a.BonePalette, b.BonePalette);
        EXPECT_EQ(a.EffectClass, b.EffectClass);
    }
    ASSERT_EQ(expected.Groups.size(), actual.Groups.size());
    for (std::size_t i = 0; i < expected.Groups.size(); ++i) {
        EXPECT_EQ(expected.Groups[i].Name, actual.Groups[i].Name);
        EXPECT_EQ(expected.Groups[i].SubFrames, actual.Groups[i].SubFrames);
    }
    ASSERT_EQ(expected.Locators.size(), actual.Locators.size());
    for (std::size_t i = 0; i < expected.Locators.size(); ++i) {
        EXPECT_EQ(expected.Locators[i].Name, actual.Locators[i].Name);
        EXPECT_EQ(expected.Locators[i].Type, actual.Locators[i].Type);
        EXPECT_EQ(expected.Locators[i].ParentBone, actual.Locators[i].ParentBone);
        EXPECT_EQ(expected.Locators[i].Transform, actual.Locators[i].Transform);
    }
    ASSERT_EQ(expected.DamageZones.size(), actual.DamageZones.size());
    for (std::size_t i = 0; i < expected.DamageZones.size(); ++i) {
        EXPECT_EQ(expected.DamageZones[i].Name, actual.DamageZones[i].Name);
        EXPECT_EQ(expected.DamageZones[i].Box, actual.DamageZones[i].Box);
        EXPECT_EQ(expected.DamageZones[i].Locator, actual.DamageZones[i].Locator);
    }
    ASSERT_EQ(expected.Animation.Tracks.size(), actual.Animation.Tracks.size());
    for (std::size_t t = 0; t < expected.Animation.Tracks.size(); ++t) {
        const models::AnimationTrack& a = expected.Animation.Tracks[t];
        const models::AnimationTrack& b = actual.Animation.Tracks[t];
        EXPECT_EQ(a.Name, b.Name);
        EXPECT_EQ(a.Loop, b.Loop);
        EXPECT_EQ(a.TrackTime, b.TrackTime);
        // Returns from the whole function, so later tracks and the fields after them go unchecked.
        ASSERT_EQ(a.Sets.size(), b.Sets.size());
        for (std::size_t s = 0; s < a.Sets.size(); ++s) {
            EXPECT_EQ(a.Sets[s].Target, b.Sets[s].Target);
            ASSERT_EQ(a.Sets[s].Keys.Size(), b.Sets[s].Keys.Size());
            if (!a.Sets[s].Keys.Empty()) {
                // Keys are compared byte by byte, so even 0.0 and -0.0 count as different.
                EXPECT_EQ(0, std::memcmp(a.Sets[s].Keys.Data(), b.Sets[s].Keys.Data(),
                                         a.Sets[s].Keys.Size() * sizeof(models::AnimationKey)));
            }
        }
    }
    EXPECT_EQ(expected.BoneCount, actual.BoneCount);
    EXPECT_EQ(expected.Box, actual.Box);
    // Surfaces left empty still have their primitive type, stride and vertex format compared.
    ExpectSameMesh(expected.PathSurface0, actual.PathSurface0);
    ExpectSameMesh(expected.PathSurface1, actual.PathSurface1);
    ExpectSameMesh(expected.PathSurface2, actual.PathSurface2);
    EXPECT_EQ(expected.MaxSquare, actual.MaxSquare);
    EXPECT_EQ(expected.FullSquare, actual.FullSquare);
    EXPECT_EQ(expected.IgnoreSquare, actual.IgnoreSquare);
}

// The folders are created first, then mounted on a new file system, and the renderer is created
// last.
void ModelFolderTest::SetUp() {
    // The static initialiser runs once per process although SetUp runs before each test, so the
    // types are registered a single time.
    static const bool registered = (render::RegisterArchiveTypes(), true);
    (void)registered;
    for (const char* folder : {"Models", "ModelTextures", "Textures"})
        std::filesystem::create_directories(dir_ / folder);
    // Ends in a slash because folder names are simply appended: a directory "/tmp/x" gives
    // "/tmp/x/Models/".
    const std::wstring root = common::FromUtf8(dir_.Path().string()) + L"/";
    poly::CreateFileSystem();
    // Each folder is mounted under its own name, so a path such as L"Textures/hull.dds" leads into
    // this test's directory.
    for (const wchar_t* folder : {L"Models/", L"ModelTextures/", L"Textures/"})
        poly::GetFileSystem().Mount(folder, poly::CreateDiskContext(root + folder));
    CreateRenderer(render::ConsoleRendererKind);
}

// The order matters: the cache goes first, the renderer next, and a new file system then replaces
// the one with this test's mounts.
void ModelFolderTest::TearDown() {
    // Cached models hold textures of the renderer.
    ModelManager::Instance().ReleaseAll();
    DeleteRenderer();
    poly::CreateFileSystem();
}

// The string serves as a byte container and may hold zero bytes, so use its size and not a C
// string length.
std::string ModelFolderTest::ReadModelBytes(const std::string& name) const {
    return testing_support::ReadFileBytes(ModelPath(name));
}

// Const because it changes the file on disk and not the fixture. It does not touch the model
// cache.
void ModelFolderTest::WriteModelBytes(const std::string& name, const std::string& bytes) const {
    testing_support::WriteFileBytes(ModelPath(name), bytes);
}

} // namespace models_test
