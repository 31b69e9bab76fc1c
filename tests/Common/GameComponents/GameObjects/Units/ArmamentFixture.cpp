/*
 * Builds the small model and desc that the armament tests share. The model is a single chain of
 * four bones with five locators, and the desc refers to those locators by their index, so the
 * order in which they are added has to match the constants in the header. The callers get a new
 * model or desc from each call and may change it freely. The numbers are chosen so that bearings,
 * angles and ammunition costs can be worked out by hand.
 */
#include "ArmamentFixture.h"

#include <cmath>
#include <memory>

#include "Common/GameComponents/Models/Bone.h"

namespace armament_testing {

namespace {

std::unique_ptr<models::Bone> ArmamentTestBone(const wchar_t* name, int id) {
    auto bone = std::make_unique<models::Bone>();
    bone->Name = name;
    bone->Id = id;
    return bone;
}

// The locator's index is its place in the list, so a new one belongs at the end, together with its
// constant. A negative bone makes a locator that no bone carries.
void AddArmamentTestLocator(models::Model& model, const wchar_t* name, int bone,
                            const math::mat4x4& transform) {
    models::Locator locator;
    locator.Name = name;
    locator.ParentBone = bone;
    locator.Type = bone >= 0 ? 0 : 2;
    locator.Transform = transform;
    model.Locators.push_back(locator);
}

math::mat4x4 ArmamentTestTranslation(float x, float y, float z) {
    math::mat4x4 m;
    m.SetTranslation({x, y, z});
    return m;
}

} // namespace

boost::intrusive_ptr<models::Model> ArmamentTestModel() {
    boost::intrusive_ptr<models::Model> model(new models::Model(L"gun.xmdl"));
    // The chain is put together from the barrel upwards, because a bone is moved into its parent
    // and its local pointer is empty afterwards.
    auto stock = ArmamentTestBone(L"stock", 2);
    stock->Childs.push_back(ArmamentTestBone(L"barrel", 3));
    auto turret = ArmamentTestBone(L"turret", 1);
    turret->Childs.push_back(std::move(stock));
    model->RootBone = ArmamentTestBone(L"root", 0);
    model->RootBone->Childs.push_back(std::move(turret));
    // Set by hand, so it has to follow any bone added to the chain above.
    model->BoneCount = 4;

    AddArmamentTestLocator(*model, L"base", 1, ArmamentTestTranslation(0, 1, 0));
    math::mat4x4 raised; // +Z turned up by the elevation about X
    // The third row is where +Z ends up: with 0.2 it becomes about (0, 0.199, 0.980), which gives
    // back an elevation of 0.2.
    raised.data[1][1] = std::cos(kStockElevation);
    raised.data[1][2] = -std::sin(kStockElevation);
    raised.data[2][1] = std::sin(kStockElevation);
    raised.data[2][2] = std::cos(kStockElevation);
    AddArmamentTestLocator(*model, L"stock", 2, raised);
    AddArmamentTestLocator(*model, L"barrel", 3, math::mat4x4());
    // Equal x and z give the bearing: atan2(2, 2) is pi/4. The height of 1 plays no part in it.
    AddArmamentTestLocator(*model, L"fire", 3, ArmamentTestTranslation(2, 1, 2));
    AddArmamentTestLocator(*model, L"loose", -1, math::mat4x4());
    return model;
}

boost::intrusive_ptr<models::Model> ArmamentTestModelWithHull() {
    boost::intrusive_ptr<models::Model> model = ArmamentTestModel();
    // The box is given by its centre and half sizes, so 1 on each axis makes it 2 wide.
    model->Box = math::box(math::vec3::ZERO, {1.0f, 1.0f, 1.0f});
    models::DamageZone hull;
    hull.Name = L"hull";
    hull.Box = model->Box;
    model->DamageZones.push_back(hull);
    return model;
}

objects::ArmamentDesc ArmamentTestDesc() {
    objects::ArmamentDesc desc;
    objects::TurretDescriptor turret;
    turret.BaseLocator = kBaseLocator;
    turret.WaitingCommandTime = 5;
    desc.TurretDescs = {turret};

    objects::GunDescriptor main;
    main.TurretNumber = 0;
    main.FireLocators = {kFireLocator};
    main.StockLocator = kStockLocator;
    main.BarrelLocator = kBarrelLocator;
    main.MinShooting = 2;
    main.ReloadTimeIncCoef = 0.5f;
    main.BurstShots = 3;
    main.BurstDispersion = 2;
    main.AmmoAmount = 2; // a burst takes (3 + 2) x 2 = 10 of Ammo1
    main.DefaultFireType = 1;

    objects::GunDescriptor hull;
    // It shares the main gun's fire locator but names no stock or barrel, so the tests expect -1
    // for those bones.
    hull.FireLocators = {kFireLocator};
    hull.UseAmmo = 1;
    hull.BurstDispersion = 5; // not for a single shot: a burst takes 1 of Ammo2

    desc.GunDescs = {main, hull};
    desc.PriorityTable.assign(objects::ArmamentDesc::PriorityRows, {1.0f, 1.0f});
    // Exactly one full burst of the main gun, so a single round less already leaves it unable to
    // fire.
    desc.Ammo1 = 10;
    desc.Ammo2 = 4;
    return desc;
}

} // namespace armament_testing
