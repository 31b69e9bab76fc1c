// The files of a map folder: "map.dat" against hand-made bytes, the noise texture a load
// builds, the folder fixture saved as a new folder and again in place, the older layout, the
// patch loaders and failed saves.
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/Progress.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/TextureData.h"
#include "Common/Engine/TextureDesc.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapCamera.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/TextureTexels.h"
#include "LogCapture.h"
#include "MapTestSupport.h"
#include "Platform/Win32/CRand.h"
#include "Support/FileSizeLimit.h"
#include "Support/MapFolderFixture.h"
#include "Support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using map::GameMap;
using map::MapLeaf;
using map::PatchRewrite;
using map::SaveTarget;

// Every file below a folder with its bytes, and every folder (named with a trailing '/').
std::map<std::string, std::string> FolderTree(const fs::path& root) {
    // Names are relative to the root and use forward slashes, so the trees of two different
    // folders compare equal with == when their contents match.
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).generic_string();
        if (entry.is_directory()) {
            // The slash keeps empty folders visible in a comparison and stops a folder from
            // passing for an empty file of the same name.
            tree[name + "/"] = "";
        } else {
            tree[name] = testing_support::ReadFileBytes(entry.path());
        }
    }
    return tree;
}

// Drops the bytes, for tests that fix which files a save makes but not what is in them.
std::set<std::string> FolderNames(const std::map<std::string, std::string>& tree) {
    std::set<std::string> names;
    for (const auto& entry : tree)
        names.insert(entry.first);
    return names;
}

// The map singleton over folders of the test's own; the parameters and the map are put back
// as they were.
class MapFilesTest : public ::testing::Test {
protected:
    // The map is one object for the whole process, so whatever an earlier test left in it is
    // cleared before the first load.
    MapFilesTest() {
        map_test::EnsureRegistered();
        poly::CreateFileSystem();
        map_.Clear();
    }
    // This body runs before the members are destroyed, so the temporary folder still exists while
    // Clear deletes editing copies from the folder of the loaded map.
    ~MapFilesTest() override {
        map_.Clear();
        poly::CreateFileSystem();
    }

    fs::path Dir(const std::string& name) {
        const fs::path path = root_ / name;
        fs::create_directories(path);
        return path;
    }
    static poly::PolyContext Folder(const fs::path& path) {
        return poly::CreateDiskContext(path.wstring() + L"/");
    }
    // The fixture decoded into a folder of that name.
    fs::path FixtureFolder(const std::string& name) {
        const fs::path path = Dir(name);
        testing_support::MakeMapFolder(path);
        return path;
    }
    // Looked up anew on each call, so a test that loads twice does not go on using a leaf
    // reference taken before the second load.
    MapLeaf& Leaf(std::int32_t index) { return map_.GetPatchTree().GetLeaf(index); }
    // The stored kind of a leaf: 0 is relief, 1 is the kind that gets no patch file in a save, and
    // 3 means that the kind is not known until the leaf's file has been read.
    std::uint8_t Kind(std::int32_t index) {
        return map_.GetPatchTypes()[static_cast<std::uint32_t>(index)];
    }

    // Declared first and so destroyed last: the parameters are put back after the map has been
    // cleared and the temporary folder is gone.
    map_test::ScopedMapParameters parameters_;
    testing_support::TempDir root_;
    GameMap& map_ = GameMap::Instance();
};

// A folder holding nothing but "map.dat" is enough for a load. The values are checked one by one,
// then the map is written to a second folder and must give the same bytes.
TEST_F(MapFilesTest, MapFileReadsTheFixtureAndWritesItAgain) {
    const std::string fixture = map_test::ReadHexFixture("map.hex");
    const fs::path dir = Dir("map");
    testing_support::WriteFileBytes(dir / "map.dat", fixture);
    map_.Load(Folder(dir));

    const map::MapInfo& info = map::MapInfo::Instance();
    EXPECT_EQ(info.MapSize(), 32.0f);
    EXPECT_EQ(info.PatchSize(), 16.0f);
    EXPECT_EQ(map_.GetTerrainLOD(), 2);
    EXPECT_EQ(map_.GetVersion(), 5);
    ASSERT_EQ(map_.GetTerrainLayers().GetLayers().size(), 1u);
    EXPECT_EQ(map_.GetTerrainLayers().Find(1)->DetailTexture->GetData()->GetName(),
              L"Textures/grass.dds");
    // 32 m of map in patches of 16 m makes 2 x 2 = 4 leaves.
    ASSERT_EQ(map_.GetPatchTree().GetLeafCount(), 4);
    // Origin is the middle of a box and Size its half extent, so leaf 1 spans 3 - 2 = 1 to 3 + 2 =
    // 5 m in height.
    EXPECT_EQ(Leaf(1).Box.Origin.y, 3.0f);
    EXPECT_EQ(Leaf(1).Box.Size.y, 2.0f);
    EXPECT_EQ(Leaf(3).Box.Origin.y, 12.5f);
    // The root covers the leaves' extents: 0 .. 15.
    EXPECT_EQ(map_.GetPatchTree().GetNodeBox(0).Origin.y, 7.5f);
    EXPECT_EQ(map_.GetWaterSettings().Gradient, L"g.tga");
    EXPECT_EQ(map_.GetWaterSettings().BumpScales, math::vec2(0.75f, 2.0f));
    EXPECT_TRUE(map_.IsPrepared());
    ASSERT_EQ(map_.GetDistance().Size(), 2u);
    EXPECT_EQ(map_.GetDistance()[1], 1.5f);
    EXPECT_EQ(Kind(0), 0);
    EXPECT_EQ(Kind(1), 1);
    EXPECT_EQ(Kind(2), 3);
    EXPECT_EQ(map_.GetWind().Direction, math::vec3(0, 0, 1));
    EXPECT_EQ(map_.GetWind().Power, 2.0f);
    EXPECT_TRUE(map_.GetFlags() & map::MapLoaded);
    EXPECT_EQ(Leaf(0).LoadFrom, map::SourceSavedFiles);
    // Visibility cells of 4 m with their border, and the war-fog texture of one texel each.
    EXPECT_EQ(map_.GetVisibilityMap().GetCellsPerSide(), 8);
    EXPECT_EQ(map_.GetVisibilityMap().GetRowLength(), 10);
    ASSERT_TRUE(map_.GetWarFogTexture());
    EXPECT_EQ(map_.GetWarFogTexture()->GetData()->GetDesc().Width, 8);

    const fs::path out = Dir("out");
    // Without another target the save would go back to the folder just loaded, and an unwritten
    // file could not be told from a correctly written one.
    map_.SetTargetFolder(Folder(out));
    map_.SaveData(SaveTarget::InPlace);
    // Comparing all bytes also covers the stored fields that have no expectation of their own
    // above.
    EXPECT_EQ(testing_support::ReadFileBytes(out / "map.dat"), fixture);
    // An empty grass container still makes its file; no decals make none.
    EXPECT_TRUE(fs::exists(out / "grass.dat"));
    EXPECT_FALSE(fs::exists(out / "decals.dat"));
}

TEST_F(MapFilesTest, ALoadBuildsTheNoiseTextureFromTheRuntimeGenerator) {
    const fs::path dir = Dir("map");
    testing_support::WriteFileBytes(dir / "map.dat", map_test::ReadHexFixture("map.hex"));
    // The generator's seed and the Gaussian cache are state of the process. Both are reset right
    // before the load, otherwise the draws of earlier tests would change every number expected
    // below.
    platform::crt_srand(7);
    math::ClearRandomGaussianCache();
    map_.Load(Folder(dir));

    // Where the load leaves the generator: past every value of the texture.
    EXPECT_EQ(platform::crt_rand(), 6193);
    const map::NoiseTexture& noise = map_.GetNoiseTexture();
    ASSERT_TRUE(noise.GetTexture());
    const render::TextureDesc desc = noise.GetTexture()->GetData()->GetDesc();
    EXPECT_EQ(desc.Width, 512);
    EXPECT_EQ(desc.Height, 512);
    EXPECT_EQ(desc.MipLevels, 1);
    EXPECT_EQ(desc.Format, render::FormatV8U8);
    const float cells = static_cast<float>(map::MapInfo::Instance().TerrainCellsPerPatch());
    // The scale depends on the cells per patch: with 16 cells, for instance, it would be 14 / 256
    // = 0.0546875.
    EXPECT_FLOAT_EQ(noise.Scale, (cells - 2.0f) / (cells * 16.0f));
    const map::TextureTexels texels(*noise.GetTexture(), render::LockRead);
    ASSERT_TRUE(texels.IsValid());
    // V8U8 packs two signed 8-bit components into a texel. The bytes are compared unsigned here,
    // so 246 stands for -10 and 179 for -77.
    ASSERT_EQ(texels.BytesPerTexel(), 2);
    // The first and the last texel and a digest of every byte, fixed by the generator's seed.
    EXPECT_EQ(texels.Texel(0, 0)[0], 246);
    EXPECT_EQ(texels.Texel(0, 0)[1], 0);
    EXPECT_EQ(texels.Texel(511, 511)[0], 179);
    EXPECT_EQ(texels.Texel(511, 511)[1], 59);
    // A 32-bit FNV-1a hash, whose multiplication wraps around by design. Reading through Texel,
    // row by row, keeps any padding at the end of a locked row out of the digest; another loop
    // order would give another value.
    std::uint32_t digest = 2166136261u;
    for (std::int32_t y = 0; y < 512; ++y) {
        for (std::int32_t x = 0; x < 512; ++x) {
            for (std::int32_t b = 0; b < 2; ++b)
                digest = (digest ^ texels.Texel(x, y)[b]) * 16777619u;
        }
    }
    EXPECT_EQ(digest, 3478301121u);
    // The check after the load took one value itself, so this is the value right after that one.
    // Adding or removing a draw in between changes the number.
    EXPECT_EQ(platform::crt_rand(), 5352) << "writing the texels draws nothing more";
}

TEST_F(MapFilesTest, DamagedMapFilesFailTheLoad) {
    const std::string fixture = map_test::ReadHexFixture("map.hex");
    std::vector<std::string> damaged = map_test::Truncations(fixture);
    // "Boxes" counting far more leaves than the input holds.
    std::string lying = fixture;
    // The length is passed because the pattern holds zero bytes, at which a plain string literal
    // would end. Its first four bytes are the leaf count, 4, lowest byte first.
    const std::size_t boxes = fixture.find(std::string("\x04\0\0\0\0\0\0\0\0\0\xc0\x3f", 12));
    ASSERT_NE(boxes, std::string::npos);
    // Setting the highest byte of the count turns 4 into 0x10000004, that is 268435460 leaves.
    lying[boxes + 3] = '\x10';
    damaged.push_back(lying);
    const fs::path dir = Dir("map");
    for (const std::string& bytes : damaged) {
        // The length tells the truncated inputs apart in a failure message; the one with the false
        // count has the full length of the fixture.
        SCOPED_TRACE(bytes.size());
        testing_support::WriteFileBytes(dir / "map.dat", bytes);
        // Whatever exception the damage leads to is accepted, as long as it derives from
        // std::exception. The flag below shows that a map read halfway does not count as loaded.
        EXPECT_THROW(map_.Load(Folder(dir)), std::exception);
        EXPECT_FALSE(map_.GetFlags() & map::MapLoaded);
    }
    // A folder without "map.dat" fails as well, here with the program's own exception type.
    EXPECT_THROW(map_.Load(Folder(Dir("empty"))), common::exception);
}

TEST_F(MapFilesTest, PatchTypesOfAnotherLeafCountFailTheLoad) {
    std::string fixture = map_test::ReadHexFixture("map.hex");
    // The count 4 in four bytes, then one byte for each leaf: kinds 0, 1, 3 and 0.
    const std::size_t types = fixture.find(std::string("\x04\0\0\0\0\x01\x03\0", 8));
    ASSERT_NE(types, std::string::npos);
    // Three kinds under a count of 3 are a well-formed array, so the load has to fail on the
    // mismatch with the four leaves and not on running out of input. The array is now 7 bytes
    // long, which is the length replaced further down.
    fixture.replace(types, 8, std::string("\x03\0\0\0\0\x01\x03", 7));
    const fs::path dir = Dir("map");
    testing_support::WriteFileBytes(dir / "map.dat", fixture);
    try {
        map_.Load(Folder(dir));
        ADD_FAILURE() << "loaded";
    } catch (const common::failure& failure) {
        EXPECT_NE(failure.GetText().find(L"map.dat"), std::wstring::npos);
    }
    // No stored kinds: every leaf's kind is learnt from its file.
    fixture.replace(types, 7, std::string("\0\0\0\0", 4));
    testing_support::WriteFileBytes(dir / "map.dat", fixture);
    map_.Load(Folder(dir));
    // An empty array is accepted where a short one is not: it is filled up to one entry per leaf.
    ASSERT_EQ(map_.GetPatchTypes().Size(), 4u);
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Kind(i), 3);
}

// The fixture has patch files for leaves 26, 27 and 28, named by four hexadecimal digits: 26 is
// 001a and 28 is 001c. Leaf 28 turns out to be of kind 1, so the new folder has no file for it.
TEST_F(MapFilesTest, SaveAsGivesTheNewLayoutWithKindsResolvedAndHeightsPrecomputed) {
    const fs::path source = FixtureFolder("source");
    map_.Load(Folder(source));
    const fs::path saved = Dir("saved");
    map_.SaveAs(Folder(saved));

    const std::map<std::string, std::string> tree = FolderTree(saved);
    EXPECT_EQ(FolderNames(tree),
              (std::set<std::string>{"edit/", "edit/heights/", "edit/heights/hm001a.dat",
                                     "edit/heights/hm001b.dat", "edit/temp/", "grass.dat",
                                     "map.dat", "minimap.dds", "patches/", "patches/patch001a.dat",
                                     "patches/patch001b.dat"}));
    EXPECT_EQ(tree.at("minimap.dds"), testing_support::ReadFileBytes(source / "minimap.dds"));
    EXPECT_EQ(Kind(26), 0);
    EXPECT_EQ(Kind(27), 0);
    EXPECT_EQ(Kind(28), 1);
    // Leaf 0 has no patch file but is marked like the others. No leaf keeps a patch in memory
    // after the save, not even those whose files had to be read for it.
    for (const std::int32_t leaf : {26, 27, 28, 0}) {
        EXPECT_EQ(Leaf(leaf).LoadFrom, map::SourceSavedFiles);
        EXPECT_EQ(Leaf(leaf).State, map::SourceSavedFiles);
        EXPECT_FALSE(Leaf(leaf).Patch);
    }
    // The relief leaves' extents now reach the ground at 10 m.
    // (10 m as a 16-bit height code over the map's 200 m.)
    EXPECT_NEAR(Leaf(26).Box.Origin.y + Leaf(26).Box.Size.y, 10.0f, 1e-3f);
    // The bottom of the box is its middle minus its half extent, and it stays at 0 while the top
    // is at 10 m.
    EXPECT_EQ(Leaf(26).Box.Origin.y - Leaf(26).Box.Size.y, 0.0f);
    EXPECT_EQ(Leaf(28).Box.Origin.y + Leaf(28).Box.Size.y, 3.0f);

    // Read straight from the new folder instead of through the map, so the heights can only come
    // from what the save wrote.
    auto patch = map::ReadPatchFile(Folder(saved), L"patches/patch001a.dat");
    // The cast to a reference throws if the file holds another kind of patch, which fails the
    // test. The reference is valid only as long as the patch lives.
    const auto& relief = dynamic_cast<const map::ReliefPatch&>(*patch);
    // 81 heights are a grid of 9 x 9 points, which is 8 x 8 cells with both edges counted.
    ASSERT_EQ(relief.GetPrecomputed().Size(), 81u);
    for (const float h : relief.GetPrecomputed())
        EXPECT_NEAR(h, 10.0f, 1e-3f);
    // The source folder is the new one now.
    EXPECT_EQ(map_.GetSourceFolder().GetFullPath(L"map.dat"),
              Folder(saved).GetFullPath(L"map.dat"));
}

// The first save changes the fixture, since it resolves kinds and adds heights, so the reference
// is the folder that save made. From there on, saving must change nothing.
TEST_F(MapFilesTest, SavingASavedMapAgainChangesNoByte) {
    const fs::path saved = Dir("saved");
    map_.Load(Folder(FixtureFolder("source")));
    map_.SaveAs(Folder(saved));
    const std::map<std::string, std::string> expected = FolderTree(saved);

    // Loading again drops what the save left in memory, so the next folder is made from the files
    // alone.
    map_.Load(Folder(saved));
    const fs::path again = Dir("again");
    map_.SaveAs(Folder(again));
    EXPECT_EQ(FolderTree(again), expected);

    // After the save as "again" the map belongs to that folder. It has to be loaded from "saved"
    // once more before a save in place can go there.
    map_.Load(Folder(saved));
    // Rewrites the patch files too, although no patch was modified.
    map_.Save(SaveTarget::InPlace, PatchRewrite::All);
    EXPECT_EQ(FolderTree(saved), expected);

    // Without force only the three map files are written: a patch file standing for "do not
    // touch" stays as it is.
    testing_support::WriteFileBytes(saved / "patches" / "patch001a.dat", "untouched");
    // The load accepts the unreadable patch file because the kinds are stored in "map.dat" by now
    // and patches are read only when they are needed.
    map_.Load(Folder(saved));
    map_.Save(SaveTarget::InPlace, PatchRewrite::Changed);
    std::map<std::string, std::string> tree = FolderTree(saved);
    EXPECT_EQ(tree.at("patches/patch001a.dat"), "untouched");
    // With the one replaced file put back to its expected bytes, a single comparison covers the
    // rest of the folder.
    tree["patches/patch001a.dat"] = expected.at("patches/patch001a.dat");
    EXPECT_EQ(tree, expected);
}

TEST_F(MapFilesTest, TheOlderLayoutIsReadByDecimalNamesAndWrittenInTheNew) {
    // The same fixture saved from the current layout. The folders compared at the end differ only
    // in the file names their sources had.
    const fs::path reference = Dir("reference");
    map_.Load(Folder(FixtureFolder("source")));
    map_.SaveAs(Folder(reference));

    // The fixture with its patch files under the older names.
    const fs::path old = FixtureFolder("old");
    // The decimal digits go into the older name as they are and are parsed for the hexadecimal
    // one: patch001a.dat becomes patch00026.dat.
    for (const char* leaf : {"26", "27", "28"}) {
        const int index = std::stoi(leaf);
        char hexName[16];
        std::snprintf(hexName, sizeof hexName, "%04x", index);
        fs::create_directories(old / "Patches");
        fs::rename(old / "patches" / ("patch" + std::string(hexName) + ".dat"),
                   old / "Patches" / ("patch000" + std::string(leaf) + ".dat"));
        // Leaf 28 has no height file to rename.
        if (index == 28) continue;
        fs::create_directories(old / "Heights");
        fs::rename(old / "edit" / "heights" / ("hm" + std::string(hexName) + ".dat"),
                   old / "Heights" / ("hm000" + std::string(leaf) + ".dat"));
    }
    fs::remove_all(old / "patches");
    fs::remove_all(old / "edit");
    map_.Load(Folder(old));
    const fs::path converted = Dir("converted");
    map_.SaveAs(Folder(converted));
    EXPECT_EQ(FolderTree(converted), FolderTree(reference));
}

TEST_F(MapFilesTest, ClearEmptiesTheEditingCopies) {
    const fs::path source = FixtureFolder("source");
    testing_support::WriteFileBytes(source / "edit" / "temp" / "patch001a.dat", "copy");
    fs::create_directories(source / "edit" / "temp" / "kept");
    map_.Load(Folder(source));
    map_.Clear();
    // Only files lying directly in "edit/temp" are deleted; folders in it and the files of the map
    // itself stay.
    EXPECT_FALSE(fs::exists(source / "edit" / "temp" / "patch001a.dat"));
    EXPECT_TRUE(fs::is_directory(source / "edit" / "temp" / "kept"));
    EXPECT_TRUE(fs::exists(source / "map.dat"));
}

TEST_F(MapFilesTest, LoaderFailureTexts) {
    const fs::path source = FixtureFolder("source");
    map_.Load(Folder(source));
    // Removed after the load, which therefore cannot notice it: the failure comes when the leaf's
    // patch is asked for.
    fs::remove(source / "patches" / "patch001b.dat");
    struct Case {
        const char* what;
        std::int32_t leaf;
        std::uint8_t loadFrom;
        unsigned char kind;
        bool editor;
        const wchar_t* text; // after the location of the cause
    };
    // "play" goes through LoadPatch, which refuses leaves of unknown kind and new leaves. The
    // editor's loader handles both, so its cases need a source it does not know or a file that is
    // gone. Source 4 stands for the saved files and 1 for a new leaf.
    const Case cases[] = {
        {"play, kind unknown", 27, 4, 3, false, L"Invalid patch type, convert map in editor)"},
        {"play, new leaf", 26, 1, 0, false, L"Invalid patch LoadFrom value)"},
        {"editor, bad LoadFrom", 26, 2, 0, true, L"Invalid patch LoadFrom value for patch 26)"},
        {"editor, missing file", 27, 4, 3, true, L"patch001b.dat"},
        {"play, kind 2", 26, 4, 2, false, L"Invalid patch type 2 for patch 26)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapLeaf& leaf = Leaf(c.leaf);
        // Cases share leaves 26 and 27, so each sets source, state and kind itself and takes
        // nothing from the case before.
        leaf.LoadFrom = leaf.State = c.loadFrom;
        map_.GetPatchTypes()[static_cast<std::uint32_t>(c.leaf)] = c.kind;
        map_test::LogCapture log;
        try {
            if (c.editor) {
                map_.LoadEditablePatch(leaf);
            } else {
                map_.LoadPatch(leaf);
            }
            ADD_FAILURE() << "loaded";
        } catch (const common::failure& failure) {
            const std::wstring text = failure.GetText();
            const std::wstring head = L"Error Loading Patch " + std::to_wstring(c.leaf) + L" (";
            EXPECT_NE(text.find(head), std::wstring::npos) << failure.what();
            // The search starts where the heading was found, so the cause has to follow the leaf's
            // number. Without a heading it starts at npos and fails too.
            EXPECT_NE(text.find(c.text, text.find(head)), std::wstring::npos) << failure.what();
        }
        EXPECT_FALSE(leaf.Patch);
        EXPECT_FALSE(log.Lines().empty());
    }
    // The temporary loader refuses kind 2 the same way.
    MapLeaf& leaf = Leaf(26);
    // This relies on the last case, which left leaf 26 with kind 2 and source 4. A case added
    // after it must not change that leaf.
    EXPECT_THROW(map_.LoadTemporaryPatch(leaf), common::failure);
    EXPECT_FALSE(leaf.Patch);
    // A failed load must not leave the leaf in the list of temporary ones, where it would stand
    // without a patch.
    EXPECT_TRUE(map_.GetTemporaryLeaves().empty());
}

TEST_F(MapFilesTest, LoadersGiveEachKindItsPatch) {
    map_.Load(Folder(FixtureFolder("source")));
    // The stored kind of leaf 26 is known, so the loader for play can take it without the editor.
    map_.LoadPatch(Leaf(26));
    ASSERT_TRUE(Leaf(26).Patch);
    EXPECT_EQ(Leaf(26).Patch->GetKind(), map::ReliefKind);
    // A patch fresh from its file counts as unmodified; otherwise a save of changed patches would
    // rewrite each patch that was merely looked at.
    EXPECT_FALSE(Leaf(26).Patch->IsModified());
    map_.LoadPatch(Leaf(5));
    EXPECT_EQ(Leaf(5).Patch->GetKind(), map::OceanKind);
    // The editor learns the unknown kinds from the files.
    map_.LoadEditablePatch(Leaf(27));
    EXPECT_EQ(Leaf(27).Patch->GetKind(), map::ReliefKind);
    EXPECT_EQ(Kind(27), 0);
    map_.LoadEditablePatch(Leaf(28));
    EXPECT_EQ(Kind(28), 1);
    // The editable patch is linked with its loaded neighbour (27 lies at +x of 26).
    map_.LoadEditablePatch(Leaf(26));
    // Leaf 27 was loaded above, so there is a neighbour to link when 26 is loaded.
    EXPECT_NE(Leaf(26).Patch->GetNeighbour(3), nullptr);
    // A new leaf gets a flat patch at the default ground level.
    Leaf(30).LoadFrom = Leaf(30).State = map::SourceNew;
    // A new leaf has no file to learn its kind from, so relief is set before the load.
    map_.GetPatchTypes()[30] = 0;
    map_.LoadEditablePatch(Leaf(30));
    float height = 0.0f;
    // Origin is the middle of the leaf's box, so the point asked for lies on the patch.
    ASSERT_TRUE(Leaf(30).Patch->GetBaseHeight(Leaf(30).Box.Origin, height));
    EXPECT_NEAR(height, 3.0f, 0.005f); // one step of the 16-bit height code
}

TEST_F(MapFilesTest, PatchFileNames) {
    map_.Load(Folder(FixtureFolder("source")));
    const MapLeaf& leaf = Leaf(26);
    // Source 4 leads to the saved files, in separate folders for patches and heights. Source 3
    // leads to the editing copies, which share one folder and differ by their prefix.
    EXPECT_EQ(map_.PatchCacheFileName(leaf, 4), L"patches/patch001a.dat");
    EXPECT_EQ(map_.HeightMapCacheFileName(leaf, 4), L"edit/heights/hm001a.dat");
    EXPECT_EQ(map_.PatchCacheFileName(leaf, 3), L"edit/temp/patch001a.dat");
    EXPECT_EQ(map_.HeightMapCacheFileName(leaf, 3), L"edit/temp/hm001a.dat");
    for (const std::uint8_t other : {0, 1, 2, 5}) {
        EXPECT_EQ(map_.PatchCacheFileName(leaf, other), L"");
        EXPECT_EQ(map_.HeightMapCacheFileName(leaf, other), L"");
    }
    EXPECT_EQ(map_.GetLeafIndex(leaf), 26);
}

TEST_F(MapFilesTest, AMapMadeInMemoryIsSavedAsNewFlatPatches) {
    // The order matters: the derived values come from the data just set, and the trees are built
    // from both.
    map::MapInfo::Instance().SetData(map_test::TerrainPatches());
    map::MapInfo::Instance().UpdateDerived();
    map_.BuildTrees();
    // One kind for each of the 64 leaves; a count that differs from the leaf count would make the
    // saved "map.dat" fail to load.
    map_.GetPatchTypes().Resize(64);
    for (unsigned char& kind : map_.GetPatchTypes())
        kind = map::OceanKind;
    map_.GetPatchTypes()[26] = map::ReliefKind;
    for (MapLeaf& leaf : map_.GetPatchTree().GetLeaves())
        leaf.LoadFrom = leaf.State = map::SourceNew;
    // Nowhere to save in place yet.
    EXPECT_THROW(map_.Save(SaveTarget::InPlace, PatchRewrite::Changed), common::failure);
    // Nor to read a patch from.
    Leaf(26).LoadFrom = Leaf(26).State = map::SourceSavedFiles;
    EXPECT_THROW(map_.LoadTemporaryPatch(Leaf(26)), common::failure);
    // Put back before the save, which would otherwise look for a file of leaf 26 that does not
    // exist.
    Leaf(26).LoadFrom = Leaf(26).State = map::SourceNew;

    const fs::path saved = Dir("saved");
    map_.SaveAs(Folder(saved));
    EXPECT_EQ(
        FolderNames(FolderTree(saved)),
        (std::set<std::string>{"edit/", "edit/heights/", "edit/heights/hm001a.dat", "edit/temp/",
                               "grass.dat", "map.dat", "patches/", "patches/patch001a.dat"}));
    // Both leaves count as saved, although only the relief leaf got files of its own. There is no
    // minimap in the folder because the map had none to copy.
    EXPECT_EQ(Leaf(26).LoadFrom, map::SourceSavedFiles);
    EXPECT_EQ(Leaf(5).LoadFrom, map::SourceSavedFiles);
    // A flat patch at the default ground level.
    map_.LoadPatch(Leaf(26));
    float height = 0.0f;
    ASSERT_TRUE(Leaf(26).Patch->GetPrecomputedHeight(Leaf(26).Box.Origin, height));
    EXPECT_NEAR(height, 3.0f, 0.005f);
}

TEST_F(MapFilesTest, APatchThatCannotBeSavedStaysModifiedAndTheRestIsSaved) {
    const fs::path saved = Dir("saved");
    map_.Load(Folder(FixtureFolder("source")));
    map_.SaveAs(Folder(saved));
    const std::map<std::string, std::string> before = FolderTree(saved);

    map_.LoadEditablePatch(Leaf(26));
    // Resident and modified is what a save of changed patches looks for. The contents stay as
    // loaded, so the rewritten file of leaf 27 can be compared with the earlier bytes.
    Leaf(26).State = map::StateResident;
    Leaf(26).Patch->SetModified(true);
    map_.LoadEditablePatch(Leaf(27));
    Leaf(27).State = map::StateResident;
    Leaf(27).Patch->SetModified(true);
    // The patch file of leaf 26 cannot be replaced: a folder stands in its place.
    fs::remove(saved / "patches" / "patch001a.dat");
    // The folder has a subfolder so that it cannot be removed or replaced like an empty one.
    fs::create_directories(saved / "patches" / "patch001a.dat" / "in-the-way");
    map_test::LogCapture log;
    try {
        map_.Save(SaveTarget::InPlace, PatchRewrite::Changed);
        ADD_FAILURE() << "saved";
    } catch (const common::failure& failure) {
        EXPECT_NE(failure.GetText().find(L"26"), std::wstring::npos) << failure.what();
    }
    // The failed patch keeps its mark and stays in memory, so the edit is not lost and a later
    // save can try again.
    EXPECT_TRUE(Leaf(26).Patch->IsModified());
    EXPECT_EQ(Leaf(26).State, map::StateResident);
    EXPECT_EQ(Leaf(26).LoadFrom, map::SourceSavedFiles);
    EXPECT_FALSE(Leaf(27).Patch->IsModified());
    const std::string text = log.Text();
    EXPECT_NE(text.find("Error saving patch 26 ("), std::string::npos) << text;
    // Everything else was written: the map files and leaf 27 as they were.
    const std::map<std::string, std::string> after = FolderTree(saved);
    EXPECT_EQ(after.at("map.dat"), before.at("map.dat"));
    EXPECT_EQ(after.at("patches/patch001b.dat"), before.at("patches/patch001b.dat"));
}

TEST_F(MapFilesTest, AFailedSaveLeavesTheOldFiles) {
    const fs::path saved = Dir("saved");
    map_.Load(Folder(FixtureFolder("source")));
    map_.SaveAs(Folder(saved));
    const std::map<std::string, std::string> before = FolderTree(saved);
    for (const PatchRewrite rewrite : {PatchRewrite::All, PatchRewrite::Changed}) {
        // Each round starts from a fresh load, so nothing the failed save before it left in memory
        // plays a part.
        map_.Load(Folder(saved));
        {
            // As a full disk would: no file of the map fits.
            const testing_support::FileSizeLimit limit(64);
            // The limit ends with this block, before the folder is read and the map loaded again.
            EXPECT_THROW(map_.Save(SaveTarget::InPlace, rewrite), common::exception);
        }
        // The whole tree is compared, so a partly written file left beside the old ones would fail
        // the test as well.
        EXPECT_EQ(FolderTree(saved), before);
    }
}

// Records what a save reports.
class RecordingProgress : public common::BasicProgress {
public:
    void SetRange(double minimum, double maximum) override {
        // Positions are cut to whole numbers, which keeps the recorded calls plain strings that
        // compare exactly.
        calls.push_back("range " + std::to_string(int(minimum)) + " " +
                        std::to_string(int(maximum)));
    }
    void SetText(const std::wstring& text) override {
        // Narrowed character by character, which is enough for the ASCII text expected below.
        calls.push_back("text " + std::string(text.begin(), text.end()));
    }
    bool SetPos(double position) override {
        calls.push_back("pos " + std::to_string(int(position)));
        return true;
    }
    void Reset() override { calls.push_back("reset"); }
    void Start(const std::wstring&) override { calls.push_back("start"); }
    std::vector<std::string> calls;
};

TEST_F(MapFilesTest, SavingReportsItsProgressBySixteenths) {
    map_.Load(Folder(FixtureFolder("source")));
    RecordingProgress progress;
    common::Progress::Instance().SetSink(&progress);
    map_.Save(SaveTarget::InPlace, PatchRewrite::Changed);
    // The sink is a local object, so it is taken out again before it goes out of scope.
    common::Progress::Instance().SetSink(nullptr);
    // 64 leaves: every fifth leaf (64 / 16 + 1) counted from 1.
    std::vector<std::string> expected = {"start", "range 0 65", "reset", "pos 0",
                                         "text Saving map"};
    // Gives 5, 10 and so on up to 60, the last multiple of 5 within 64; the end at 64 is therefore
    // reported separately.
    for (int leaf = 5; leaf <= 64; leaf += 5)
        expected.push_back("pos " + std::to_string(leaf));
    expected.push_back("pos 64");
    expected.push_back("start");
    EXPECT_EQ(progress.calls, expected);
}

TEST_F(MapFilesTest, ClearDropsDecalsGrassAndViewCaches) {
    map_.Load(Folder(FixtureFolder("source")));
    map::MapCamera camera;
    map_.AddCache(camera);
    // Asking for a patch puts one into the container, so that the check for emptiness after Clear
    // has something to prove.
    map_.GetGrass().GetPatch(3);
    map_.Clear();
    EXPECT_TRUE(map_.GetGrass().Empty());
    EXPECT_TRUE(map_.GetDecals().GetLoaded().empty());
    EXPECT_TRUE(map_.GetDecals().IsSuspended());
    // Index 0 was the view added above; after Clear the number is no longer valid and asking for
    // it throws.
    EXPECT_THROW(map_.GetCache(0), common::failure);
    EXPECT_FALSE(map_.GetFlags() & map::MapLoaded);
}

TEST_F(MapFilesTest, UnreadableGrassAndDecalFilesAreKept) {
    const fs::path source = FixtureFolder("source");
    testing_support::WriteFileBytes(source / "grass.dat", "not an archive");
    testing_support::WriteFileBytes(source / "decals.dat", "nor this");
    map_test::LogCapture log;
    // Unlike a damaged "map.dat", these two files do not stop the load: each is logged by name and
    // the map opens without its contents.
    map_.Load(Folder(source));
    const std::string text = log.Text();
    EXPECT_NE(text.find("grass.dat ("), std::string::npos) << text;
    EXPECT_NE(text.find("decals.dat ("), std::string::npos) << text;
    // The flag matters because an empty grass container is normally saved as a file, which would
    // overwrite the contents that could not be read.
    EXPECT_TRUE(map_.IsGrassFileUnreadable());
    EXPECT_TRUE(map_.GetGrass().Empty());

    map_.Save(SaveTarget::InPlace, PatchRewrite::Changed);
    EXPECT_EQ(testing_support::ReadFileBytes(source / "grass.dat"), "not an archive");
    EXPECT_EQ(testing_support::ReadFileBytes(source / "decals.dat"), "nor this");
    const fs::path copy = Dir("copy");
    // Saving to a new folder carries the unreadable files over byte for byte, so they are not lost
    // there either.
    map_.SaveAs(Folder(copy));
    EXPECT_EQ(testing_support::ReadFileBytes(copy / "grass.dat"), "not an archive");
    EXPECT_EQ(testing_support::ReadFileBytes(copy / "decals.dat"), "nor this");
}

TEST_F(MapFilesTest, AFailedMinimapCopyIsLoggedAndLeavesNoFile) {
    map_.Load(Folder(FixtureFolder("source")));
    const fs::path target = Dir("target");
    // A folder that is not empty stands where the minimap should go, so the copy fails while the
    // other files can still be written.
    fs::create_directories(target / "minimap.dds" / "in-the-way");
    map_test::LogCapture log;
    // The failed copy does not throw; the log line is the only report of it, and "map.dat" is
    // written all the same.
    map_.SaveAs(Folder(target));
    const std::vector<std::string> lines = log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Error copying minimap on save as"),
              lines.end());
    EXPECT_TRUE(fs::is_directory(target / "minimap.dds"));
    EXPECT_TRUE(fs::exists(target / "map.dat"));
}

} // namespace
