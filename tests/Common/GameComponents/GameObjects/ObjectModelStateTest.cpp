// An object's model holder keeps a state of the model only once it has a model: without one it
// reads as an empty state and keeps its world transform by itself, which the first model's
// state takes over.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/GameComponents/GameObjects/ObjectModel.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelState.h"

namespace {

// One bone, two frames, one damage zone; no subsets (nothing to draw).
boost::intrusive_ptr<models::Model> SmallModel() {
    boost::intrusive_ptr<models::Model> model(new models::Model(L"small"));
    model->RootBone = std::make_unique<models::Bone>();
    model->BoneCount = 1;
    model->Frames.resize(2);
    model->DamageZones.resize(1);
    return model;
}

math::mat4x4 Placed(float x) {
    math::mat4x4 matrix;
    matrix.SetTranslation({x, 2.0f, 3.0f});
    return matrix;
}

TEST(ObjectModelState, WithoutAModelReadsEmptyAndKeepsItsWorldForTheFirstModel) {
    objects::ObjectModel holder;
    holder.SetWorldTransform(Placed(1.0f));
    EXPECT_EQ(holder.GetWorldTransform(), Placed(1.0f));
    const models::ModelState& empty = holder.GetState();
    EXPECT_TRUE(empty.Bones.empty() && empty.Frames.empty() && empty.DamageZoneFlags.empty());
    EXPECT_EQ(holder.GetAnimationTrack(), -1);
    EXPECT_EQ(holder.GetLastPlayedTrack(), -1);
    // Changes that find nothing to change, as on an empty state.
    holder.RotateBone(0, math::vec3::UNIT_Y, 1.0f);
    holder.SetBonePosition(0, {1, 1, 1});
    holder.ClearSkinUpdated();
    holder.SetModel(nullptr);
    EXPECT_EQ(holder.GetWorldTransform(), Placed(1.0f)) << "losing no model keeps the world";

    holder.SetModel(SmallModel());
    EXPECT_EQ(holder.GetWorldTransform(), Placed(1.0f));
    EXPECT_EQ(holder.GetState().World, Placed(1.0f)) << "the state took the world";
    EXPECT_EQ(holder.GetState().Frames.size(), 2u);
    holder.SetWorldTransform(Placed(4.0f));
    EXPECT_EQ(holder.GetState().World, Placed(4.0f));
    holder.SetModel(nullptr);
    EXPECT_EQ(holder.GetWorldTransform(), Placed(4.0f)) << "the state stays with its world";
}

// Restoring a save record's frames or zones into a holder: only lists of the state's sizes fit,
// and an empty list fits a holder without a model.
TEST(ObjectModelState, RecordListsFitOnlyTheStatesSizes) {
    struct Case {
        bool withModel;
        std::size_t frames;
        std::size_t zones;
        bool fits;
    };
    const Case cases[] = {
        {false, 0, 0, true}, {false, 1, 1, false}, {true, 2, 1, true},
        {true, 0, 0, false}, {true, 3, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.withModel << " " << c.frames << " " << c.zones);
        objects::ObjectModel holder;
        if (c.withModel) holder.SetModel(SmallModel());
        std::vector<models::ModelFrameState> frames(c.frames);
        for (models::ModelFrameState& frame : frames)
            frame.Damage = 0.5f;
        std::vector<std::uint8_t> zones(c.zones, 0);
        EXPECT_EQ(holder.SwapFrameStates(frames), c.fits);
        EXPECT_EQ(holder.SwapDamageZoneStates(zones), c.fits);
        if (c.fits && c.withModel) {
            EXPECT_EQ(holder.GetState().Frames[1].Damage, 0.5f);
            EXPECT_EQ(holder.GetState().DamageZoneFlags, std::vector<std::uint8_t>{0});
        }
    }
}

// A copy takes the other's model and state and keeps its own world; a copy of a holder without
// a model leaves the copy's own state without effect instances.
TEST(ObjectModelState, ACopyTakesTheModelsStateAndKeepsItsWorld) {
    objects::ObjectModel source;
    source.SetModel(SmallModel());
    source.SetDamageZoneState(0, 0);
    objects::ObjectModel copy;
    copy.SetWorldTransform(Placed(7.0f));
    copy.CopyState(source);
    EXPECT_EQ(copy.GetModel(), source.GetModel());
    EXPECT_EQ(copy.GetState().DamageZoneFlags, std::vector<std::uint8_t>{0});
    EXPECT_EQ(copy.GetMarks(), objects::ObjectModel::DamageZonesChanged);
    EXPECT_EQ(copy.GetState().World, Placed(7.0f));

    const objects::ObjectModel bare;
    copy.CopyState(bare);
    EXPECT_FALSE(copy.HasModel());
    EXPECT_EQ(copy.GetWorldTransform(), Placed(7.0f));
}

} // namespace
