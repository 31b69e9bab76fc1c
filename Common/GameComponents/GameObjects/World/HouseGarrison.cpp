// Soldiers leaving the house (the unload orders, where they step out, the fallen and stormers who
// give up) and storming soldiers taking it when its garrison is gone.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/World/House.h"

namespace objects {

namespace {

using HouseOrderState = GameObjectCommand::State;

constexpr const wchar_t* kHouseCaptureSound = L"Capture";
// Soldiers put out without an entrance stand on rings of six around the house: the first
// this much inside the bounding radius, each further one wider.
constexpr float kHouseRingInset = 4.0f;
// For an unhurt soldier and a radius of 20, leaving out the random part, the rings lie at 16, 18,
// 20 and 22.
constexpr float kHouseRingStep = 2.0f;
constexpr int kHouseRings = 4;
constexpr int kHouseRingPoints = 6;
// Leaving by the entrance, a soldier walks this far on.
constexpr float kHouseEntranceWalk = 5.0f;
// A wounded soldier's health keeps 0.5 plus a draw of this much per unit of the draw.
constexpr float kHouseWoundedDraw = 1.0f / 65534.0f;

float HouseSignedDraw() {
    return math::GetGameRandom().NextSignedFloat(1.0f);
}

math::mat4x4 HouseExitPlacement(float angle, const math::vec3& point) {
    math::mat4x4 matrix;
    matrix.RotationAxis(math::vec3::UNIT_Y, angle);
    matrix.SetTranslation(point);
    return matrix;
}

} // namespace

// Only places the unit on the map; callers have already taken it off the garrison or assault list.
// Side, position and target are accepted but have no effect here.
void House::UnloadUnit(const GameObjectPtr& unit, UnloadHealth health, UnloadSide,
                       const math::vec3&, UnloadTarget) {
    const bool wounded = health == UnloadHealth::Damaged;
    if (wounded) {
        // The draw runs from 0 to 32766, so the factor goes from 0.5 to just under 1: a wounded
        // soldier keeps at least half of the health he had.
        unit->Health *=
            0.5f + static_cast<float>(math::GetGameRandom().Next(32767)) * kHouseWoundedDraw;
        unit->SetFlags(object_flags::kValuesChanged);
    }
    GameObjectFlags |= kGarrisonChanged;
    const Transformation& next = NextState().Transformation;
    const math::vec3 centre = next.GetPosition();
    const float radius = GetDesc().BoundingRadius;
    // The exit angle varies by up to an eighth of a turn to either side of the house's heading.
    const float angle = -next.GetHeading() - HouseSignedDraw() * math::PI * 0.25f;
    // The wounded end up close to the house: for a radius of 20 the distance is 6 give or take 2,
    // against 20 give or take 2 for the others. The entrance path ignores it, but dropping the
    // draw would shift later values of the shared game random.
    float distance = (wounded ? 0.3f : 1.0f) * radius + HouseSignedDraw() * radius * 0.1f;

    const std::int32_t entrance = GetHouseDesc().EntranceLocator;
    // A house with a usable entrance sends its soldiers through it; otherwise the search on the
    // rings below takes over.
    if (entrance != -1 && GetModel().IsValidLocator(entrance)) {
        const math::vec3 door =
            GetModel().GetLocatorPosition(entrance).Transformed(next.GetMatrix());
        unit->ExitContainer(HouseExitPlacement(angle, door), this);
        // Ends the connection made for the unloading, so that a waiting unload order can start.
        Disconnect();
        if (Unit* soldier = AsUnit(unit.get())) {
            const math::vec3 away(std::cos(angle) * kHouseEntranceWalk, 0.0f,
                                  std::sin(angle) * kHouseEntranceWalk);
            // The unit has left its container at the door before it is told to walk. Members that
            // are not units stay at the door.
            soldier->StartMoving(door + away, 0.0f, false);
        }
        return;
    }

    const float start = HouseSignedDraw() * math::PI;
    distance -= kHouseRingInset;
    const Unit* walker = AsUnit(unit.get());
    math::vec3 point = centre;
    bool found = false;
    for (int ring = 0; ring < kHouseRings && !found; ++ring) {
        // Six points, 60 degrees apart, are tried from a random starting angle before the ring
        // widens.
        for (int k = kHouseRingPoints; k >= 1 && !found; --k) {
            const float around =
                static_cast<float>(k) * 2.0f * math::PI / static_cast<float>(kHouseRingPoints) +
                start;
            point =
                centre + math::vec3(std::cos(around) * distance, 0.0f, std::sin(around) * distance);
            // Objects that are not units take the first point. If all 24 points are blocked for a
            // unit, the last one tried is used, so the soldier gets out in any case.
            found = walker == nullptr || walker->IsPointPassable(point);
        }
        distance += kHouseRingStep;
    }
    unit->ExitContainer(HouseExitPlacement(angle, point), this);
    Disconnect();
}

void House::ExecuteUnload(GameObjectCommand& order, const GameObjectPtr& soldier) {
    const HouseOrderState state = order.GetState();
    if (state == HouseOrderState::New) {
        // One soldier leaves at a time.
        if (IsConnected()) return;
        order.SetState(HouseOrderState::Running);
        Connect(soldier);
        return;
    }
    if (state != HouseOrderState::Running && state != HouseOrderState::Interrupted) return;
    // An interruption ends the order only when no one is connected; a soldier already on his way
    // out still leaves.
    if (state == HouseOrderState::Interrupted && !IsConnected()) {
        Disconnect();
        order.SetState(HouseOrderState::Done);
        return;
    }
    // The timer is lowered before the test: from 3, the soldier steps out on the third call.
    if (--UnloadTimer > 0) return;
    // A soldier who is no longer inside (he left or died meanwhile) is not put out again.
    if (AsUnit(soldier.get()) != nullptr && Garrison.Contains(soldier.get())) {
        PutOutOfGarrison(soldier, UnloadHealth::Intact);
        UpdateGarrison();
    }
    // UnloadUnit has disconnected already if the soldier went out; this call covers the one who
    // was no longer inside.
    Disconnect();
    order.SetState(HouseOrderState::Done);
}

// Empties the house from the last member to the first, one per run of the timer, and connects the
// next as soon as one is out.
void House::ExecuteUnloadAll(GameObjectCommand& order) {
    const HouseOrderState state = order.GetState();
    if (state == HouseOrderState::New) {
        if (IsConnected()) return;
        if (Garrison.GetCount() == 0) {
            order.SetState(HouseOrderState::Done);
            return;
        }
        order.SetState(HouseOrderState::Running);
        Connect(Garrison.Members.back());
        return;
    }
    if (state != HouseOrderState::Running && state != HouseOrderState::Interrupted) return;
    const bool interrupted = state == HouseOrderState::Interrupted;
    if (interrupted && !IsConnected()) {
        Disconnect();
        order.SetState(HouseOrderState::Done);
        return;
    }
    // The garrison can be emptied by other means between calls, for example by HitGarrison, and
    // then there is no one left to wait for.
    if (Garrison.GetCount() == 0) {
        Disconnect();
        UpdateGarrison();
        order.SetState(HouseOrderState::Done);
        return;
    }
    if (--UnloadTimer > 0) return;
    // Taken before PutOutOfGarrison, because that disconnects the soldier from the house.
    const GameObjectPtr leaving = GetTowed();
    if (leaving && Garrison.Contains(leaving.get()))
        PutOutOfGarrison(leaving, UnloadHealth::Intact);
    if (Garrison.GetCount() == 0) {
        UpdateGarrison();
        Disconnect();
        order.SetState(HouseOrderState::Done);
    } else if (!interrupted) {
        // The connection ended with the last exit, so it is made anew for the next soldier.
        Connect(Garrison.Members.back());
    } else {
        // After an interruption the connected soldier was the last to go; the rest stay inside.
        Disconnect();
        order.SetState(HouseOrderState::Done);
    }
}

void House::DropFallenMembers() {
    // A fallen house keeps its dead in its lists.
    if (IsDyingOrDead()) return;
    bool dropped = false;
    // Members are removed during the loop, so it walks a copy.
    const std::vector<GameObjectPtr> members = Garrison.Members;
    for (const GameObjectPtr& member : members) {
        if (!member || !member->IsDyingOrDead()) continue;
        Garrison.Remove(member.get());
        dropped = true;
        // One gone from play (vanished, or dead to the end) is not brought back onto the map.
        if (!(member->GameObjectFlags & object_flags::kDying))
            UnloadUnit(member, UnloadHealth::Damaged, UnloadSide::Beside, math::vec3::ZERO,
                       UnloadTarget::WalkAway);
    }
    if (!dropped) return;
    // UnloadUnit raises this flag too, but it is skipped for members gone from play, so it is
    // raised here for both cases.
    GameObjectFlags |= kGarrisonChanged;
    UpdateGarrison();
}

// Does nothing for a soldier who is not storming this house. One who is leaves the group before he
// is placed outside.
void House::LeaveAssaultGroup(const GameObjectPtr& soldier) {
    const auto member = std::find(AssaultGroup.begin(), AssaultGroup.end(), soldier);
    if (member == AssaultGroup.end()) return;
    AssaultGroup.erase(member);
    StepOutside(soldier, UnloadHealth::Intact);
}

void House::LetGoOfMember(GameObject& member) {
    const auto stormer = std::find(AssaultGroup.begin(), AssaultGroup.end(), &member);
    if (stormer != AssaultGroup.end()) {
        // The group's pointer may be the last reference to the stormer. This one keeps him alive
        // until his flags are cleared.
        const GameObjectPtr keep(&member);
        AssaultGroup.erase(stormer);
        member.ClearFlags(kMemberMarks);
        return;
    }
    // A garrison member is let go only when he is dying, and unlike in DropFallenMembers he is not
    // placed outside.
    if (!(member.GameObjectFlags & object_flags::kDying) || !Garrison.Contains(&member)) return;
    Garrison.Remove(&member);
    member.ClearFlags(kMemberMarks);
    GameObjectFlags |= kGarrisonChanged;
    UpdateGarrison();
}

void House::DropStormersInGarrison() {
    const auto inside = [this](const boost::intrusive_ptr<Unit>& member) {
        return Garrison.Contains(member.get());
    };
    const auto first = std::find_if(AssaultGroup.begin(), AssaultGroup.end(), inside);
    if (first == AssaultGroup.end()) return;
    // A house held by player 0 passes to the first stormer found inside. This has to precede the
    // erase, which invalidates the iterator.
    if (GetPlayer()->Id == 0) SetPlayer((*first)->GetPlayer());
    AssaultGroup.erase(std::remove_if(AssaultGroup.begin(), AssaultGroup.end(), inside),
                       AssaultGroup.end());
}

// One step of the fight for the house: guns fire, stormers act, the dead are dropped, and if no
// garrison is left the remaining stormers take over.
void House::UpdateAssaultGroup(std::int32_t tick) {
    UpdateFiring();
    DropStormersInGarrison();
    // A stormer's own update may change the group, for instance through LeaveAssaultGroup, so the
    // loop runs over a copy.
    const std::vector<boost::intrusive_ptr<Unit>> storming = AssaultGroup;
    for (const boost::intrusive_ptr<Unit>& member : storming)
        member->Live(tick);
    // The dead go before the takeover is tested, so that a fallen stormer cannot win the house.
    AssaultGroup.erase(std::remove_if(AssaultGroup.begin(), AssaultGroup.end(),
                                      [](const boost::intrusive_ptr<Unit>& member) {
                                          return member->IsDyingOrDead();
                                      }),
                       AssaultGroup.end());
    if (Garrison.GetCount() == 0 && !AssaultGroup.empty()) {
        SetPlayer(AssaultGroup.front()->GetPlayer());
        // The group is emptied before anyone is placed, so no winner is a stormer and a member at
        // once. The clear is needed because a moved-from vector has no guaranteed content.
        const std::vector<boost::intrusive_ptr<Unit>> winners = std::move(AssaultGroup);
        AssaultGroup.clear();
        bool taken = false;
        for (const boost::intrusive_ptr<Unit>& member : winners) {
            // Winners enter in the group's order; those who find no room step outside with their
            // health untouched.
            if (Garrison.IsFull()) {
                StepOutside(member, UnloadHealth::Intact);
                continue;
            }
            // Taking the house costs half the health: a stormer with 80 goes in with 40.
            member->Health *= 0.5f;
            member->SetFlags(object_flags::kValuesChanged);
            TakeIntoGarrison(member);
            GameObjectFlags |= kGarrisonChanged;
            taken = true;
        }
        // The new garrison mans the guns and can be ordered out, as after any change of it: a
        // garrison gone another way (shelled, out by the door) had left the house unmanned.
        if (taken) UpdateGarrison();
    }
    if (!AssaultGroup.empty()) {
        // The flag starts the sound once per assault; it is stopped below when the group is empty,
        // whether the stormers won, died or left.
        if (!CaptureSoundPlaying) {
            CaptureSoundPlaying = true;
            PlaySound(kHouseCaptureSound, 0);
        }
        return;
    }
    if (CaptureSoundPlaying) {
        CaptureSoundPlaying = false;
        StopSound(kHouseCaptureSound);
    }
}

} // namespace objects
