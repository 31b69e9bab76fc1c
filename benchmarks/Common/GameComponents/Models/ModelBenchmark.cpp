// Loading and re-saving model files of a realistic size (40 bones, 5,000 skinned vertices,
// 40 frames in two subsets, two tracks of 30 keys per bone), binary against XML in the same
// run. Each iteration loads one of 20 generated files and saves it again; after the runs the
// program prints models per second of each form and the ratio of the binary to the XML path.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/EngineArchiveTypes.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "Support/TempDir.h"
#include "benchmarks/Support/RatioReporter.h"
#include "benchmarks/Support/Smoke.h"

namespace {

// Generates a set of models, writes each in a binary and an XML form, and times loading a file and
// saving it back under the same name. The shared folder is built on first use: it sets up the
// archive types, the mounted file system and a console renderer, then fills itself with generated
// models, so generation stays outside the timed loop. Both benchmarks use that folder and differ
// only in the file extension. At the end the two measured times become models per second and a
// ratio.
constexpr int kBones = 40;
constexpr int kVertices = 5000;
constexpr int kFrames = 40;
constexpr int kKeys = 30;
constexpr int kFiles = 20;
// Position, normal, one texture coordinate pair.
constexpr std::uint32_t kVertexFormat = 0x112;

math::mat4x4 Translation(float x, float y, float z) {
    math::mat4x4 m;
    m.SetTranslation(math::vec3(x, y, z));
    return m;
}

// Bones in pre-order: a spine of ten, each carrying three limbs.
std::unique_ptr<models::Bone> MakeBones(std::mt19937& random) {
    std::uniform_real_distribution<float> offset(-1.0f, 1.0f);
    int id = 0;
    // The name takes id before the increment, so the number in a bone's name equals its Id. Each
    // call uses up one id, so the order of the calls fixes the numbering.
    auto makeBone = [&](const wchar_t* kind, bool animated) {
        auto bone = std::make_unique<models::Bone>();
        bone->Name = std::wstring(kind) + std::to_wstring(id);
        bone->Id = id++;
        bone->DefTransform = Translation(offset(random), 1.0f, offset(random));
        bone->Animated = animated;
        return bone;
    };
    std::unique_ptr<models::Bone> root = makeBone(L"spine", false);
    models::Bone* spine = root.get();
    // Each pass adds one spine bone and up to three limbs. The root has id 0, the passes take 1 to
    // 4, 5 to 8 and so on up to 33 to 36, and the last takes 37 with limbs 38 and 39. A bone's
    // limbs are attached before the next spine bone, which keeps the ids in pre-order.
    while (id < kBones) {
        std::unique_ptr<models::Bone> next = makeBone(L"spine", true);
        // Taken before the move empties next; the bone keeps its address once its parent owns it.
        models::Bone* nextSpine = next.get();
        spine->Childs.push_back(std::move(next));
        for (int limb = 0; limb < 3 && id < kBones; ++limb)
            nextSpine->Childs.push_back(makeBone(L"limb", true));
        spine = nextSpine;
    }
    return root;
}

// Everything random is drawn from one generator, so a seed gives the same model on each run of a
// build. Bones, vertices and keys draw in that sequence; an added draw changes all values after
// it.
boost::intrusive_ptr<models::Model> MakeModel(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    boost::intrusive_ptr<models::Model> model(new models::Model(L"generated"));
    model->RootBone = MakeBones(random);
    model->BoneCount = kBones;

    for (int i = 0; i < kFrames; ++i) {
        models::Frame frame;
        frame.FrameName = L"frame" + std::to_wstring(i);
        // With 40 frames and 40 bones each frame has its own bone. The palette id is the bone's
        // place among its subset's 20 bones: frame 25 has bone 25 and palette id 5, and the second
        // subset's palette holds 20 + 5 = 25 there.
        frame.BoneId = i % kBones;
        frame.BoneName = L"bone" + std::to_wstring(frame.BoneId);
        frame.BonePaletteId = frame.BoneId % 20;
        frame.Box = math::box(math::vec3(0, 0.5f, 0), math::vec3(0.5f, 0.5f, 0.5f));
        model->Frames.push_back(frame);
    }

    geometry::Mesh mesh;
    mesh.GetVertexBuffer().Create(kVertexFormat, kVertices);
    // One vertex of kVertexFormat: three floats of position, three of normal, two of texture
    // coordinates.
    std::vector<float> vertex(8);
    for (int i = 0; i < kVertices; ++i) {
        for (float& value : vertex)
            value = unit(random);
        mesh.GetVertexBuffer().AppendVertices(vertex.data(), 0, 1);
    }
    // The triangles share no vertices. The last one starts at 4995, which makes 1,666 triangles
    // and leaves vertices 4998 and 4999 unused. Indices are 16-bit, so kVertices must not exceed
    // 65,536.
    for (int i = 0; i + 2 < kVertices; i += 3)
        mesh.GetIndexBuffer().AddTriangle(std::uint16_t(i), std::uint16_t(i + 1),
                                          std::uint16_t(i + 2));
    // Runs after both buffers are filled and before GetSubset is read for the model's subsets
    // below.
    mesh.UpdateSubset();
    model->Meshes.push_back(std::make_unique<render::Mesh>(geometry::Mesh(), 2));
    model->Meshes.back()->GetMesh().CopyMesh(mesh);

    // Both subsets use the same mesh range and differ in texture, frames and palette: the first
    // takes frames and bones 0 to 19, the second 20 to 39. The literal 20 here, the one in
    // BonePaletteId and kFrames / 2 have to change together.
    for (int s = 0; s < 2; ++s) {
        models::Subset subset;
        subset.GeometryMeshSubset = mesh.GetSubset();
        subset.Material.Texture =
            new render::Texture(L"ModelTextures/generated" + std::to_wstring(s) + L".dds");
        subset.StartFrame = s * kFrames / 2;
        subset.FrameCount = kFrames / 2;
        for (int b = 0; b < 20; ++b)
            subset.BonePalette.push_back(s * 20 + b);
        model->Subsets.push_back(subset);
    }
    model->Groups = {{L"all", {0, 1, 2, 3}}, {L"left", {4, 5}}};
    models::Locator locator;
    locator.Name = L"muzzle";
    locator.ParentBone = kBones - 1;
    model->Locators = {locator};
    models::DamageZone zone;
    zone.Name = L"body";
    zone.Box = math::box(math::vec3(0, 1, 0), math::vec3(1, 1, 1));
    model->DamageZones = {zone};

    for (const wchar_t* name : {L"walk", L"fire"}) {
        models::AnimationTrack track;
        track.Name = name;
        track.TrackTime = 3.0f;
        track.Loop = true;
        // Starts at 1 because the root is the one bone made with Animated false. A track thus has
        // 39 sets of 30 keys, 1,170 keys in all.
        for (int bone = 1; bone < kBones; ++bone) {
            models::AnimationSet set;
            set.Target = bone;
            set.Keys.Resize(kKeys);
            for (int k = 0; k < kKeys; ++k) {
                models::AnimationKey& key = set.Keys[std::uint32_t(k)];
                // Dividing by kKeys - 1 puts the first key at 0 and the last at TrackTime: k = 29
                // gives 3.0 * 29 / 29. kKeys must therefore be at least 2.
                key.Time = 3.0f * float(k) / float(kKeys - 1);
                key.Position = math::vec3(unit(random), unit(random), unit(random));
                const float angle = unit(random);
                // Sine and cosine of one angle give a vector of length 1 whatever the draw.
                key.Rotation = math::vec4(0, std::sin(angle), 0, std::cos(angle));
            }
            track.Sets.push_back(std::move(set));
        }
        model->Animation.Tracks.push_back(std::move(track));
    }
    model->Box = math::box(math::vec3(0, 5, 0), math::vec3(2, 5, 2));
    model->MaxSquare = 4.0f;
    model->FullSquare = 2.0f;
    model->IgnoreSquare = 1.0f;
    return model;
}

// The folder the generated files live in, mounted as "Models/", with a console renderer.
class ModelFolder {
public:
    // The directory exists before it is mounted, and the archive types, mount and renderer are in
    // place before the first model is made and saved. One model object is written in both forms,
    // so the two files of a pair start from the same content.
    ModelFolder() {
        render::RegisterArchiveTypes();
        std::filesystem::create_directories(dir_ / "Models");
        poly::CreateFileSystem();
        poly::GetFileSystem().Mount(
            L"Models/",
            poly::CreateDiskContext(common::FromUtf8((dir_ / "Models").string()) + L"/"));
        CreateRenderer(render::ConsoleRendererKind);
        for (int i = 0; i < kFiles; ++i) {
            const auto model = MakeModel(unsigned(i + 1));
            models::SaveModelFile(model, Name(i, L".xmdl"));
            models::SaveModelFile(model, Name(i, L".mdl"));
        }
    }
    // The body runs before dir_ is destroyed, so the renderer goes first.
    ~ModelFolder() { DeleteRenderer(); }

    static std::wstring Name(int i, const wchar_t* extension) {
        return L"model" + std::to_wstring(i) + extension;
    }
    std::uintmax_t Size(int i, const wchar_t* extension) const {
        return std::filesystem::file_size(dir_ / "Models" / common::ToUtf8(Name(i, extension)));
    }

private:
    testing_support::TempDir dir_;
};

ModelFolder& Folder() {
    static ModelFolder folder;
    return folder;
}

// Form 0 selects the binary files, any other value the XML ones. What one pass saves is what a
// later pass loads: with 1,000 iterations each of the 20 files is loaded and rewritten 50 times.
void BM_LoadAndResave(benchmark::State& state, int form) {
    const wchar_t* extension = form == 0 ? L".mdl" : L".xmdl";
    ModelFolder& folder = Folder();
    int next = 0;
    for (auto _ : state) {
        const std::wstring name = ModelFolder::Name(next, extension);
        const auto model = models::LoadModelFile(name);
        models::SaveModelFile(model, name);
        next = (next + 1) % kFiles;
    }
    state.counters["models/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Measured after the loop on file 0 alone, so it is the size of the re-saved file.
    state.counters["file KB"] = double(folder.Size(0, extension)) / 1024.0;
}

BENCHMARK_CAPTURE(BM_LoadAndResave, binary, 0)
    ->Iterations(benchmarks::Iterations(1000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadAndResave, xml, 1)
    ->Iterations(benchmarks::Iterations(1000))
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmarks::RatioReporter reporter;
    // Times are taken as nanoseconds per iteration, which is one model: 2,000,000 gives 500
    // models/s. A ratio below 1 means the binary form is faster. If either benchmark has no
    // result, for example because a filter left it out, nothing is printed.
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        const auto binary = times.Time("BM_LoadAndResave/binary");
        const auto xml = times.Time("BM_LoadAndResave/xml");
        if (!binary || !xml) return;
        std::printf("binary: %.1f models/s, XML: %.1f models/s, binary time / XML time: %.3f\n",
                    1e9 / *binary, 1e9 / *xml, *binary / *xml);
    });
}
