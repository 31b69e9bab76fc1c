// The unit's crew and passengers: adding, creating, taking over, placing and checking them.
#include <algorithm>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/Angles.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/VisibilityMap.h"

namespace objects {

namespace {

// What a carrier marks itself with when its members change: cargo to be placed again, values
// changed, contents changed.
constexpr std::uint32_t kCrewCargoChanged =
    object_flags::kMoved | object_flags::kValuesChanged | object_flags::kContentsChanged;

constexpr std::uint32_t kCrewMemberMarks = object_flags::kInContainer | object_flags::kCrew;
constexpr std::uint32_t kCrewPassengerMarks = object_flags::kInContainer | object_flags::kPassenger;

// An orthonormal copy of a matrix: rebuilt from its position, up vector and heading.
Transformation CrewSeatPlacement(const math::mat4x4& matrix) {
    Transformation placement;
    placement.SetMatrix(matrix);
    placement.Update();
    return placement;
}

} // namespace

// The soldier flag alone is not enough: the desc must be a SoldierDesc that allows crew duty.
bool Unit::CanBeCrew(const Unit& unit) const {
    if (!(unit.GameObjectFlags & object_flags::kSoldier)) return false;
    const auto* soldier = dynamic_cast<const SoldierDesc*>(&unit.GetDesc());
    return soldier != nullptr && soldier->CanBeCrew;
}

bool Unit::CanBePassenger(const Unit& unit) const {
    return (unit.GameObjectFlags & object_flags::kSoldier) != 0;
}

// A crew member who is out unloading keeps his seat. With Capacity 5, four in the list and one
// unloaded, 5 - 4 - 1 = 0 and no seat is free.
bool Unit::HasFreeCrewSeat() const {
    return Crew.Capacity - Crew.GetCount() - (UnloadedCrew ? 1 : 0) > 0;
}

// A unit built without crew seats does not count as empty, so OnCrewChanged does not abandon it.
// Nor does one whose last man is only out unloading.
bool Unit::IsCrewEmpty() const {
    return Crew.Capacity > 0 && Crew.GetCount() == 0 && !UnloadedCrew;
}

std::int32_t Unit::GetCrewCount() const {
    return Crew.GetCount() + (UnloadedCrew ? 1 : 0);
}

void Unit::AddCrewMember(const GameObjectPtr& object, std::int32_t index) {
    if (!object) return;
    // The marks and the container are set on the member before the list takes him, so he already
    // knows where he belongs when the owner changes below.
    object->GameObjectFlags |= kCrewMemberMarks;
    object->SetContainer(this);
    // A soldier who mans an abandoned gun captures it; otherwise he serves the unit's owner.
    if (IsCrewEmpty()) {
        // The question must come before Crew.Add: once the soldier is in the list the crew is no
        // longer empty, and the capture would not happen.
        SetPlayer(object->GetPlayer());
    } else {
        object->SetPlayer(GetPlayer());
    }
    Crew.Add(object, index);
    GameObjectFlags |= kCrewCargoChanged;
}

void Unit::AddPassenger(const GameObjectPtr& object, std::int32_t index) {
    if (!object) return;
    // Passengers on fixed seats do not get the inside and passenger marks, though the container
    // and the owner are set for them too.
    if (!Passengers.HasFixedSeats()) object->GameObjectFlags |= kCrewPassengerMarks;
    object->SetContainer(this);
    object->SetPlayer(GetPlayer());
    Passengers.Add(object, index);
    GameObjectFlags |= kCrewCargoChanged;
}

// The member taken in stops seeing on its own; the carrier keeps its view.
void Unit::TakeCrewMember(const GameObjectPtr& object, std::int32_t index) {
    // Done before the member gets his container and possibly a new owner, so that his view is
    // removed while he is still as he was when outside.
    if (object)
        map::GameMap::Instance().GetVisibilityMap().RemoveObject(*object,
                                                                 map::VisibilityMark::Unmarked);
    AddCrewMember(object, index);
}

void Unit::TakePassenger(const GameObjectPtr& object, std::int32_t index) {
    if (object)
        map::GameMap::Instance().GetVisibilityMap().RemoveObject(*object,
                                                                 map::VisibilityMark::Unmarked);
    AddPassenger(object, index);
}

math::mat4x4 Unit::GetSeatTransform(std::int32_t locator) const {
    const math::mat4x4& unit = CurrentState().Transformation.GetMatrix();
    // A negative locator means the seat has no place of its own, and the unit's transform stands
    // in for it.
    if (locator < 0) return unit;
    // The locator's transform is relative to the model; multiplying by the unit's matrix carries
    // it into the world.
    return math::Multiply(GetModel().GetLocatorTransform(locator), unit);
}

math::mat4x4 Unit::GetPassengerSeatTransform(std::int32_t seat) const {
    int locator = GetPassengerSeatLocator(seat);
    // A locator the model does not have is turned into -1, which GetSeatTransform answers with the
    // unit's own transform.
    if (!GetModel().IsValidLocator(locator)) locator = -1;
    return GetSeatTransform(locator);
}

int Unit::GetPassengerSeatLocator(std::int32_t seat) const {
    const std::vector<CargoDescription>& seats = GetUnitDesc().PassengersDescriptors;
    // A seat outside the desc's list gives -1 as well, so callers need not check the seat number
    // first.
    return seat >= 0 && static_cast<std::size_t>(seat) < seats.size() ? seats[seat].Locator : -1;
}

void Unit::CreateCrewFromDesc() {
    const UnitDesc& desc = GetUnitDesc();
    // A unit without crew, or without a named crew desc, is left as it is and is no error.
    if (desc.Crew <= 0 || desc.CrewDescName.empty()) return;
    const boost::intrusive_ptr<GameObjectDesc> crewDesc = objects::GetDesc(desc.CrewDescName);
    const auto* soldier = dynamic_cast<const SoldierDesc*>(crewDesc.get());
    if (soldier == nullptr) throw COMMON_FAILURE(L"Incorrect CrewDesc(%s)") % desc.CrewDescName;
    // Any soldier may man a gun without fuel.
    if (desc.Fuel > 0 && !soldier->CanBeCrew)
        throw COMMON_FAILURE(L"Soldier in (%s) can't be crew") % desc.CrewDescName;
    // Either the whole crew is made or none stays: a failure at the third seat also clears the two
    // members already added, and the error then goes on to the caller.
    try {
        managers::ObjectManager& manager = managers::ObjectManager::Instance();
        for (std::int32_t seat = 0; seat < desc.Crew; ++seat) {
            const Transformation place =
                CrewSeatPlacement(GetSeatTransform(desc.CrewDescriptors[seat].Locator));
            const std::int32_t id = ++manager.ObjectIds;
            // Going through AddCrewMember, the first soldier gives his owner to the still empty
            // unit, and the later ones take the unit's owner.
            AddCrewMember(manager.CreateObject(desc.CrewDescName, id, place), -1);
        }
    } catch (...) {
        // The members made so far hold this unit as their container: let them go.
        Crew.Clear();
        throw;
    }
    // Run after the loop, when the seats are filled, because it walks the crew list by seat.
    UpdateSeatEffects();
}

void Unit::AssignCrew(const std::vector<std::wstring>& soldierDescs,
                      const boost::intrusive_ptr<Player>& player) {
    // Only a unit whose owner has alliance 0 changes hands. It comes before the crew is made,
    // since each new member takes the unit's player.
    if (GetPlayer()->AllianceId == 0) SetPlayer(player);
    Crew.Clear();
    // An empty list of names leaves nobody aboard, passengers included; OnCrewChanged at the end
    // then sees the empty crew.
    if (soldierDescs.empty()) {
        Passengers.Clear();
    } else {
        const UnitDesc& desc = GetUnitDesc();
        for (const std::wstring& name : soldierDescs) {
            if (Crew.IsFull()) break;
            // The next seat follows from the size of the list, so a name that fails or is dropped
            // uses up no seat.
            const std::size_t seat = Crew.Members.size();
            const CargoDescription seatData = seat < desc.CrewDescriptors.size()
                                                  ? desc.CrewDescriptors[seat]
                                                  : CargoDescription();
            GameObjectPtr member;
            try {
                // A desc that cannot be created costs only that one soldier; the remaining names
                // are still tried.
                member =
                    CreateGameObject(name, CrewSeatPlacement(GetSeatTransform(seatData.Locator)));
            } catch (const std::exception&) { continue; }
            // Anything but a soldier is dropped (its own links let go); the next name is tried
            // for the same seat.
            if (member->GetLeafId() != descs::kSoldierLeaf) {
                member->Deactivate();
                continue;
            }
            // The member is entered by hand and not through AddCrewMember, which would let the
            // first soldier's owner replace the unit's while the crew is empty.
            member->GameObjectFlags |= kCrewMemberMarks;
            member->SetContainer(this);
            member->SetPlayer(GetPlayer());
            member->EnterAsCrew(seatData);
            Crew.Members.push_back(member);
        }
    }
    OnCrewChanged();
}

void Unit::TakeOverCrew(GameObject& source) {
    if (House* house = AsHouse(&source)) {
        TakeOverGarrison(*house);
        return;
    }
    Unit* from = AsUnit(&source);
    // Taking over from itself has to stop here, because the move below begins by clearing the
    // receiving list.
    if (from == nullptr || from == this) return;
    // Members that do not fit stay with the source.
    auto move = [this](Cargo& into, Cargo& out,
                       void (Unit::*add)(const GameObjectPtr&, std::int32_t)) {
        into.Members.clear();
        // A copy is walked because EraseAll changes the source's own list during the loop.
        const std::vector<GameObjectPtr> members = out.Members;
        for (const GameObjectPtr& member : members) {
            if (!member) continue;
            if (into.IsFull()) break;
            // Taken off the source's list first, so that the member is not held by two units at
            // once.
            out.EraseAll(member.get());
            (this->*add)(member, -1);
        }
    };
    // Crew goes first: on a unit left without crew the first man brings his owner along, and the
    // passengers then take that owner in AddPassenger.
    move(Crew, from->Crew, &Unit::AddCrewMember);
    move(Passengers, from->Passengers, &Unit::AddPassenger);
}

void Unit::TakeOverGarrison(House& house) {
    Crew.Members.clear();
    // Copied for the same reason as in TakeOverCrew: the garrison's list shrinks while it is
    // walked.
    const std::vector<GameObjectPtr> members = house.Garrison.Members;
    for (const GameObjectPtr& member : members) {
        if (!member) continue;
        // Soldiers who find no seat stay in the house.
        if (Crew.IsFull()) break;
        house.Garrison.EraseAll(member.get());
        // As a garrison soldier he may carry the passenger mark; it goes before AddCrewMember
        // gives him the crew one.
        member->ClearFlags(object_flags::kPassenger);
        AddCrewMember(member, -1);
    }
    // Once for the whole move, when it is settled who has left and who stays.
    house.UpdateGarrison();
}

void Unit::PlaceCargo() {
    const GameObjectDesc& desc = GetDesc();
    const GameObjectPtr& leaving = GetTowed();
    // An unload is shown only while its timer runs, the desc names the end locator and there is
    // something towed to put out.
    const bool unloading = UnloadTimer != 0 && desc.UnloadLocator != -1 && leaving;
    // Members are placed again only after the unit has moved or while it unloads; a unit at rest
    // skips the work.
    if (!unloading && !(GameObjectFlags & object_flags::kMoved)) return;
    const UnitDesc& unitDesc = GetUnitDesc();
    // Everything is placed by the next state, so that the cargo keeps step with where the unit is
    // going to be.
    const math::mat4x4& next = NextState().Transformation.GetMatrix();
    Crew.PlaceMembers(GetModel(), unitDesc.CrewDescriptors, next);
    Passengers.PlaceMembers(GetModel(), unitDesc.PassengersDescriptors, next);
    GameObjectFlags &= ~object_flags::kMoved;
    if (!unloading) return;

    // The part of the way still to go. With UnloadDelay 100 and UnloadTimer 25 the share is 0.25,
    // and the object stands a quarter of the way back from the end towards the start. A delay of 0
    // puts it at the end at once.
    const float share = desc.UnloadDelay != 0
                            ? static_cast<float>(UnloadTimer) / static_cast<float>(desc.UnloadDelay)
                            : 0.0f;
    // Without a start locator the object's own next position serves as the start.
    const math::vec3 start =
        desc.UnloadStartLocator != -1
            ? GetModel().GetLocatorPosition(desc.UnloadStartLocator).Transformed(next)
            : leaving->NextState().Transformation.GetPosition();
    const math::vec3 end = GetModel().GetLocatorPosition(desc.UnloadLocator).Transformed(next);
    Transformation& place = leaving->NextStateRef().Transformation;
    // The object keeps its own up vector but takes the unit's heading, brought into the normal
    // range of angles.
    place.Set(end + (start - end) * share, place.GetUp(),
              math::NormalizeAngle(NextState().Transformation.GetHeading()));
    leaving->MarkStateChanged();
    leaving->PlaceRenderTransform(math::mat4x4::Identity());
}

void Unit::InsertPassenger(const GameObjectPtr& object) {
    // A second insertion of the same object is ignored. Unlike AddPassenger, this sets neither the
    // container nor the owner.
    if (!object || Passengers.Contains(object.get())) return;
    if (!Passengers.HasFixedSeats()) object->GameObjectFlags |= kCrewPassengerMarks;
    Passengers.Add(object, -1);
    GameObjectFlags |= kCrewCargoChanged;
    EnabledOrders |= order_bits::kUnload;
}

void Unit::InsertCrewMember(const UnitPtr& unit) {
    // Like InsertPassenger it ignores a member already listed and leaves his container and owner
    // alone.
    if (!unit || Crew.Contains(unit.get())) return;
    unit->GameObjectFlags |= kCrewMemberMarks;
    Crew.Add(unit, -1);
    OnCrewChanged();
    // The crew change may have allowed firing again, so a unit without ammunition loses the
    // ability and the fire orders afterwards.
    if (!Armament.CheckAmmo()) {
        AbilityFlags &= ~ability_flags::kCanFire;
        EnabledOrders &= ~order_bits::kFireOrders;
        UpdateFireAbility();
    }
    GameObjectFlags |= kCrewCargoChanged;
}

// The man out unloading becomes selectable again and is no longer marked as busy with boxes; he
// still counts as crew until UnloadedCrew is cleared.
void Unit::MarkUnloadedCrew() {
    if (!UnloadedCrew) return;
    UnloadedCrew->GameObjectFlags |= object_flags::kSelectable;
    UnloadedCrew->MicroAIFlags &= ~microai_flags::kUnloadingBoxes;
}

void Unit::ReturnUnloadedCrew() {
    if (!UnloadedCrew) return;
    // An own pointer keeps the member alive after UnloadedCrew is reset.
    const UnitPtr member = UnloadedCrew;
    if (member->IsDyingOrDead()) {
        member->LeaveCrewDead();
        // Reset before OnCrewChanged, because IsCrewEmpty still counts an unloaded man and would
        // miss that the last one is dead.
        UnloadedCrew.reset();
        OnCrewChanged();
        return;
    }
    MarkUnloadedCrew();
    TakeAboardAsCrew(member);
    // Cleared only once he is aboard, so that IsCrewEmpty does not find the unit without crew in
    // between.
    UnloadedCrew.reset();
}

void Unit::DropPassenger(const GameObjectPtr& object) {
    GameObjectFlags |= kCrewCargoChanged;
    Passengers.Remove(object.get());
}

// The holder must be a unit with fixed seats that lists this one among its passengers; being held
// is not enough by itself.
bool Unit::IsOnFixedSeat() const {
    const Unit* holder = AsUnit(GetHolder().get());
    return holder != nullptr && holder->Passengers.HasFixedSeats() &&
           holder->Passengers.Contains(this);
}

bool Unit::IsOnAirBase() const {
    return (GameObjectFlags & object_flags::kAir) && GetHolder() != nullptr;
}

void Unit::GiveUpFixedSeat() {
    if (!IsOnFixedSeat()) return;
    AsUnit(GetHolder().get())->DropPassenger(this);
}

void Unit::LetGoOfMember(GameObject& member) {
    // Holds the member for the whole method, since removing it from the lists may drop the last
    // other pointer to it.
    const GameObjectPtr leaving(&member);
    // One on a fixed seat is only taken off the list and is not put out beside the unit.
    if (Passengers.HasFixedSeats() && Passengers.Contains(&member)) {
        DropPassenger(leaving);
        return;
    }
    const bool crew = Crew.Contains(&member);
    if (!crew && !Passengers.Contains(&member)) return;
    // The unload under way has nobody left to put out.
    if (GetTowed() == leaving) Disconnect();
    if (crew) {
        Crew.Remove(&member);
    } else {
        Passengers.Remove(&member);
    }
    GameObjectFlags |= kCrewCargoChanged;
    // One whose death plays out falls beside the unit, as those its hits kill; one gone from
    // play is only nobody's member any more.
    if (!(member.GameObjectFlags & object_flags::kDying)) {
        // Removed from the lists before it is put out, so that the unit no longer counts it as
        // aboard.
        UnloadUnit(leaving, UnloadHealth::Intact, UnloadSide::Beside, math::vec3::ZERO,
                   UnloadTarget::WalkAway);
    } else {
        member.GameObjectFlags &= ~(kCrewMemberMarks | kCrewPassengerMarks);
    }
    if (crew) {
        // The crew path ends here; the gun's crew and the unload order below concern passengers
        // only.
        OnCrewChanged();
        return;
    }
    // A gun's crew riding along: the gun goes when its last man is gone.
    if (RemoveFromCannonCrew(member) && CannonCrew.empty()) DetachChild();
    // With the last passenger gone there is nothing left to unload; InsertPassenger sets the bit
    // again.
    if (Passengers.GetCount() == 0) EnabledOrders &= ~order_bits::kUnload;
}

void Unit::AddCannonCrew(const GameObjectPtr& object) {
    CannonCrew.push_back(object);
}

void Unit::UpdateSeatEffects() {
    const UnitDesc& desc = GetUnitDesc();
    auto apply = [](const Cargo& cargo, const std::vector<CargoDescription>& seats) {
        // Stops at the shorter of the two lists and skips empty places, so a member beyond the
        // described seats gets no seat effects.
        for (std::size_t seat = 0; seat < cargo.Members.size() && seat < seats.size(); ++seat) {
            if (cargo.Members[seat]) cargo.Members[seat]->EnterAsCrew(seats[seat]);
        }
    };
    apply(Crew, desc.CrewDescriptors);
    apply(Passengers, desc.PassengersDescriptors);
}

void Unit::ClearCrew() {
    Crew.Members.clear();
    Passengers.Members.clear();
    UpdateSeatEffects();
    OnCrewChanged();
}

void Unit::DrownAboard() {
    // Emptied from the lists alone, they would stay marked inside and owned, alive with
    // nobody holding them, out of the game for good.
    KillAllAboardAtSeats();
    UpdateSeatEffects();
    OnCrewChanged();
}

// To be called after a change to the crew list or UnloadedCrew. An empty unit is abandoned first,
// then the abilities are worked out for its new state. The result tells whether the crew is empty.
bool Unit::OnCrewChanged() {
    if (IsCrewEmpty()) Abandon();
    UpdateCrewAbilities();
    return IsCrewEmpty();
}

void Unit::UpdateCrewAbilities() {
    // The armament is told of the crew before the move and fire abilities are updated, so that
    // these already see which guns can be served.
    Armament.CheckCrew(Crew.GetCount(), HasFreeCrewSeat() ? objects::Armament::CrewSeats::SomeFree
                                                          : objects::Armament::CrewSeats::AllTaken);
    UpdateMoveAbility();
    UpdateFireAbility();
}

void Unit::Abandon() {
    StopFiring();
    StopAllSounds();
    ResetOrders();
    // The passengers get out while the unit still has its old owner, before it is handed to the
    // null player.
    UnloadAllPassengers();
    // Kept aside because SetPlayer replaces it, and LastOwner needs it afterwards.
    const boost::intrusive_ptr<Player> owner = GetPlayer();
    SetPlayer(GetNullPlayer());
    // The side that left the unit is charged with its loss later.
    if (owner && owner->AllianceId != 0) LastOwner = owner;
    LeaveGroup();
}

void Unit::PutOut(const GameObjectPtr& object) {
    UnloadUnit(object, UnloadHealth::Intact, UnloadSide::Behind, math::vec3::ZERO,
               UnloadTarget::WalkAway);
}

void Unit::UnloadPassenger(const GameObjectPtr& object) {
    if (!object) return;
    // Taken off the list before being put out, as in the other unload methods.
    Passengers.Remove(object.get());
    PutOut(object);
}

void Unit::UnloadCrewMember(const GameObjectPtr& object) {
    if (!object) return;
    Crew.Remove(object.get());
    PutOut(object);
}

void Unit::UnloadAllPassengers() {
    // The list is copied and emptied before anyone is put out, so that whatever an unload sets off
    // finds nobody aboard.
    const std::vector<GameObjectPtr> members = Passengers.Members;
    Passengers.Members.clear();
    for (const GameObjectPtr& member : members) {
        if (member) PutOut(member);
    }
}

void Unit::UnloadAllCrew() {
    const std::vector<GameObjectPtr> members = Crew.Members;
    Crew.Members.clear();
    for (const GameObjectPtr& member : members) {
        if (member) PutOut(member);
    }
    // Checked once the list is empty, so that the abilities see the unit without crew.
    OnCrewChanged();
}

// Compares by address and drops repeated entries too. The result lets callers tell a man of the
// gun's crew from an ordinary passenger, so that another passenger leaving does not detach the
// gun.
bool Unit::RemoveFromCannonCrew(const GameObject& object) {
    const auto end = std::remove(CannonCrew.begin(), CannonCrew.end(), &object);
    const bool found = end != CannonCrew.end();
    CannonCrew.erase(end, CannonCrew.end());
    return found;
}

} // namespace objects
