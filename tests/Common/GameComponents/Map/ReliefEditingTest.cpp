// Editing a relief patch: the height brush, undo strings and their restoring, resampling, and
// merging layers with the stroke recorder.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/LayerAlphaBlendEffect.h"
#include "Common/GameComponents/Map/LayerStrokeRecorder.h"
#include "Common/GameComponents/Map/MapLeaf.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/TerrainBrushes.h"
#include "Common/GameComponents/Map/TerrainLayer.h"
#include "Common/GameComponents/Map/TextureTexels.h"
#include "MapTestSupport.h"

namespace {

using map::LayerStrokeRecorder;
using map::MergedSources;
using map::ReliefPatch;

// The leaf over x, z 0 .. 8 on the map of TerrainPatches: 5 x 5 stored samples 4 m apart
// (inner -> 0 .. 2, border -1 and 3), masks and colours of 4 x 4 texels.
const math::box kEditLeaf(math::vec3(4, 0, 4), math::vec3(4, 50, 4));
// Passed to ClearDirty to drop the change bits left by setup, so a later GetDirty() shows just
// what the tested call marked.
constexpr std::uint32_t kAllDirty = 0xFFFFFFFFu;

// The map's layers 1, 5, 6, 7 and 9 for one test.
class EditingLayers {
public:
    EditingLayers() {
        for (const std::int32_t id : {1, 5, 6, 7, 9}) {
            map::TerrainLayer layer;
            layer.LayerId = id;
            Container().GetLayers().push_back(layer);
        }
        Container().RebuildIndex();
    }
    ~EditingLayers() { Container().Clear(); }
    static map::TerrainLayerContainer& Container() {
        return map::GameMap::Instance().GetTerrainLayers();
    }
};

// Flat at 10 m, painted with layer 1, tessellated and meshed; nothing marked changed.
std::unique_ptr<ReliefPatch> EditedPatch() {
    map_test::EnsureRegistered();
    auto patch = std::make_unique<ReliefPatch>(1);
    patch->SetOrigin(kEditLeaf);
    patch->InitFlat(10.0f, 1);
    patch->Tessellate(0, 0.0f);
    patch->BuildMesh();
    patch->ClearDirty(kAllDirty);
    patch->SetModified(false);
    return patch;
}

// The layer's 4 x 4 mask values made by hand (row by row), used when any is not 0.
void SetEditMask(ReliefPatch& patch, std::int32_t layer, const std::vector<std::uint8_t>& values) {
    map::TerrainMap::LayerData& data = patch.GetTerrainMap().AddLayerData(layer, 0);
    {
        map::TextureTexels texels(*data.Mask, render::LockWrite);
        for (int k = 0; k < 16; ++k)
            *texels.Texel(k % 4, k / 4) = values[k];
        texels.MarkModified();
    }
    data.Used = false;
    for (const std::uint8_t v : values)
        data.Used = data.Used || v != 0;
    // Runs after Used is set, since the tests count one blend effect for a painted layer and none
    // for an unused one.
    patch.RebuildLayerEffects();
}

// Reads texels in the same order as SetEditMask writes them, so the result can be compared
// directly with the list a test passed in.
std::vector<std::uint8_t> EditMask(const ReliefPatch& patch, std::int32_t layer) {
    std::vector<std::uint8_t> values;
    for (int k = 0; k < 16; ++k)
        values.push_back(patch.GetTerrainMap().GetMaskValue(layer, k % 4, k / 4));
    return values;
}

// Tells whether an entry exists, painted or not. A layer with an all-zero mask still answers true
// here although it has no blend effect.
bool HasLayerData(const ReliefPatch& patch, std::int32_t layer) {
    return patch.GetTerrainMap().GetLayers().count(layer) != 0;
}

// Everything restoring may touch: the undo strings of every kind, the change marks, the
// effects and the precomputed heights.
std::string EditFingerprint(ReliefPatch& patch) {
    std::string all, part;
    for (const auto& [kind, layer] : {std::pair{0, 0}, {1, 1}, {1, 5}, {1, 7}, {2, 0}}) {
        patch.SaveUndoData(kind, part, layer);
        all += part + "|";
    }
    return all + std::to_string(patch.GetDirty()) + (patch.IsModified() ? "m" : "-") +
           std::to_string(patch.GetTerrainMap().GetBlendEffects().size()) + "/" +
           std::to_string(patch.GetPrecomputed().Size()) + "/" +
           std::to_string(patch.GetTerrainMap().GetLayerDataCount());
}

// Answers a height from a function and notes every sample it was asked about.
class NotingHeightBrush : public map::HeightBrush {
public:
    explicit NotingHeightBrush(std::function<float(float)> height, bool forced = false)
        : height_(std::move(height)), forced_(forced) {}
    float GetHeight(float current, float x, float z) override {
        visited.emplace_back(x, z);
        return height_(current);
    }
    bool ForcesChange() const override { return forced_; }

    // World x and z in the order of the calls. Comparing this list therefore also checks the order
    // in which the patch walks its samples.
    std::vector<math::vec2> visited;

private:
    std::function<float(float)> height_;
    bool forced_;
};

// A brush the size of the whole stored grid and more.
const math::box kEveryEditSample(math::vec3(4, 0, 4), math::vec3(20, 0, 20));

// Paints one layer to one value wherever it reaches, making the layer's data.
class FlatMaskBrush : public map::LayerBrush {
public:
    FlatMaskBrush(std::int32_t layer, std::uint8_t value) : layer_(layer), value_(value) {}
    std::int32_t GetLayerId() const override { return layer_; }
    // Needed for painting a layer the patch has no data for, such as layer 7 on a fresh
    // EditedPatch().
    bool MayCreateLayer() const override { return true; }
    std::uint8_t Paint(std::uint8_t, float, float, std::uint8_t) override { return value_; }

private:
    std::int32_t layer_;
    std::uint8_t value_;
};

// Notes the order of the change bits it is given.
class DirtyNotingPatch : public ReliefPatch {
public:
    using ReliefPatch::ReliefPatch;
    // Notes the bits before passing them on, so marks keeps the sequence of calls, which the
    // combined value from GetDirty() cannot show.
    void SetDirty(std::uint32_t bits) override {
        marks.push_back(bits);
        ReliefPatch::SetDirty(bits);
    }
    std::vector<std::uint32_t> marks;
};

class ReliefEditing : public ::testing::Test {
protected:
    // Declared before layers_, so the parameters are in force before the layers are set up, and
    // the layers are cleared before the parameters go back.
    map_test::ScopedMapParameters parameters_{map_test::TerrainPatches()};
    EditingLayers layers_;
};

TEST_F(ReliefEditing, EditingAndUndoCases) {
    struct Case {
        const char* what;
        // Run as a function of its own returning void, so a failing ASSERT_ ends just that case
        // and the loop goes on with the next one.
        std::function<void()> run;
    };
    const Case cases[] = {
        {"kind 0 round trip gives back heights, variance and water map exactly",
         [] {
             const auto patch = EditedPatch();
             map::HeightMap& heights = patch->GetHeightMap();
             // A height below the sea gives the patch ocean, so the round trip also has water data
             // to bring back and HasOcean() has something to prove.
             heights.SetHeight(1, 1, -5.0f);
             heights.SetHeight(2, 0, 30.0f);
             patch->ComputeVariance();
             // An independent copy: the brush below changes the patch's own map, and the ASSERT_NE
             // after it shows that the copy did not follow.
             const map::HeightMap before = heights;
             std::string saved;
             patch->SaveUndoData(0, saved, 0);
             NotingHeightBrush raise([](float h) { return h + 7.0f; });
             ASSERT_TRUE(patch->ApplyHeightBrush(kEveryEditSample, raise));
             ASSERT_NE(heights.GetHeights(), before.GetHeights());
             patch->ClearDirty(kAllDirty);
             patch->SetModified(false);
             // 81 is the 9 x 9 grid of precomputed heights. It is filled here because restoring
             // heights must drop it; otherwise the old ground would still be answered from the
             // grid.
             patch->GetPrecomputed().Resize(81);

             patch->RestoreUndoData(0, saved);
             EXPECT_EQ(heights.GetHeights(), before.GetHeights());
             EXPECT_EQ(heights.GetReliefVariance(), before.GetReliefVariance());
             EXPECT_EQ(heights.GetWater().waterMap, before.GetWater().waterMap);
             EXPECT_EQ(heights.GetWater().waterSplitInfo, before.GetWater().waterSplitInfo);
             EXPECT_TRUE(patch->HasOcean());
             // Compared for equality, so restoring heights sets this single bit. A brush stroke
             // also sets ModifiersStale, as a later case shows.
             EXPECT_EQ(patch->GetDirty(), ReliefPatch::HeightsChanged);
             EXPECT_TRUE(patch->IsModified());
             EXPECT_TRUE(patch->GetPrecomputed().Empty());
         }},
        {"kind 1 of a layer without data: LayerAdded true, and restoring removes what was painted",
         [] {
             const auto patch = EditedPatch();
             std::string saved;
             patch->SaveUndoData(1, saved, 7);
             // The string holds just the id and the flag, and RequireEnd fails if a mask follows.
             // With LayerAdded true there is no earlier mask to save, so restoring means removing
             // the layer.
             map_test::ReadBinary(saved, [](poly::BinaryIArchive& ar) {
                 std::int32_t id = 0;
                 bool added = false;
                 ar >> boost::serialization::make_nvp("LayerId", id);
                 ar >> boost::serialization::make_nvp("LayerAdded", added);
                 ar.RequireEnd();
                 EXPECT_EQ(id, 7);
                 EXPECT_TRUE(added);
             });
             FlatMaskBrush paint(7, 200);
             ASSERT_TRUE(patch->PaintLayer(kEveryEditSample, paint, nullptr));
             // One effect for the base layer 1 and one for the newly painted layer 7; undoing
             // brings the count back to 1.
             ASSERT_EQ(patch->GetTerrainMap().GetBlendEffects().size(), 2u);
             patch->ClearDirty(kAllDirty);
             patch->SetModified(false);
             patch->RestoreUndoData(1, saved);
             EXPECT_FALSE(HasLayerData(*patch, 7));
             EXPECT_EQ(patch->GetTerrainMap().GetBlendEffects().size(), 1u);
             EXPECT_EQ(patch->GetDirty(), ReliefPatch::TerrainChanged);
             EXPECT_TRUE(patch->IsModified());
         }},
        {"kind 5 saves an empty string and restores nothing",
         [] {
             const auto patch = EditedPatch();
             // Starts non-empty to show that a kind without undo data clears the string instead of
             // leaving the caller's old bytes in it.
             std::string saved = "left over";
             patch->SaveUndoData(5, saved, 1);
             EXPECT_TRUE(saved.empty());
             EXPECT_EQ(patch->GetUndoSnapshot(5, 1), nullptr);
             std::string heights;
             patch->SaveUndoData(0, heights, 0);
             NotingHeightBrush raise([](float h) { return h + 1.0f; });
             // The ground moves after the heights were saved, so if kind 5 or -1 were taken for
             // heights, the valid string passed below would lower it again and change the
             // fingerprint.
             patch->ApplyHeightBrush(kEveryEditSample, raise);
             patch->ClearDirty(kAllDirty);
             patch->SetModified(false);
             const std::string before = EditFingerprint(*patch);
             patch->RestoreUndoData(5, heights);
             patch->RestoreUndoData(-1, heights);
             patch->RestoreUndoData(5, "");
             EXPECT_EQ(EditFingerprint(*patch), before);
         }},
        {"a brush wholly outside the patch visits no sample and answers false",
         [] {
             const auto patch = EditedPatch();
             NotingHeightBrush raise([](float h) { return h + 1.0f; }, true);
             // The samples reach from -4 to 12 on both axes. The first area lies at x -22 .. -18,
             // the second at z 28 .. 32 and the third at -10 .. -8 on both, so none of them
             // touches the grid. The brush forces changes, hence a single visited sample would
             // turn the answer to true.
             for (const math::box& area : {math::box(math::vec3(-20, 0, 4), math::vec3(2, 0, 2)),
                                           math::box(math::vec3(4, 0, 30), math::vec3(2, 0, 2)),
                                           math::box(math::vec3(-9, 0, -9), math::vec3(1, 0, 1))}) {
                 EXPECT_FALSE(patch->ApplyHeightBrush(area, raise));
             }
             EXPECT_TRUE(raise.visited.empty());
             EXPECT_EQ(patch->GetDirty(), 0u);
             EXPECT_FALSE(patch->IsModified());
         }},
        {"a brush keeping the heights but forcing changes marks the patch",
         [] {
             const auto patch = EditedPatch();
             patch->GetPrecomputed().Resize(81);
             const auto codes = patch->GetHeightMap().GetHeights();
             NotingHeightBrush keep([](float h) { return h; }, true);
             EXPECT_TRUE(patch->ApplyHeightBrush(
                 math::box(math::vec3(4, 0, 4), math::vec3(1, 0, 1)), keep));
             EXPECT_EQ(patch->GetHeightMap().GetHeights(), codes);
             EXPECT_EQ(patch->GetDirty(),
                       ReliefPatch::HeightsChanged | ReliefPatch::ModifiersStale);
             EXPECT_TRUE(patch->IsModified());
             EXPECT_TRUE(patch->GetPrecomputed().Empty());
             // Without forcing, the same brush changes nothing.
             patch->ClearDirty(kAllDirty);
             patch->SetModified(false);
             NotingHeightBrush idle([](float h) { return h; });
             EXPECT_FALSE(patch->ApplyHeightBrush(kEveryEditSample, idle));
             // Samples are asked for even when nothing comes of it: 25 visits, yet the answer is
             // false and the patch stays unmodified.
             EXPECT_EQ(idle.visited.size(), 25u);
             EXPECT_FALSE(patch->IsModified());
         }},
        {"KeepLayerState twice keeps the first state",
         [] {
             map::MapLeaf leaf;
             leaf.Patch = EditedPatch();
             auto& patch = static_cast<ReliefPatch&>(*leaf.Patch);
             SetEditMask(patch, 5, std::vector<std::uint8_t>(16, 40));
             std::string first;
             patch.SaveUndoData(1, first, 5);
             LayerStrokeRecorder recorder(9);
             recorder.SetLeaf(&leaf);
             recorder.KeepLayerState(5);
             // Changes the mask from 40 to 90 between the two KeepLayerState calls. If the second
             // call saved again, the kept string would hold 90 and undo would stop in the middle
             // of the stroke.
             FlatMaskBrush paint(5, 90);
             ASSERT_TRUE(patch.PaintLayer(kEveryEditSample, paint, nullptr));
             recorder.KeepLayerState(5);
             ASSERT_NE(recorder.GetLeafState(), nullptr);
             EXPECT_EQ(recorder.GetLeafState()->Layers.at(5), first);
             // Drops the layer's string but leaves the leaf's state itself, which is why
             // GetLeafState() can still be used on the next line.
             recorder.ForgetLayerState(5);
             EXPECT_TRUE(recorder.GetLeafState()->Layers.empty());
         }},
        {"Resample sets dirty bit 2, then 1, and modified",
         [] {
             DirtyNotingPatch patch(1);
             patch.SetOrigin(kEditLeaf);
             patch.InitFlat(10.0f, 1);
             // Forgets what InitFlat reported, leaving just the marks made by Resample.
             patch.marks.clear();
             patch.SetModified(false);
             map::MapInfo finer;
             map::MapInfoData data = map_test::TerrainPatches();
             data.ReliefDetail = 2.0f;
             finer.SetData(data);
             finer.UpdateDerived();
             // The finer parameters are handed over as an object; the parameters set by the
             // fixture stay as they are.
             patch.Resample(finer);
             EXPECT_EQ(patch.marks, (std::vector<std::uint32_t>{ReliefPatch::HeightsChanged,
                                                                ReliefPatch::MeshDirty}));
             EXPECT_TRUE(patch.IsModified());
             // At 2 m spacing the 8 m leaf has 8 / 2 = 4 cells, so 5 inner samples, and the border
             // adds one on either side: 7. At 4 m the same sum gives 2 cells, 3 inner samples and
             // 5 stored ones.
             EXPECT_EQ(patch.GetHeightMap().GetStoredSide(), 7);
             EXPECT_NEAR(patch.GetHeightMap().GetHeight(2, 3), 10.0f, 0.01f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
    }
}

TEST_F(ReliefEditing, HeightBrushVisitsTheSamplesUnderItsArea) {
    struct Case {
        const char* what;
        math::box area;
        std::vector<math::vec2> visited;
    };
    // Edges are divided by the 4 m spacing and truncated toward zero. In the first case x 3 .. 5
    // gives 0.75 .. 1.25, so samples 0 and 1. In the second x -4 .. -2 gives -1 .. -0.5, so -1 and
    // 0; rounding down would miss sample 0. In the third 12.5 .. 19.5 gives 3 .. 4, cut to 3, the
    // last stored sample at 12 m.
    const Case cases[] = {
        {"samples from trunc of the near edge to trunc of the far edge",
         math::box(math::vec3(4, 0, 4), math::vec3(1, 0, 1)),
         {{0, 0}, {4, 0}, {0, 4}, {4, 4}}},
        {"the border on the low side",
         math::box(math::vec3(-3, 0, 0.5f), math::vec3(1, 0, 0.5f)),
         {{-4, 0}, {0, 0}}},
        {"the border on the high side, ends cut at the grid",
         math::box(math::vec3(16, 0, 16), math::vec3(3.5f, 0, 3.5f)),
         {{12, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto patch = EditedPatch();
        NotingHeightBrush lower([](float h) { return h - 2.0f; });
        EXPECT_TRUE(patch->ApplyHeightBrush(c.area, lower));
        // The order counts too: x runs fastest within a row of constant z.
        EXPECT_EQ(lower.visited, c.visited);
    }
}

TEST_F(ReliefEditing, HeightBrushUpdatesWaterAndVarianceAndSkipsBrokenHeights) {
    const auto patch = EditedPatch();
    ASSERT_FALSE(patch->HasOcean());
    // Sample (1, 1) at world (4, 4) goes under the sea.
    NotingHeightBrush sink([](float) { return -3.0f; });
    ASSERT_TRUE(
        patch->ApplyHeightBrush(math::box(math::vec3(4, 0, 4), math::vec3(0.5f, 0, 0.5f)), sink));
    EXPECT_TRUE(patch->GetHeightMap().IsBelowSea(1, 1));
    EXPECT_TRUE(patch->HasOcean());
    EXPECT_EQ(patch->GetHeightMap().GetVariance(1, 1), 130); // 10 x 13 m off the corners' mean
    // Broken heights leave their samples; the brush changes nothing then.
    const auto codes = patch->GetHeightMap().GetHeights();
    patch->ClearDirty(kAllDirty);
    patch->SetModified(false);
    for (const float broken :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        // The brush forces changes, yet the result is false: a height that is not finite is
        // skipped before forcing is considered, so it neither reaches the stored codes nor marks
        // the patch.
        NotingHeightBrush bad([broken](float) { return broken; }, true);
        EXPECT_FALSE(patch->ApplyHeightBrush(kEveryEditSample, bad));
        EXPECT_EQ(bad.visited.size(), 25u);
    }
    EXPECT_EQ(patch->GetHeightMap().GetHeights(), codes);
    EXPECT_FALSE(patch->IsModified());
    // A patch without heights has nothing to brush.
    ReliefPatch empty;
    NotingHeightBrush any([](float h) { return h + 1.0f; }, true);
    EXPECT_FALSE(empty.ApplyHeightBrush(kEveryEditSample, any));
    EXPECT_TRUE(any.visited.empty());
}

// The patches the golden undo strings were made from.
void MakeGoldenHeights(ReliefPatch& patch) {
    patch.GetHeightMap().SetHeight(1, 1, 50.0f);
    // Column -1 and row 3 form a corner of the border, so the string is also checked for samples
    // outside the inner 0 .. 2.
    patch.GetHeightMap().SetHeight(-1, 3, 50.0f);
    // The variance is saved together with the heights, so it has to match them before the string
    // is written; otherwise the bytes would differ from the fixture.
    patch.ComputeVariance();
}

void MakeGoldenLayer(ReliefPatch& patch) {
    // The mask is deliberately uneven across its diagonal: texel (2, 1) is 0x80 and texel (1, 2)
    // is 0x40, so swapping rows and columns would be noticed.
    SetEditMask(patch, 5, {0, 0, 0, 0, 0, 0xff, 0x80, 0, 0, 0x40, 0xff, 0, 0, 0, 0, 0});
}

void MakeGoldenColors(ReliefPatch& patch) {
    map::TextureTexels texels(*patch.GetTerrainMap().GetColors(), render::LockWrite);
    const std::uint32_t colour = 0xff102030;
    // Copies the four bytes of the colour in the machine's own byte order into texel (2, 1); the
    // texel pointer addresses single bytes.
    std::memcpy(texels.Texel(2, 1), &colour, sizeof colour);
    texels.MarkModified();
}

// The make function must keep producing exactly the state its fixture holds, because the written
// string is compared byte for byte. The layer matters for kind 1; the other rows pass 0.
struct GoldenUndo {
    const char* file;
    std::int32_t kind;
    std::int32_t layer;
    void (*make)(ReliefPatch&);
};

const GoldenUndo kGoldenUndos[] = {
    {"undo/heights.hex", 0, 0, MakeGoldenHeights},
    {"undo/layer.hex", 1, 5, MakeGoldenLayer},
    {"undo/layer-added.hex", 1, 7, [](ReliefPatch&) {}},
    {"undo/colors.hex", 2, 0, MakeGoldenColors},
};

TEST_F(ReliefEditing, GoldenUndoStringsAreWrittenRestoredAndWrittenAgain) {
    for (const GoldenUndo& golden : kGoldenUndos) {
        SCOPED_TRACE(golden.file);
        const std::string fixture = map_test::ReadHexFixture(golden.file);
        const auto made = EditedPatch();
        golden.make(*made);
        std::string written;
        made->SaveUndoData(golden.kind, written, golden.layer);
        EXPECT_EQ(written, fixture);

        // A fresh patch that never had the change, so whatever is saved from it below must have
        // come out of the fixture.
        const auto restored = EditedPatch();
        SetEditMask(*restored, 7, std::vector<std::uint8_t>(16, 3)); // gone with layer-added
        restored->RestoreUndoData(golden.kind, fixture);
        std::string again;
        // For the layer-added string this works only if restoring really removed layer 7: a layer
        // with data would be saved with its mask and not with the bare flag.
        restored->SaveUndoData(golden.kind, again, golden.layer);
        EXPECT_EQ(again, fixture);
    }
    // What the restored patches hold.
    const auto patch = EditedPatch();
    patch->RestoreUndoData(0, map_test::ReadHexFixture("undo/heights.hex"));
    EXPECT_NEAR(patch->GetHeightMap().GetHeight(1, 1), 50.0f, 0.01f);
    EXPECT_NEAR(patch->GetHeightMap().GetHeight(0, 1), 10.0f, 0.01f);
    patch->RestoreUndoData(1, map_test::ReadHexFixture("undo/layer.hex"));
    EXPECT_EQ(EditMask(*patch, 5), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0xff, 0x80, 0, 0, 0x40,
                                                              0xff, 0, 0, 0, 0, 0}));
    EXPECT_EQ(patch->GetTerrainMap().GetBlendEffects().size(), 2u);
    patch->RestoreUndoData(3, map_test::ReadHexFixture("undo/colors.hex"));
    EXPECT_EQ(patch->GetTerrainMap().GetColor(2, 1), 0xff102030u);
    EXPECT_EQ(patch->GetTerrainMap().GetColor(1, 1), 0x40808080u);
    // The effect must use the very texture the terrain holds. If restoring put in a new one
    // without telling the effects, the ground would be drawn with the old colours.
    EXPECT_EQ(patch->GetTerrainMap().GetBlendEffects()[0]->GetColorMap(),
              patch->GetTerrainMap().GetColors());
}

TEST_F(ReliefEditing, UndoStringsThatCannotBeRestoredLeaveThePatchAsItWas) {
    // Layer 7 and the 81 precomputed heights are there to be lost: a restore that removed the
    // layer or emptied the grid before finding the string bad would change the fingerprint. The
    // string must thus be read and checked completely before anything is applied.
    const auto restoreFails = [](std::int32_t kind, const std::string& bytes, auto expectThrow) {
        const auto patch = EditedPatch();
        SetEditMask(*patch, 7, std::vector<std::uint8_t>(16, 3));
        patch->GetPrecomputed().Resize(81);
        const std::string before = EditFingerprint(*patch);
        expectThrow([&] { patch->RestoreUndoData(kind, bytes); });
        EXPECT_EQ(EditFingerprint(*patch), before);
    };
    const auto archiveError = [](const std::function<void()>& restore) {
        EXPECT_THROW(restore(), boost::archive::archive_exception);
    };
    // Bytes of another kind can break the reading at different points, so the type of the
    // exception is left open; that the patch stays unchanged is still checked.
    const auto anyError = [](const std::function<void()>& restore) { EXPECT_ANY_THROW(restore()); };
    for (const GoldenUndo& golden : kGoldenUndos) {
        SCOPED_TRACE(golden.file);
        const std::string fixture = map_test::ReadHexFixture(golden.file);
        for (const std::string& cut : map_test::Truncations(fixture)) {
            SCOPED_TRACE(cut.size());
            restoreFails(golden.kind, cut, archiveError);
        }
        // One byte too many must be refused as well, so a loader that stops after its last field
        // without checking for the end fails here.
        restoreFails(golden.kind, fixture + '\0', archiveError);
        // Another kind's string.
        for (const std::int32_t kind : {0, 1, 2}) {
            if (kind != golden.kind) restoreFails(kind, fixture, anyError);
        }
    }
    // Strings of a map with other parameters.
    map::MapInfoData other = map_test::TerrainPatches();
    other.ReliefDetail = 2.0f;  // 7 x 7 stored samples
    other.TerrainDetail = 1.0f; // textures of 8 x 8 texels
    // Patches built from here on use these parameters, while the fixtures still hold 5 x 5 samples
    // and 4 x 4 texels. Such a string is well formed but of the wrong size, hence common::failure
    // and not an archive error. SetEditMask now fills just 4 x 4 of the 8 x 8 texels, which is
    // enough to mark the layer as used.
    const map_test::ScopedMapParameters otherMap(other);
    const auto failure = [](const std::function<void()>& restore) {
        EXPECT_THROW(restore(), common::failure);
    };
    for (const GoldenUndo& golden : kGoldenUndos) {
        SCOPED_TRACE(golden.file);
        // The layer-added string is left out because it holds an id and a flag but no sizes, so
        // nothing in it clashes with the other parameters.
        if (golden.kind != 1 || golden.layer != 7) {
            restoreFails(golden.kind, map_test::ReadHexFixture(golden.file), failure);
        }
    }
}

// Undoes a merge stroke on one leaf as the editor does: the kept states back, and the target
// removed where the stroke added it.
void UndoMergeStroke(const LayerStrokeRecorder& recorder, const map::MapLeaf& leaf) {
    // The leaf must have a state in the recorder; at() throws for a leaf the stroke did not
    // record.
    const LayerStrokeRecorder::LeafState& state = recorder.GetStates().at(&leaf);
    for (const auto& [id, data] : state.Layers)
        leaf.Patch->RestoreUndoData(1, data);
    // A target added by the stroke has no kept string, as there was nothing to save, so the loop
    // above cannot take it away and it has to be removed here.
    if (state.TargetAdded) leaf.Patch->RemoveLayer(recorder.GetTargetLayer());
}

class LayerMerging : public ReliefEditing {
protected:
    // The base fixture is built first, so parameters and layers are in place when the patch is
    // made. SetModified(false) comes last so that the tests see just what merging does.
    LayerMerging() {
        leaf_.Patch = EditedPatch();
        SetEditMask(Patch(), 5, {0, 10, 200, 0, 0, 10, 200, 0, 0, 10, 200, 0, 0, 0, 0, 0});
        SetEditMask(Patch(), 6, {0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 0, 5});
        SetEditMask(Patch(), 7, std::vector<std::uint8_t>(16, 0)); // data, not used
        Patch().SetModified(false);
    }
    ReliefPatch& Patch() { return static_cast<ReliefPatch&>(*leaf_.Patch); }

    map::MapLeaf leaf_;
};

TEST_F(LayerMerging, SaturatedTargetReportsNoChangeAndForgetsItsState) {
    LayerStrokeRecorder recorder(1);
    recorder.SetLeaf(&leaf_);
    // InitFlat painted layer 1 at 255 everywhere, so adding 5 and 6 is capped at 255 and no texel
    // changes. The state kept before merging is then dropped, and undo has nothing to restore.
    EXPECT_FALSE(Patch().MergeLayers(1, {5, 6}, MergedSources::Keep, &recorder));
    EXPECT_EQ(EditMask(Patch(), 1), std::vector<std::uint8_t>(16, 255));
    ASSERT_NE(recorder.GetLeafState(), nullptr);
    EXPECT_TRUE(recorder.GetLeafState()->Layers.empty());
    EXPECT_FALSE(recorder.GetLeafState()->TargetAdded);
    EXPECT_FALSE(Patch().IsModified());
    EXPECT_TRUE(HasLayerData(Patch(), 5));
}

TEST_F(LayerMerging, RemovedSourcesLoseTheirDataAndTheRecorderKeepsThem) {
    const auto target = EditMask(Patch(), 5);
    const auto source = EditMask(Patch(), 6);
    LayerStrokeRecorder recorder(5);
    recorder.SetLeaf(&leaf_);
    // Masks are added texel by texel and capped: 200 + 100 becomes 255, 10 + 0 stays 10 and 0 + 5
    // gives 5. Layer 7 adds nothing but is removed with the others, since layer 6 has paint to
    // merge.
    EXPECT_TRUE(Patch().MergeLayers(5, {6, 7}, MergedSources::Remove, &recorder));
    EXPECT_EQ(EditMask(Patch(), 5),
              (std::vector<std::uint8_t>{0, 10, 255, 0, 0, 10, 255, 0, 0, 10, 255, 0, 0, 0, 0, 5}));
    EXPECT_FALSE(HasLayerData(Patch(), 6));
    EXPECT_FALSE(HasLayerData(Patch(), 7));
    EXPECT_TRUE(Patch().IsModified());
    // Layers 1 and 5 are drawn.
    EXPECT_EQ(Patch().GetTerrainMap().GetBlendEffects().size(), 2u);
    const LayerStrokeRecorder::LeafState& state = recorder.GetStates().at(&leaf_);
    // The target 5 and the sources 6 and 7; the unpainted layer 7 is kept too, because its data is
    // removed.
    EXPECT_EQ(state.Layers.size(), 3u);

    UndoMergeStroke(recorder, leaf_);
    EXPECT_EQ(EditMask(Patch(), 5), target);
    EXPECT_EQ(EditMask(Patch(), 6), source);
    EXPECT_TRUE(HasLayerData(Patch(), 7));
    // Layers 1, 5 and 6. Layer 7 has its data back, but with an empty mask it gets no effect.
    EXPECT_EQ(Patch().GetTerrainMap().GetBlendEffects().size(), 3u);
}

TEST_F(LayerMerging, NothingToMergeAndSelfMerges) {
    LayerStrokeRecorder recorder(9);
    recorder.SetLeaf(&leaf_);
    // Sources without data or without paint, and the target itself.
    EXPECT_FALSE(Patch().MergeLayers(9, {7, 4}, MergedSources::Remove, &recorder));
    // The target is skipped among its own sources; otherwise its mask would be doubled and then
    // removed.
    EXPECT_FALSE(Patch().MergeLayers(5, {5}, MergedSources::Remove, &recorder));
    EXPECT_TRUE(recorder.GetStates().empty());
    EXPECT_TRUE(HasLayerData(Patch(), 7));
    EXPECT_FALSE(HasLayerData(Patch(), 9));
    EXPECT_EQ(EditMask(Patch(), 5)[2], 200);
    EXPECT_FALSE(Patch().IsModified());
    // A saturated merge that removes its sources still changes the patch.
    EXPECT_FALSE(Patch().MergeLayers(1, {6}, MergedSources::Remove, nullptr));
    EXPECT_FALSE(HasLayerData(Patch(), 6));
    EXPECT_TRUE(Patch().IsModified());
}

TEST_F(LayerMerging, AStrokeOfSeveralMergesUndoesToItsStart) {
    // The stroke adds the target, then merges into it again: undoing removes the target.
    {
        LayerStrokeRecorder recorder(9);
        recorder.SetLeaf(&leaf_);
        EXPECT_TRUE(Patch().MergeLayers(9, {5}, MergedSources::Keep, &recorder));
        EXPECT_TRUE(recorder.GetLeafState()->TargetAdded);
        // Layer 9 now exists, but it did not when the stroke began. Keeping its present mask would
        // make undo bring back the result of the first merge, so TargetAdded stays set and no
        // string is kept for 9.
        EXPECT_TRUE(Patch().MergeLayers(9, {6}, MergedSources::Keep, &recorder));
        EXPECT_TRUE(recorder.GetLeafState()->TargetAdded);
        EXPECT_EQ(recorder.GetLeafState()->Layers.count(9), 0u);
        UndoMergeStroke(recorder, leaf_);
        EXPECT_FALSE(HasLayerData(Patch(), 9));
    }
    // The stroke changes the target, then merges without a change: the state from before the
    // stroke stays.
    const auto target = EditMask(Patch(), 6);
    SetEditMask(Patch(), 9, std::vector<std::uint8_t>(16, 255));
    LayerStrokeRecorder recorder(6);
    recorder.SetLeaf(&leaf_);
    EXPECT_TRUE(Patch().MergeLayers(6, {9}, MergedSources::Keep, &recorder));
    // Layer 6 is already at 255 after the first merge, so this one changes nothing. It may forget
    // only a state it kept itself; dropping the one from the first merge would leave the stroke
    // without a way back.
    EXPECT_FALSE(Patch().MergeLayers(6, {9}, MergedSources::Keep, &recorder));
    ASSERT_EQ(recorder.GetLeafState()->Layers.count(6), 1u);
    UndoMergeStroke(recorder, leaf_);
    EXPECT_EQ(EditMask(Patch(), 6), target);
}

} // namespace
