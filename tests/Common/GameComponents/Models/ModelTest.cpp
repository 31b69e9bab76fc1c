#include "Common/GameComponents/Models/Model.h"

#include "Common/BaseComponents/Common/Exception.h"

#include <gtest/gtest.h>

namespace {

models::Model Sample() {
    models::Model model(L"tank.xmdl");
    model.Groups = {{L"Body", {0}}, {L"gun", {1}}, {L"body", {2}}};
    model.DamageZones.resize(1);
    model.DamageZones[0].Name = L"damagezone_Turret";
    model.Locators.resize(2);
    model.Locators[0].Name = L"locator_engine";
    model.Locators[0].ParentBone = 4;
    model.Locators[1].Name = L"pivot_a";
    model.Locators[1].ParentBone = 2;
    model.Locators[1].Type = 0;
    model.Animation.Tracks.resize(1);
    model.Animation.Tracks[0].Name = L"Move_Running";
    return model;
}

TEST(Model, NameLookupsIgnoreLetterCaseAndTakeTheFirst) {
    const models::Model model = Sample();
    EXPECT_EQ(model.FindGroupIndex(L"BODY"), 0);
    EXPECT_EQ(model.FindGroupIndex(L"track"), -1);
    EXPECT_EQ(model.FindDamageZoneIndex(L"damagezone_turret"), 0);
    EXPECT_EQ(model.FindLocatorIndex(L"PIVOT_A"), 1);
    EXPECT_EQ(model.FindAnimationTrackIndex(L"move_running"), 0);
    EXPECT_EQ(models::Model().FindLocatorIndex(L"pivot_a"), -1);
}

TEST(Model, LocatorBonesAndGroupIndices) {
    const models::Model model = Sample();
    EXPECT_EQ(model.GetLocatorParentBone(-1), -1);
    EXPECT_EQ(model.GetLocatorParentBone(0), 4);
    EXPECT_EQ(model.GetAttachedLocatorBone(0), -1); // type 2: not attached
    EXPECT_EQ(model.GetAttachedLocatorBone(1), 2);
    EXPECT_EQ(model.GetGroup(1).Name, L"gun");
    for (int index : {-1, 3}) {
        try {
            model.GetGroup(index);
            ADD_FAILURE() << index;
        } catch (const common::failure& error) {
            const std::wstring expected =
                L"Incorrect GroupId(" + std::to_wstring(index) + L") for Model(tank.xmdl)";
            const std::wstring text = error.GetText();
            EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
        }
    }
}

} // namespace
