/*
 * Checks that loading a model file refuses counts, ids and frame ranges that do not fit together,
 * and that the largest permitted values still load. Most tests build a model in memory, spoil it
 * there or in the saved bytes, write it to the fixture's fresh folder and load it again; one model
 * goes straight to ValidateModel. Numbers out of range are expected as common::failure with a text
 * naming the spot, a damaged bone tree as Boost's archive_exception.
 */
#include "Common/GameComponents/Models/ModelValidation.h"

#include <functional>

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "ModelTestSupport.h"

namespace {

using models_test::MakeBone;

class ModelValidationTest : public models_test::ModelFolderTest {};

// Each damage is saved as it is (saving checks nothing) and refused when the file loads.
TEST_F(ModelValidationTest, DamagedModelsAreRefusedWithTheModelsName) {
    struct Case {
        const char* what;
        std::function<void(models::Model&)> damage;
        // A part of the expected message is enough, as it is searched for with find, so several
        // cases leave out the model's name.
        const wchar_t* text;
    };
    // The full model has bones 0 to 3, frames 0 to 2 and one mesh, so 4, 3 and 1 are the first
    // values outside. Most cases sit just past a limit, which catches a comparison that is off by
    // one.
    const Case cases[] = {
        {"negative bone count", [](models::Model& m) { m.BoneCount = -1; },
         L"Incorrect BoneCount(-1) for Model(bad.mdl): it has 4 bones"},
        {"bone count above the bones", [](models::Model& m) { m.BoneCount = 5; },
         L"Incorrect BoneCount(5)"},
        {"bone id outside", [](models::Model& m) { m.RootBone->Childs[1]->Id = 4; },
         L"Incorrect bone id(4) of bone gun in Model(bad.mdl)"},
        {"bone id twice", [](models::Model& m) { m.RootBone->Childs[1]->Id = 1; },
         L"Incorrect bone id(1) of bone gun"},
        {"frame on no bone", [](models::Model& m) { m.Frames[1].BoneId = 4; },
         L"Incorrect BoneId(4) of frame turret_frame in Model(bad.mdl)"},
        {"frame on no bone, box from the frames",
         [](models::Model& m) {
             // With the box emptied as well, the refusal must still be the one about the bone id,
             // so the bad id has to be caught before it can be used to place a frame.
             m.Frames[0].BoneId = -1;
             m.Box = math::box();
         },
         L"Incorrect BoneId(-1) of frame hull_frame"},
        {"mesh outside", [](models::Model& m) { m.Subsets[1].MeshId = 1; },
         L"Incorrect MeshId(1) of subset 1 in Model(bad.mdl)"},
        {"negative mesh", [](models::Model& m) { m.Subsets[0].MeshId = -1; },
         L"Incorrect MeshId(-1) of subset 0"},
        {"81 frames", [](models::Model& m) { m.Subsets[0].FrameCount = 81; },
         L"Subset 0 of Model(bad.mdl) draws 81 frames, more than 80"},
        {"frames past the end",
         [](models::Model& m) {
             // The last frame is StartFrame + FrameCount - 1, here 2 + 2 - 1 = 3, one past frame
             // 2. The start alone would be valid.
             m.Subsets[1].StartFrame = 2;
             m.Subsets[1].FrameCount = 2;
         },
         L"Incorrect frames 2..3 of subset 1"},
        {"frames before the start", [](models::Model& m) { m.Subsets[0].StartFrame = -1; },
         L"Incorrect frames -1..-1 of subset 0"},
        {"37 palette bones", [](models::Model& m) { m.Subsets[0].BonePalette.assign(37, 1); },
         L"Subset 0 of Model(bad.mdl) has 37 palette bones, more than 36"},
        {"palette bone outside", [](models::Model& m) { m.Subsets[1].BonePalette[1] = 4; },
         L"Incorrect palette bone(4) of subset 1"},
        {"group frame outside", [](models::Model& m) { m.Groups[0].SubFrames.push_back(3); },
         L"Incorrect frame(3) in group all of Model(bad.mdl)"},
        {"group frame negative", [](models::Model& m) { m.Groups[1].SubFrames[0] = -1; },
         L"Incorrect frame(-1) in group body"},
        {"locator on no bone", [](models::Model& m) { m.Locators[0].ParentBone = 4; },
         L"Incorrect ParentBone(4) of locator pivot_a in Model(bad.mdl)"},
        {"locator bone below -1", [](models::Model& m) { m.Locators[1].ParentBone = -2; },
         L"Incorrect ParentBone(-2) of locator locator_unload"},
        {"animation of no bone", [](models::Model& m) { m.Animation.Tracks[1].Sets[0].Target = 4; },
         L"Incorrect target bone(4) in track Idle of Model(bad.mdl)"},
        {"animation of bone -1",
         [](models::Model& m) { m.Animation.Tracks[0].Sets[0].Target = -1; },
         L"Incorrect target bone(-1) in track Move"},
    };
    for (const Case& c : cases) {
        // A fresh model for each case keeps the damages from adding up.
        const auto model = models_test::MakeFullModel();
        c.damage(*model);
        // The model was built as tank.xmdl, so the bad.mdl in the expected texts shows that the
        // message uses the file's name.
        models::SaveModelFile(model, L"bad.mdl");
        try {
            models::LoadModelFile(L"bad.mdl");
            // ADD_FAILURE does not leave the test, so the remaining cases still run after one that
            // loads by mistake.
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const common::failure& error) {
            EXPECT_NE(error.GetText().find(c.text), std::wstring::npos)
                << c.what << ": " << common::ToUtf8(error.GetText());
        }
    }
}

TEST_F(ModelValidationTest, TheLimitsThemselvesAreAccepted) {
    const auto model = models_test::MakeFullModel();
    model->Subsets[0].BonePalette.assign(36, 1);
    // Padding with copies of frame 0 makes 80 frames, so subset 1 can draw 0..79, exactly the
    // limit. The palette above likewise holds 36 entries, and repeats of bone 1 are allowed in it.
    model->Frames.resize(80, model->Frames[0]);
    model->Subsets[1].StartFrame = 0;
    model->Subsets[1].FrameCount = 80;
    model->Subsets[0].FrameCount = 0;
    model->Subsets[0].StartFrame = -5; // draws nothing, so starts anywhere
    models::SaveModelFile(model, L"full.mdl");
    EXPECT_EQ(models::LoadModelFile(L"full.mdl")->Subsets[1].FrameCount, 80);

    // A model given nothing but a name must pass too, so the checks may not count on a root bone
    // being there.
    models::Model empty(L"empty");
    EXPECT_NO_THROW(models::ValidateModel(empty));
}

TEST_F(ModelValidationTest, TruncatedFilesFailCleanly) {
    const auto model = models_test::MakeFullModel();
    for (const wchar_t* name : {L"cut.mdl", L"cut.xmdl"}) {
        models::SaveModelFile(model, name);
        const std::string whole = ReadModelBytes(common::ToUtf8(name));
        // Every prefix of the binary file, a spread of the (longer) XML one.
        const std::size_t step = name == std::wstring(L"cut.mdl") ? 1 : 97;
        // Size 0, the empty file, is included and the whole file is not, as that one would load.
        for (std::size_t size = 0; size < whole.size(); size += step) {
            WriteModelBytes(common::ToUtf8(name), whole.substr(0, size));
            EXPECT_THROW(models::LoadModelFile(name), std::exception) << size;
        }
    }
}

TEST_F(ModelValidationTest, ABoneReadTwiceOrTooDeepIsRefused) {
    const auto model = models_test::MakeFullModel();
    models::SaveModelFile(model, L"twice.xmdl");
    std::string text = ReadModelBytes("twice.xmdl");
    // The gun, second child of the root, becomes a reference to the hull, its first child.
    const std::size_t gun = text.find("<item class_id_reference=\"1\" object_id=\"_3\">");
    ASSERT_NE(gun, std::string::npos);
    // The search passes the gun's Animated element first and takes the item end after it; 7 is the
    // length of "</item>", so the closing tag is replaced too.
    const std::size_t end = text.find("</item>", text.find("<Animated>", gun)) + 7;
    // A reference makes the archive hand back the bone it already read as _1, which would put the
    // hull into the root's Childs twice.
    text.replace(gun, end - gun,
                 "<item class_id_reference=\"1\" object_id_reference=\"_1\"></item>");
    WriteModelBytes("twice.xmdl", text);
    try {
        models::LoadModelFile(L"twice.xmdl");
        ADD_FAILURE() << "loaded";
    } catch (const boost::archive::archive_exception& error) {
        EXPECT_NE(std::string(error.what()).find("bone referred to twice"), std::string::npos)
            << error.what();
    }

    boost::intrusive_ptr<models::Model> deep(new models::Model(L"deep"));
    deep->RootBone = MakeBone(L"b", 0, math::mat4x4());
    models::Bone* tip = deep->RootBone.get();
    for (int id = 1; id <= models::Bone::kMaxDepth; ++id) {
        tip->Childs.push_back(MakeBone(L"b", id, math::mat4x4()));
        tip = tip->Childs.back().get();
    }
    // The root plus kMaxDepth descendants. The count agrees with the chain, so depth is the one
    // thing wrong with this model.
    deep->BoneCount = models::Bone::kMaxDepth + 1;
    models::SaveModelFile(deep, L"deep.mdl");
    try {
        models::LoadModelFile(L"deep.mdl");
        ADD_FAILURE() << "loaded";
    } catch (const boost::archive::archive_exception& error) {
        EXPECT_NE(std::string(error.what()).find("too deep"), std::string::npos) << error.what();
    }
    // One level less is a hierarchy like any other.
    tip = deep->RootBone.get();
    // Stops at the bone whose child has no children. In a chain 0-1-2 that is bone 1, and clearing
    // its Childs drops bone 2; BoneCount must then go down by one as well.
    while (tip->Childs[0]->Childs.size() == 1)
        tip = tip->Childs[0].get();
    tip->Childs.clear();
    deep->BoneCount = models::Bone::kMaxDepth;
    models::SaveModelFile(deep, L"deep.mdl");
    EXPECT_EQ(models::LoadModelFile(L"deep.mdl")->BoneCount, models::Bone::kMaxDepth);
}

} // namespace
