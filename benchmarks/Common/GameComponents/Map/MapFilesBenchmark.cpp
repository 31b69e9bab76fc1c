// The map folder's costs, each against a baseline measured in the same run:
// - SaveAs of a saved map of 64 and of 256 relief patches (every patch read, its heights and
//   files written), and Load of the same maps with every patch then read for play; time per
//   patch, and the 256-patch map's time per patch over the 64-patch map's;
// - loading 20,000 decals ("decals.dat") and 200,000 tufts ("grass.dat"), time per item,
//   against a raw read of the same bytes.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/EngineArchiveTypes.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapArchiveTypes.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/TerrainVertices.h"
#include "Support/TempDir.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

namespace fs = std::filesystem;

// Measures saving and loading of map folders against files that the benchmarks make themselves.
// SavedMap, DecalMap and GrassMap each write their files on first use below one shared temporary
// folder and later return the existing folder, so every benchmark can run alone or after the
// others. The relief runs work on the global GameMap and clear it when done; the decal and grass
// runs load into objects of their own after mounting the folder with the desc file. main divides
// the recorded times by the item counts.
constexpr int kDecalCount = 20000;
constexpr int kTuftLeaves = 64;
constexpr int kTuftsPerLeaf = 3125; // 200,000 tufts

// The run's folders, below one temporary folder removed at exit.
class BenchFolder {
public:
    // Creates the folder when it is not there yet, so callers can write into the result at once,
    // and even a mere check for a file leaves the folder behind.
    fs::path Dir(const std::string& name) const {
        fs::create_directories(dir_ / name);
        return dir_ / name;
    }
    // The slash is appended because a path taken from Dir ends without one, while the context is
    // given a folder prefix.
    static poly::PolyContext Context(const fs::path& dir) {
        return poly::CreateDiskContext(dir.wstring() + L"/");
    }

private:
    testing_support::TempDir dir_;
};

BenchFolder& Folders() {
    // Constructed at the first call and shared from then on, which is what lets one benchmark find
    // the files another has made.
    static BenchFolder folders;
    return folders;
}

void Register() {
    // The comma expression runs both registrations while the static is initialized, hence once per
    // process however often Register is called.
    static const bool done = (render::RegisterArchiveTypes(), map::RegisterArchiveTypes(), true);
    (void)done;
}

// A saved map of n x n relief patches of 8 m, made flat by the map and saved once.
fs::path SavedMap(int side) {
    const std::string name = "map" + std::to_string(side * side);
    // map.dat serves as the sign that this map was already saved; side 8 is looked up in "map64"
    // and side 16 in "map256".
    if (fs::exists(Folders().Dir(name) / "map.dat")) return Folders().Dir(name);
    Register();
    map::MapInfoData data;
    // The map's side follows from the patch count: 8 patches of 8 m make 64 m, 16 make 128 m. The
    // parameters must be in place before BuildTrees below.
    data.MapSize = 8.0f * static_cast<float>(side);
    data.PatchSize = 8.0f;
    data.ReliefDetail = 1.0f;
    data.TerrainDetail = 1.0f;
    map::MapInfo::Instance().SetData(data);
    map::MapInfo::Instance().UpdateDerived();
    map::GameMap& m = map::GameMap::Instance();
    m.Clear();
    m.BuildTrees();
    // One entry per patch, all set to relief.
    m.GetPatchTypes().Resize(static_cast<std::uint32_t>(side * side));
    for (unsigned char& kind : m.GetPatchTypes())
        kind = map::ReliefKind;
    for (map::MapLeaf& leaf : m.GetPatchTree().GetLeaves())
        leaf.LoadFrom = leaf.State = map::SourceNew;
    m.SaveAs(BenchFolder::Context(Folders().Dir(name)));
    // The global map is left empty, so the benchmark that asked for the folder starts from a Load
    // and not from the map built here.
    m.Clear();
    return Folders().Dir(name);
}

void BM_SaveAs(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const fs::path source = SavedMap(side);
    // The copy goes to a folder of its own, so the source stays as it was saved and each iteration
    // loads the same files.
    const fs::path target = Folders().Dir("target" + std::to_string(side));
    map::GameMap& m = map::GameMap::Instance();
    for (auto _ : state) {
        // Loading is part of the timed loop, so the figure is Load plus SaveAs. It puts the map
        // back to the saved state, so no SaveAs starts from the result of the one before.
        m.Load(BenchFolder::Context(source));
        m.SaveAs(BenchFolder::Context(target));
    }
    m.Clear();
    state.counters["patches"] = side * side;
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_LoadAndReadPatches(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const fs::path source = SavedMap(side);
    map::GameMap& m = map::GameMap::Instance();
    for (auto _ : state) {
        m.Load(BenchFolder::Context(source));
        // Patches are asked for leaf by leaf, so the time covers the whole terrain and not just
        // what Load brings in.
        for (map::MapLeaf& leaf : m.GetPatchTree().GetLeaves())
            m.LoadPatch(leaf);
    }
    m.Clear();
    state.SetItemsProcessed(state.iterations() * side * side);
}

// "decals.dat" of kDecalCount decals of one desc, each a cut triangle pair, in a map folder of
// 1024 m; the desc file in "Decals/" of the process file system.
fs::path DecalMap() {
    const fs::path dir = Folders().Dir("decals");
    if (fs::exists(dir / "decals.dat")) return dir;
    Register();
    // Where the file system ignores case this is the same folder as "decals" above; the two files
    // in it have different names and do not collide.
    const fs::path descs = Folders().Dir("Decals");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(descs / "mark.dcd")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
           "<!DOCTYPE boost_serialization>\n"
           "<boost_serialization signature=\"serialization::archive\" version=\"4\">\n"
           "<DecalDesc class_id=\"0\" tracking_level=\"0\" version=\"0\">\n"
           "<Priority>1</Priority><Texture>Decals/mark.dds</Texture><Bump></Bump>\n"
           "<TexOrigin class_id=\"1\" tracking_level=\"0\" version=\"0\"><X>0</X><Y>0</Y>"
           "</TexOrigin><TexSize><X>1</X><Y>1</Y></TexSize><DefSize>2</DefSize>"
           "<SizeRange><X>1</X><Y>4</Y></SizeRange>\n</DecalDesc>\n</boost_serialization>\n";
    map::DecalDesc desc;
    desc.Name = L"mark.dcd";
    poly::BinaryOutputArchive out(BenchFolder::Context(dir), L"decals.dat");
    poly::BinaryOArchive& ar = out.GetArchive();
    // The count has a fixed width of 32 bits and comes first; then each decal follows as its
    // desc's name and its own data. DecalManager-side loading reads this same order, so a change
    // here has to match it.
    const std::int32_t count = kDecalCount;
    ar << boost::serialization::make_nvp("Count", count);
    for (int i = 0; i < kDecalCount; ++i) {
        // Columns repeat every 1000 decals, while i / 20 is an integer division that moves z on by
        // 1 m per 20 decals. Decal 12345 gets x = 345 - 500 = -155 and z = 617 - 500 = 117. The
        // last one reaches z = 499, so all lie within the 512 m to each side.
        map::Decal decal(&desc, math::vec3(float(i % 1000) - 500.0f, 0, float(i / 20) - 500.0f),
                         2.0f, 0.0f);
        geometry::VertexBuffer& vertices = decal.Mesh.GetVertexBuffer();
        // Six vertices make two triangles. They are zeroed so that the file's contents are
        // defined; the benchmark depends on their amount, not on their shape.
        const std::uint32_t first = vertices.Grow(6);
        std::memset(vertices.GetVertex(first), 0, 6 * sizeof(map::DecalVertex));
        decal.Mesh.UpdateSubset();
        ar << desc.Name;
        ar << boost::serialization::make_nvp("Decal", static_cast<const map::Decal&>(decal));
    }
    out.Close();
    return dir;
}

// The same 1024 m the decals were laid out for; it must be called before the trees are built.
void UseDecalMapParameters() {
    map::MapInfoData data;
    data.MapSize = 1024.0f;
    map::MapInfo::Instance().SetData(data);
    map::MapInfo::Instance().UpdateDerived();
}

void BM_LoadDecals(benchmark::State& state) {
    const fs::path dir = DecalMap();
    UseDecalMapParameters();
    poly::CreateFileSystem();
    // The decals are stored with only the name "mark.dcd", so the folder holding that desc has to
    // be mounted as "Decals/" before the load.
    poly::GetFileSystem().Mount(L"Decals/", BenchFolder::Context(Folders().Dir("Decals")));
    map::GameMap m;
    m.BuildTrees();
    for (auto _ : state) {
        // Removes the previous iteration's decals, which would otherwise pile up; this cost is
        // inside the measured time.
        m.GetDecals().Clear();
        m.GetDecals().Load(BenchFolder::Context(dir), L"decals.dat");
        benchmark::DoNotOptimize(m.GetDecals().GetLoaded().size());
    }
    state.SetItemsProcessed(state.iterations() * kDecalCount);
}

// "grass.dat" of kTuftLeaves leaves of kTuftsPerLeaf tufts of one kind.
fs::path GrassMap() {
    const fs::path dir = Folders().Dir("grass");
    if (fs::exists(dir / "grass.dat")) return dir;
    std::ofstream(Folders().Dir("Grass") / "tuft")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
           "<!DOCTYPE boost_serialization>\n"
           "<boost_serialization signature=\"serialization::archive\" version=\"4\">\n"
           "<GrassDesc class_id=\"0\" tracking_level=\"0\" version=\"0\">\n"
           "<Name>tuft</Name><Texture>Grass/tuft.dds</Texture><Size>1</Size>"
           "<Variation>0.5</Variation><TexId>0</TexId>\n</GrassDesc>\n</boost_serialization>\n";
    map::GrassMapContainer grass;
    const map::GrassDescPtr kind(new map::GrassDesc);
    // The same name as the desc file written above, which has no extension.
    kind->Name = L"tuft";
    for (int leaf = 0; leaf < kTuftLeaves; ++leaf) {
        map::GrassContainer& tufts = grass.GetPatch(leaf).Add(kind);
        // Sized once, before the loop fills in positions; the other fields of a tuft keep their
        // initial values.
        tufts.Elements.resize(kTuftsPerLeaf);
        for (int i = 0; i < kTuftsPerLeaf; ++i)
            tufts.Elements[static_cast<std::size_t>(i)].Pos = math::vec3(float(i), 0, float(leaf));
    }
    poly::BinaryOutputArchive out(BenchFolder::Context(dir), L"grass.dat");
    out.GetArchive() << boost::serialization::make_nvp(
        "Grass", static_cast<const map::GrassMapContainer&>(grass));
    // Finishes the file before the folder is handed to a benchmark that reads it.
    out.Close();
    return dir;
}

void BM_LoadGrass(benchmark::State& state) {
    const fs::path dir = GrassMap();
    poly::CreateFileSystem();
    poly::GetFileSystem().Mount(L"Grass/", BenchFolder::Context(Folders().Dir("Grass")));
    for (auto _ : state) {
        // A new container for each iteration, so the load starts empty; opening the file and
        // freeing the tufts are timed with it.
        map::GrassMapContainer grass;
        poly::BinaryInputArchive in(BenchFolder::Context(dir), L"grass.dat");
        in.GetArchive() >> boost::serialization::make_nvp("Grass", grass);
        benchmark::DoNotOptimize(grass.GetLeaves().size());
    }
    state.SetItemsProcessed(state.iterations() * kTuftLeaves * kTuftsPerLeaf);
}

// The baseline: the same file's bytes read whole through the file system.
void BM_RawReadFile(benchmark::State& state, bool decals) {
    // Asking for the folder makes the file if needed, so the baseline also works when a filter
    // leaves it as the only run.
    const fs::path dir = decals ? DecalMap() : GrassMap();
    const wchar_t* name = decals ? L"decals.dat" : L"grass.dat";
    for (auto _ : state) {
        const poly::PolyBuf bytes = poly::ReadWholeFile(BenchFolder::Context(dir), name);
        benchmark::DoNotOptimize(bytes.GetSize());
    }
    // Counts the items of the matching load benchmark, so the two rates can be compared directly.
    state.SetItemsProcessed(state.iterations() *
                            (decals ? kDecalCount : kTuftLeaves * kTuftsPerLeaf));
}

} // namespace

// The arguments are patches per side: 8 stands for 64 patches, 16 for 256.
BENCHMARK(BM_SaveAs)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndReadPatches)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDecals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGrass)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawReadFile, decals, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawReadFile, grass, false)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmarks::RatioReporter reporter;
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::cout << "\nper item:\n";
        // Prints nothing for a run that has no time, for example one that was filtered out.
        // Otherwise nanoseconds become microseconds per item: 6.4 ms for 64 patches is 6,400,000 /
        // 64 / 1000 = 100 us.
        const auto perItem = [&](const char* label, const char* run, double items) {
            if (const auto t = times.Time(run)) {
                std::cout << "  " << label << ": " << *t / items / 1000.0 << " us\n";
            }
        };
        perItem("SaveAs, 64 patches, per patch", "BM_SaveAs/8", 64);
        perItem("SaveAs, 256 patches, per patch", "BM_SaveAs/16", 256);
        perItem("Load + read, 64 patches, per patch", "BM_LoadAndReadPatches/8", 64);
        perItem("Load + read, 256 patches, per patch", "BM_LoadAndReadPatches/16", 256);
        perItem("decals, per decal", "BM_LoadDecals", kDecalCount);
        perItem("grass, per tuft", "BM_LoadGrass", kTuftLeaves * kTuftsPerLeaf);
        std::cout << "\nratios:\n";
        // Four times the patches: per patch the same when the cost grows with the map.
        if (const auto big = times.Time("BM_SaveAs/16"), small = times.Time("BM_SaveAs/8");
            big && small) {
            // With 10 ms for 64 patches, 40 ms for 256 gives 1 and 60 ms gives 1.5.
            std::cout << "  SaveAs per patch, 256 / 64 patches: " << (*big / 256) / (*small / 64)
                      << "\n";
        }
        if (const auto big = times.Time("BM_LoadAndReadPatches/16"),
            small = times.Time("BM_LoadAndReadPatches/8");
            big && small) {
            std::cout << "  Load per patch, 256 / 64 patches: " << (*big / 256) / (*small / 64)
                      << "\n";
        }
        // Both runs read the same file, so the ratio shows what decoding and building the items
        // adds to fetching the bytes.
        times.PrintRatio("decals: load / raw read", "BM_LoadDecals", "BM_RawReadFile/decals");
        times.PrintRatio("grass: load / raw read", "BM_LoadGrass", "BM_RawReadFile/grass");
    });
}
