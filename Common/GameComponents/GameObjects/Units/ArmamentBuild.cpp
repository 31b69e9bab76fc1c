/*
 * Binds an armament to its desc and model and works out what the owner gets from it: bones to turn
 * and ability and fire bits. The size of the priority table is checked before the binding, the
 * locators and shell descs after it, one descriptor at a time, and a failed check throws and ends
 * the build. The bone lists grow in descriptor order, so a position in them is also the position
 * of the turret or gun.
 */
#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShellDesc.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/ObjectModel.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"

namespace objects {

namespace {

// The bone carrying a named locator (-1 when none is named); a named locator must be valid and
// carried by a bone.
std::int32_t ArmamentLocatorBone(const ObjectModel& model, int locator, const wchar_t* message,
                                 const std::wstring& descName) {
    if (locator < 0) return -1;
    const int bone = model.GetAttachedLocatorBone(locator);
    if (!model.IsValidLocator(locator) || bone < 0)
        throw COMMON_FAILURE(message) % locator % descName;
    return bone;
}

// A desc that fails to load with a common::exception counts as not being a shell, so both cases
// end in the same message with the desc's name.
void CheckArmamentShellDesc(const GunDescriptor& gun, std::size_t index) {
    if (gun.ShellDesc.empty())
        throw COMMON_FAILURE(L"Empty ShellDesc for Gun(%i)") % static_cast<int>(index);
    bool isShell = false;
    try {
        isShell = dynamic_cast<const ShellDesc*>(GetDesc(gun.ShellDesc).get()) != nullptr;
    } catch (const common::exception&) { isShell = false; }
    if (!isShell) throw COMMON_FAILURE(L"Incorrect ShellDesc %s") % gun.ShellDesc;
}

} // namespace

ArmamentBones BuildArmament(Armament& armament, const ArmamentDesc& desc, const ObjectModel& model,
                            const std::wstring& descName) {
    ArmamentBones built;
    // Leaves before Initialize, so the armament of a desc without guns stays as the caller passed
    // it.
    if (desc.GunDescs.empty()) return built;
    if (desc.PriorityTable.size() != ArmamentDesc::PriorityRows)
        throw COMMON_FAILURE(L"Incorrect PriorityTable size in %s") % descName;

    // From here on a failed check leaves the armament bound although the caller gets no bones.
    armament.Initialize(desc, model);

    for (const TurretDescriptor& turret : desc.TurretDescs) {
        built.TurretBaseBones.push_back(ArmamentLocatorBone(
            model, turret.BaseLocator, L"Incorrect BaseLocator(%i) in %s", descName));
    }

    // Multi-shot guns that play the same shot sound share it.
    const std::wstring* burstSound = nullptr;
    for (std::size_t i = 0; i < desc.GunDescs.size(); ++i) {
        const GunDescriptor& gun = desc.GunDescs[i];
        // The -1 of a gun without a barrel or stock is pushed too; without it the later guns would
        // slip to wrong positions.
        built.BarrelBones.push_back(ArmamentLocatorBone(
            model, gun.BarrelLocator, L"Incorrect BarrelLocator(%i) in %s", descName));
        built.StockBones.push_back(ArmamentLocatorBone(
            model, gun.StockLocator, L"Incorrect StockLocator(%i) in %s", descName));
        for (int locator : gun.FireLocators) {
            if (!model.IsValidLocator(locator))
                throw COMMON_FAILURE(L"Incorrect PartSysLocator(%i) in %s") % locator % descName;
        }
        if (gun.CanFireDirect) built.AbilityFlags |= armament_abilities::kDirectFire;
        if (gun.CanFireBallistic) {
            CheckArmamentShellDesc(gun, i);
            built.AbilityFlags |= armament_abilities::kBallisticFire;
        }
        if (gun.CanFireZenith) built.AbilityFlags |= armament_abilities::kZenithFire;
        if (gun.BurstShots > 1 && !gun.Sound.empty()) {
            if (burstSound == nullptr)
                burstSound = &gun.Sound;
            else if (*burstSound == gun.Sound)
                built.FireFlags |= kSharedBurstSoundFireFlag;
        }
    }
    // Given once for the whole armament, whichever fire modes its guns have.
    built.AbilityFlags |= armament_abilities::kCanFire;
    return built;
}

} // namespace objects
