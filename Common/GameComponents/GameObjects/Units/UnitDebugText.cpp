// The debug lines of a unit on the screen log.
#include <cstdint>
#include <string>

#include <boost/format.hpp>

#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace objects {

namespace {

// The names the lines show, by value; the gun states 3 to 5 and beyond the grenade have none.
constexpr const wchar_t* kDebugMovingStateNames[UMS_Count] = {
    L"UMS_Stopped",        L"UMS_Pathfinding",  L"UMS_PathfindingFailed", L"UMS_PathBlocked",
    L"UMS_ReachedGoal",    L"UMS_Accelerating", L"UMS_Slowdown",          L"UMS_NewCommand",
    L"UMS_Braking",        L"UMS_Suspended",    L"UMS_Suspending",        L"UMS_Turning",
    L"UMS_TurningOnPlace", L"UMS_Moving",       L"UMS_NotMovable"};
// A name's position is the state's value, so GS_Aiming has to stay at index 6 and a new state
// needs its name at the matching place. Surplus names fail to compile, but a missing one leaves a
// null pointer at the end, which the string concatenation in DrawDebugText can't take.
constexpr const wchar_t* kDebugGunStateNames[Armament::GS_Count] = {L"GS_Idle",
                                                                    L"GS_Aimed",
                                                                    L"GS_MoveToDirect",
                                                                    L"",
                                                                    L"",
                                                                    L"",
                                                                    L"GS_Aiming",
                                                                    L"GS_AimFailed",
                                                                    L"GS_Reverse",
                                                                    L"GS_Ready",
                                                                    L"GS_TryToFire",
                                                                    L"GS_Grenade",
                                                                    L""};

// The table's length is deduced from the array, so the bounds check follows each table's own size.
// A value outside it gives empty text instead of a read past the end: with the moving states, 14
// gives UMS_NotMovable and -1 gives nothing.
template <std::size_t Count>
const wchar_t* DebugName(const wchar_t* const (&names)[Count], std::int32_t value) {
    return value >= 0 && static_cast<std::size_t>(value) < Count ? names[value] : L"";
}

} // namespace

void Unit::DrawDebugText() {
    GameObject::DrawDebugText();
    render::Renderer* renderer = ::GetRenderer();
    if (renderer == nullptr) return;
    auto line = [renderer](const boost::wformat& text) { renderer->ScreenLogError(text.str()); };
    if (CanFire()) {
        line(boost::wformat(L"UnitAmmo: %d/%d") % Armament.Ammo1 % Armament.Ammo2);
        // front() needs at least one gun, so the list is tested even though CanFire() has passed.
        // The gun lines describe the first gun alone.
        if (!Armament.Guns.empty()) {
            const Armament::Gun& gun = Armament.Guns.front();
            renderer->ScreenLogError(std::wstring(L"Gun state: ") +
                                     DebugName(kDebugGunStateNames, gun.Next.State));
            // The pointer has to be tested before the Id is read; a target whose Id is 0 gets no
            // line.
            if (gun.TargetObject && gun.TargetObject->Id != 0)
                line(boost::wformat(L"TargetObject Id: %d") % gun.TargetObject->Id);
        }
    } else {
        renderer->ScreenLogError(L"Can't fire");
    }
    // Like the gun state above, this is read from the next state and not from the current one.
    renderer->ScreenLogError(std::wstring(L"Moving state: ") +
                             DebugName(kDebugMovingStateNames, NextUnitState().MovingState));
    line(boost::wformat(L"MovingFlags: 0x%08x") % MovingFlags);
    line(boost::wformat(L"GameObjectFlags: 0x%08x") % GameObjectFlags);
    line(boost::wformat(L"AimingWholeUnitState: %d") % AimingWholeUnitState);
}

} // namespace objects
