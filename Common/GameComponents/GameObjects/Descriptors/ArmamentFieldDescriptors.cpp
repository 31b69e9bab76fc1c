/*
 * Builds the editor trees for an armament, its guns and its turrets. Each maker wraps one object
 * in a StructFieldDescriptor and adds children for its members in the order the editor shows them;
 * the armament's maker reaches the other two through the lambdas of its gun and turret lists. The
 * trees refer to the described objects by address, so those objects must outlive them. Elements
 * inserted later come from the shared item descriptors at the end, which are built on the same gun
 * and turret makers.
 */
#include "Common/GameComponents/GameObjects/Descriptors/ArmamentFieldDescriptors.h"

#include "Common/BaseComponents/Locale/StringTable.h"
#include "Common/GameComponents/FieldDescriptors/FieldDescriptorMakers.h"
#include "Common/GameComponents/GameObjects/Descriptors/ConvertingFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descriptors/DescEnumTables.h"
#include "Common/GameComponents/GameObjects/Descriptors/FileKinds.h"
#include "Common/GameComponents/GameObjects/Descriptors/StructureLists.h"

#include <cfloat>
#include <climits>
#include <utility>

namespace objects::descriptors {

using common::ArrayFieldDescriptor;
using common::StructFieldDescriptor;
using common::FieldDescriptorHelper::CreateArrayFieldDescriptor;
using common::FieldDescriptorHelper::CreateBoolFieldDescriptor;
using common::FieldDescriptorHelper::CreateEnumFieldDescriptor;
using common::FieldDescriptorHelper::CreateNumericFieldDescriptor;
using common::FieldDescriptorHelper::CreateScaledFieldDescriptor;
using common::FieldDescriptorHelper::CreateValueFieldDescriptor;

// A nonempty string table entry for NameId wins; otherwise the gun's own Name is used. The result
// is a copy, so it does not depend on the table or the gun afterwards.
std::wstring GetGunDisplayName(const GunDescriptor& gun) {
    const std::wstring& localized = StringTable::Instance().GetString(gun.NameId);
    return localized.empty() ? gun.Name : localized;
}

// Children added here must describe members inside the armament, because
// StructFieldDescriptor::SetData shifts each child by the distance the structure moved: if the
// armament goes from address 1000 to 5000, a member at 1040 is rebound to 5040. The caller owns
// the returned tree, not the armament.
std::unique_ptr<StructFieldDescriptor> CreateArmamentFieldDescriptor(ArmamentDesc& armament,
                                                                     std::wstring name) {
    auto structure = std::make_unique<StructFieldDescriptor>(&armament, std::move(name));
    structure->AddField(
        CreateNumericFieldDescriptor<int>(&armament.Ammo1, L"Ammo1", 1, 0, INT_MAX));
    structure->AddField(
        CreateNumericFieldDescriptor<int>(&armament.Ammo2, L"Ammo2", 1, 0, INT_MAX));
    // The lambda describes the guns already in the list and labels each with its display name as
    // it is at that moment. A gun inserted later is made through GunItemDescriptor and takes the
    // name passed to InsertItem instead.
    structure->AddField(CreateArrayFieldDescriptor(
        armament.GunDescs, L"Guns", L"Gun", GunItemDescriptor(),
        ArrayFieldDescriptor::GrowableStructures,
        [](GunDescriptor& gun) { return CreateGunFieldDescriptor(gun, GetGunDisplayName(gun)); }));
    // A turret is labelled with its own Name alone; unlike a gun, it has no string table lookup.
    structure->AddField(CreateArrayFieldDescriptor(
        armament.TurretDescs, L"Turrets", L"Turret", TurretItemDescriptor(),
        ArrayFieldDescriptor::GrowableStructures,
        [](TurretDescriptor& turret) { return CreateTurretFieldDescriptor(turret, turret.Name); }));
    structure->AddField(CreateTimeFieldDescriptor(&armament.FiringTimeOut, L"FiringTimeOut"));
    // The full int range, so negative numbers are offered here, unlike for Ammo1 and Ammo2, which
    // begin at 0.
    structure->AddField(CreateNumericFieldDescriptor<int>(&armament.NumberOfTries, L"NumberOfTries",
                                                          1, INT_MIN, INT_MAX));
    // This coefficient and the next run from 0 to 1 in steps of 0.05, so 20 steps cross the whole
    // range.
    structure->AddField(CreateNumericFieldDescriptor<float>(
        &armament.DispersionDecCoef, L"DispersionDecCoef", 0.05f, 0.0f, 1.0f));
    structure->AddField(CreateNumericFieldDescriptor<float>(
        &armament.BurstReloadDecCoef, L"BurstReloadDecCoef", 0.05f, 0.0f, 1.0f));
    structure->AddField(
        CreateBoolFieldDescriptor(&armament.GrenadeSecondaryFire, L"GrenadeSecondaryFire"));
    return structure;
}

// Time, speed and angle members go through their own makers, which are given no step or range
// here, while plain numbers state theirs at the call. Pick the maker by the unit a member is
// stored in: a plain numeric field shows and stores the raw value without conversion.
std::unique_ptr<StructFieldDescriptor> CreateGunFieldDescriptor(GunDescriptor& gun,
                                                                std::wstring name) {
    auto s = std::make_unique<StructFieldDescriptor>(&gun, std::move(name));
    s->AddField(CreateValueFieldDescriptor(&gun.Name, L"Name"));
    s->AddField(CreateNumericFieldDescriptor<int>(&gun.NameId, L"NameId", 1, -1, INT_MAX));
    s->AddField(CreateNumericFieldDescriptor<float>(&gun.Damage, L"Damage", 1.0f, 0.0f, FLT_MAX));
    s->AddField(
        CreateNumericFieldDescriptor<float>(&gun.Caliber, L"Caliber", 0.01f, 0.0f, FLT_MAX));
    s->AddField(
        CreateNumericFieldDescriptor<float>(&gun.Accuracy, L"Accuracy", 0.01f, 0.0f, FLT_MAX));
    s->AddField(CreateSpeedFieldDescriptor(&gun.Speed, L"Speed"));
    // Ten steps of 0.01 go from 0 to the maximum of 0.1.
    s->AddField(
        CreateNumericFieldDescriptor<float>(&gun.RockPower, L"RockPower", 0.01f, 0.0f, 0.1f));
    s->AddField(CreateBoolFieldDescriptor(&gun.CanFireDirect, L"CanFireDirect"));
    s->AddField(CreateBoolFieldDescriptor(&gun.CanFireBallistic, L"CanFireBallistic"));
    s->AddField(CreateBoolFieldDescriptor(&gun.CanFireZenith, L"CanFireZenith"));
    s->AddField(CreateBoolFieldDescriptor(&gun.DirectOrder, L"DirectOrder"));
    s->AddField(CreateBoolFieldDescriptor(&gun.IsBazooka, L"IsBazooka"));
    s->AddField(CreateTimeFieldDescriptor(&gun.ReloadTime, L"ReloadTime"));
    s->AddField(CreateTimeFieldDescriptor(&gun.BurstReloadTime, L"BurstReloadTime"));
    s->AddField(CreateTimeFieldDescriptor(&gun.DelayTime, L"DelayTime"));
    s->AddField(CreateNumericFieldDescriptor<int>(&gun.BurstShots, L"BurstShots", 1, 0, INT_MAX));
    s->AddField(
        CreateNumericFieldDescriptor<int>(&gun.BurstDispersion, L"BurstDispersion", 1, 0, INT_MAX));
    s->AddField(
        CreateScaledFieldDescriptor(&gun.RecoilSpeed, L"RecoilSpeed", 1.0f, 0.1f, 0.0f, FLT_MAX));
    s->AddField(
        CreateScaledFieldDescriptor(&gun.RecoilSpring, L"RecoilSpring", 1.0f, 0.1f, 0.0f, FLT_MAX));
    s->AddField(CreateEnumFieldDescriptor(&gun.UseAmmo, L"UseAmmo", AmmoItems()));
    // The lowest amount offered is 1, as for MinShooting below, whereas BurstShots may go down to
    // 0.
    s->AddField(CreateNumericFieldDescriptor<int>(&gun.AmmoAmount, L"AmmoAmount", 1, 1, INT_MAX));
    // Existing locators show from 0 up; one added through the list takes the shared item
    // descriptor's full range.
    s->AddField(CreateArrayFieldDescriptor(gun.FireLocators, L"FireLocators", L"FireLocator",
                                           common::FieldDescriptorHelper::SharedIntItemDescriptor(),
                                           ArrayFieldDescriptor::PlainValues, [](int& locator) {
                                               // The descriptor keeps the address of this vector
                                               // element. Growing FireLocators can move its
                                               // elements, after which a kept address has to be
                                               // rebound through SetData before it is used.
                                               return CreateNumericFieldDescriptor<int>(
                                                   &locator, L"FireLocator", 1, 0, INT_MAX);
                                           }));
    s->AddField(
        CreateEnumFieldDescriptor(&gun.DefaultFireType, L"DefaultFireType", FireTypeItems()));
    // The lower bound is -FLT_MAX because FLT_MIN is the smallest positive normal float, not the
    // most negative one. The five dead zone and radius fields from here on share these bounds, so
    // negative values are offered too.
    s->AddField(CreateNumericFieldDescriptor<float>(&gun.DirectDeadZone, L"DirectDeadZone", 1.0f,
                                                    -FLT_MAX, FLT_MAX));
    s->AddField(CreateNumericFieldDescriptor<float>(&gun.DirectMaxRadius, L"DirectMaxRadius", 1.0f,
                                                    -FLT_MAX, FLT_MAX));
    s->AddField(CreateNumericFieldDescriptor<float>(&gun.BallisticDeadZone, L"BallisticDeadZone",
                                                    1.0f, -FLT_MAX, FLT_MAX));
    s->AddField(CreateNumericFieldDescriptor<float>(&gun.BallisticMaxRadius, L"BallisticMaxRadius",
                                                    1.0f, -FLT_MAX, FLT_MAX));
    s->AddField(CreateNumericFieldDescriptor<float>(&gun.ZenithMaxRadius, L"ZenithMaxRadius", 1.0f,
                                                    -FLT_MAX, FLT_MAX));
    s->AddField(CreateAngleFieldDescriptor(&gun.LeftFiringSector, L"LeftFiringSector"));
    s->AddField(CreateAngleFieldDescriptor(&gun.RightFiringSector, L"RightFiringSector"));
    // The field is named TurretIndex while the member is TurretNumber, so a search for one name
    // misses the other. The minimum of -1, here and for the two locators below, admits one value
    // under 0 that the existing FireLocators elements do not offer.
    s->AddField(
        CreateNumericFieldDescriptor<int>(&gun.TurretNumber, L"TurretIndex", 1, -1, INT_MAX));
    s->AddField(
        CreateNumericFieldDescriptor<int>(&gun.StockLocator, L"StockLocator", 1, -1, INT_MAX));
    s->AddField(
        CreateNumericFieldDescriptor<int>(&gun.BarrelLocator, L"BarrelLocator", 1, -1, INT_MAX));
    s->AddField(CreateAngleFieldDescriptor(&gun.StockDirectAngle, L"StockDirectAngle"));
    s->AddField(CreateAngleFieldDescriptor(&gun.StockBallisticAngle, L"StockBallisticAngle"));
    s->AddField(CreateAngleFieldDescriptor(&gun.StockZenithAngle, L"StockZenithAngle"));
    s->AddField(CreateAngleFieldDescriptor(&gun.StockRotationSpeed, L"StockRotationSpeed"));
    // The starting folder is the particle kind's own. The next two fields share DescFileKind, so
    // each has to name its folder itself: Detonations and Mobile/Shells.
    s->AddField(CreateFileListFieldDescriptor(gun.Particles, L"Particles", L"Particle",
                                              ParticleSystemFileKind(),
                                              ParticleSystemFileKind().GetInitialFolder()));
    s->AddField(CreateFileFieldDescriptor(&gun.DetonationDesc, L"DetonationDescName",
                                          DescFileKind(), L"Detonations"));
    s->AddField(
        CreateFileFieldDescriptor(&gun.ShellDesc, L"ShellDesc", DescFileKind(), L"Mobile/Shells"));
    s->AddField(CreateValueFieldDescriptor(&gun.Sound, L"SoundScheme"));
    s->AddField(CreateNumericFieldDescriptor<int>(&gun.MinShooting, L"MinShooting", 1, 1, INT_MAX));
    s->AddField(CreateNumericFieldDescriptor<float>(&gun.ReloadTimeIncCoef, L"ReloadTimeIncCoef",
                                                    0.1f, 0.0f, FLT_MAX));
    return s;
}

// The label is a separate string taken by value and moved into the descriptor; the Name child
// added below refers to the turret's own text, so editing that child does not write to the label.
std::unique_ptr<StructFieldDescriptor> CreateTurretFieldDescriptor(TurretDescriptor& turret,
                                                                   std::wstring name) {
    auto s = std::make_unique<StructFieldDescriptor>(&turret, std::move(name));
    s->AddField(CreateValueFieldDescriptor(&turret.Name, L"Name"));
    s->AddField(
        CreateNumericFieldDescriptor<int>(&turret.BaseLocator, L"BaseLocator", 1, -1, INT_MAX));
    s->AddField(CreateAngleFieldDescriptor(&turret.TurnLeftAngle, L"TurnLeftAngle"));
    s->AddField(CreateAngleFieldDescriptor(&turret.TurnRightAngle, L"TurnRightAngle"));
    s->AddField(CreateAngleFieldDescriptor(&turret.RotationSpeed, L"RotationSpeed"));
    s->AddField(CreateTimeFieldDescriptor(&turret.WaitingCommandTime, L"WaitingCommandTime"));
    s->AddField(CreateValueFieldDescriptor(&turret.TurnTurretSound, L"TurnTurretSound"));
    return s;
}

// Created on the first call and kept until exit, so one instance can serve the gun list of every
// armament. No newItem is passed, so an inserted gun starts as a value-initialized GunDescriptor.
const common::FieldDescriptorHelper::VectorItemDescriptor<GunDescriptor>& GunItemDescriptor() {
    // CreateGunFieldDescriptor does not fit the Maker type itself, since it takes the name by
    // value and returns a StructFieldDescriptor pointer; DescribeElement provides a function that
    // does.
    static const common::FieldDescriptorHelper::VectorItemDescriptor<GunDescriptor> items(
        &DescribeElement<GunDescriptor, &CreateGunFieldDescriptor>);
    return items;
}

// The turret counterpart of GunItemDescriptor. Its methods take the container as void* and cast it
// without a check, so it may only be paired with a std::vector<TurretDescriptor>.
const common::FieldDescriptorHelper::VectorItemDescriptor<TurretDescriptor>&
TurretItemDescriptor() {
    static const common::FieldDescriptorHelper::VectorItemDescriptor<TurretDescriptor> items(
        &DescribeElement<TurretDescriptor, &CreateTurretFieldDescriptor>);
    return items;
}

} // namespace objects::descriptors
