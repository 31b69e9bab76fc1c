/*
 * Keeps the objects a unit carries in one list whose index doubles as the seat number, and passes
 * the carrier's events on to them: placing, ticking, drawing, saving, dying. The list has two
 * modes. Without fixed seats it closes up when a member goes, so those behind move to lower seats;
 * with fixed seats a null entry keeps the gap and the others stay put. Seat descriptors come in
 * from the caller on each call and may be fewer than the members, so a seat beyond them counts as
 * having no locator. Operations run on members walk a copy of the list where a member may leave on
 * the way.
 */
#include "Common/GameComponents/GameObjects/Units/Cargo.h"

#include <algorithm>

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"

namespace objects {

std::int32_t Cargo::GetCount() const {
    if (!fixedSeats_) return static_cast<std::int32_t>(Members.size());
    return static_cast<std::int32_t>(
        std::count_if(Members.begin(), Members.end(), [](const GameObjectPtr& m) { return m; }));
}

bool Cargo::IsFull() const {
    // Compared as signed 64-bit values: against an unsigned size a negative Capacity would turn
    // into a huge number and the list would never be full.
    const bool seatsTaken = static_cast<std::int64_t>(Members.size()) >= Capacity;
    if (!fixedSeats_) return seatsTaken;
    // Size alone says nothing here, as empty seats count in it: with Capacity 3, [A, null, B] has
    // size 3 but is not full.
    return seatsTaken && std::find(Members.begin(), Members.end(), nullptr) == Members.end();
}

std::int32_t Cargo::GetLeadingCount() const {
    if (!fixedSeats_) return static_cast<std::int32_t>(Members.size());
    // The distance to the first null entry: [A, null, B] gives 1, while GetCount gives 2.
    return static_cast<std::int32_t>(std::find(Members.begin(), Members.end(), nullptr) -
                                     Members.begin());
}

bool Cargo::Contains(const GameObject* object) const {
    // Without the null test, a search for null would match an empty fixed seat.
    return object != nullptr && std::find(Members.begin(), Members.end(), object) != Members.end();
}

GameObjectPtr Cargo::GetLastMember() const {
    if (Members.empty()) return GetNullGameObject();
    // With fixed seats this may be a null entry, when the last seat is empty.
    return Members.back();
}

GameObjectPtr Cargo::FindById(std::int32_t id) const {
    for (const GameObjectPtr& member : Members) {
        if (member && member->Id == id) return member;
    }
    return GetNullGameObject();
}

int Cargo::GetSeatLocator(const std::vector<CargoDescription>& seats,
                          const GameObject* object) const {
    if (object == nullptr) return -1;
    const auto at = std::find(Members.begin(), Members.end(), object);
    // For an object not found this equals the list size, so the test below must come before the
    // seat is used as an index.
    const auto seat = static_cast<std::size_t>(at - Members.begin());
    if (at == Members.end() || seat >= seats.size()) return -1;
    return seats[seat].Locator;
}

void Cargo::Add(GameObjectPtr object, std::int32_t index) {
    if (fixedSeats_) {
        const auto empty = std::find(Members.begin(), Members.end(), nullptr);
        // Only null entries are filled, so UseFixedSeats must have padded the list first; when
        // none is left, the reference passed in is simply dropped.
        if (empty != Members.end()) *empty = std::move(object);
        return;
    }
    // With 3 members, index 1 inserts and moves the last two back one seat, while 3 or -1 appends.
    // Capacity is not checked here.
    if (index < 0 || static_cast<std::size_t>(index) >= Members.size())
        Members.push_back(std::move(object));
    else
        Members.insert(Members.begin() + index, std::move(object));
}

void Cargo::UseFixedSeats() {
    fixedSeats_ = true;
    // Only ever grows the list, so Capacity must be set before. The signed test also keeps a
    // negative Capacity from reaching the cast.
    if (static_cast<std::int64_t>(Members.size()) < Capacity)
        Members.resize(static_cast<std::size_t>(Capacity));
}

void Cargo::Remove(const GameObject* object) {
    if (!fixedSeats_) {
        EraseAll(object);
        return;
    }
    for (GameObjectPtr& member : Members) {
        // Gives up the list's reference but leaves the entry, so the seat numbers of the others
        // hold.
        if (member == object) member.reset();
    }
}

void Cargo::EraseAll(const GameObject* object) {
    // With fixed seats this shifts later members to lower seats and shortens the list.
    Members.erase(std::remove(Members.begin(), Members.end(), object), Members.end());
}

void Cargo::RemoveLast(std::int32_t count) {
    // Signed, so that the subtraction can't wrap: size 5 with count 2 keeps 3, with count 9 it
    // gives -4 and keeps 0. A negative count removes nothing.
    const std::int64_t kept =
        std::max<std::int64_t>(static_cast<std::int64_t>(Members.size()) - std::max(count, 0), 0);
    Members.resize(static_cast<std::size_t>(kept));
}

void Cargo::KillMembersAtSeats(const GameObjectPtr& container,
                               const std::vector<CargoDescription>& seats) {
    // Out of the list first: those who die with their carrier are not let go of one by one.
    std::vector<GameObjectPtr> members;
    // The local list also holds the references that keep each member alive until the loop is done.
    members.swap(Members);
    const ObjectModel& model = container->GetModel();
    const math::mat4x4& place = container->CurrentState().Transformation.GetMatrix();
    for (std::size_t seat = 0; seat < members.size(); ++seat) {
        const GameObjectPtr& member = members[seat];
        if (!member) continue;
        const int locator = seat < seats.size() ? seats[seat].Locator : -1;
        if (model.IsValidLocator(locator)) {
            // The seat's transform in the model is applied first, then the carrier's placement.
            // Leaving comes before dying, so the member is already at its seat's place when it
            // dies.
            member->ExitContainer(math::Multiply(model.GetLocatorTransform(locator), place),
                                  container);
            member->Die(GameObject::Remains::With);
        } else {
            member->Die(GameObject::Remains::Without);
        }
    }
    // Drops whatever was added while the members died. With fixed seats no empty entries remain,
    // so UseFixedSeats is needed before the next Add.
    Members.clear();
}

void Cargo::SetCapacity(std::int32_t count) {
    Capacity = std::max(count, 0);
    // Cuts from the end and only releases the references; the members cut are neither deactivated
    // nor made to disappear. A larger capacity adds no entries, which is left to UseFixedSeats.
    if (Members.size() > static_cast<std::size_t>(Capacity))
        Members.resize(static_cast<std::size_t>(Capacity));
}

void Cargo::Clear() {
    const bool fixed = fixedSeats_;
    ForEachMember([fixed](GameObject& member) {
        if (fixed)
            member.Disappear();
        else
            member.Deactivate();
    });
    // Removes the null entries of fixed seats as well, so the list must be padded again before Add
    // can seat anyone.
    Members.clear();
}

void Cargo::AttachMembers(const GameObjectPtr& container, CargoRole role) {
    const std::uint32_t marks =
        object_flags::kInContainer |
        (role == CargoRole::Crew ? object_flags::kCrew : object_flags::kPassenger);
    const bool fixed = fixedSeats_;
    ForEachMember([&](GameObject& member) {
        if (!fixed) member.SetFlags(marks);
        member.SetContainer(container);
        // Runs last, when the marks and the container are already set.
        member.RestoreFromSaveState();
    });
}

void Cargo::FillMembersSaveState() {
    ForEachMember([](GameObject& member) { member.FillSaveState(); });
}

void Cargo::PlaceMembers(const ObjectModel& model, const std::vector<CargoDescription>& seats,
                         const math::mat4x4& transform) {
    // Placing a member changes only that member's states, never the list: it is read in
    // place, without a counted copy that would write every member's count twice.
    const std::vector<GameObjectPtr>& members = Members;
    for (std::size_t seat = 0; seat < members.size(); ++seat) {
        if (!members[seat]) continue;
        const int locator = seat < seats.size() ? seats[seat].Locator : -1;
        const math::mat4x4 local =
            locator >= 0 ? model.GetLocatorTransform(locator) : math::mat4x4::Identity();
        // With an unrotated carrier at (10, 0, 5) and a locator at (0, 2, 0), the member stands at
        // (10, 2, 5).
        const math::mat4x4 world = math::Multiply(local, transform);
        members[seat]->SetTransform(world);
        // The local transform relies on AnimateMembers to supply the carrier's placement later;
        // that call skips fixed seats, so their members need the world transform here.
        members[seat]->SetRenderTransform(fixedSeats_ ? world : local);
        // A member on a fixed seat stands on the map as an object of its own, and a save
        // stores its current state: it stands on its seat at once, even when it was seated
        // outside a tick (the carrier's own changes publish it again then).
        if (fixedSeats_) members[seat]->CopyLeafState();
    }
}

void Cargo::ForEachMember(const std::function<void(GameObject&)>& operation) const {
    if (Members.empty()) return;
    // The copy holds a reference to each member, so one removed during the walk stays alive and is
    // still visited.
    const std::vector<GameObjectPtr> members = Members;
    for (const GameObjectPtr& member : members) {
        if (member) operation(*member);
    }
}

template <class Operation>
void Cargo::ForEachOnVisibleSeat(const std::vector<CargoDescription>& seats,
                                 const Operation& operation) const {
    if (fixedSeats_ || Members.empty()) return;
    const std::vector<GameObjectPtr> members = Members;
    // Stops at the shorter of the two lists. With locators 3, -1, 0 and members A, B, C, the
    // operation runs on A and C.
    for (std::size_t seat = 0; seat < members.size() && seat < seats.size(); ++seat) {
        if (members[seat] && seats[seat].Locator >= 0) operation(*members[seat]);
    }
}

void Cargo::LiveMembers(const std::vector<CargoDescription>& seats, std::int32_t tick) {
    ForEachOnVisibleSeat(seats, [tick](GameObject& member) { member.Live(tick); });
}

void Cargo::RenderMembers(const std::vector<CargoDescription>& seats) {
    ForEachOnVisibleSeat(seats, [](GameObject& member) { member.Render(); });
}

void Cargo::RenderShadowMembers(const std::vector<CargoDescription>& seats) {
    ForEachOnVisibleSeat(seats, [](GameObject& member) { member.RenderShadow(); });
}

void Cargo::RenderEditorMembers(const std::vector<CargoDescription>& seats) {
    ForEachOnVisibleSeat(seats, [](GameObject& member) { member.RenderEditor(); });
}

void Cargo::AnimateMembers(const math::mat4x4& transform,
                           const std::vector<CargoDescription>& seats, bool force) {
    ForEachOnVisibleSeat(seats,
                         [&](GameObject& member) { member.UpdateAnimation(transform, force); });
}

template <class Archive>
void Cargo::serialize(Archive& ar, const unsigned int) {
    // The names are part of the saved form, so renaming one breaks reading of archives that store
    // names. The seat mode is not saved and must be set again after loading.
    ar& boost::serialization::make_nvp("Capacity", Capacity);
    // A named variable, because make_nvp takes its value by non-const reference and can't bind a
    // temporary.
    auto members = poly::Collection(Members);
    ar& boost::serialization::make_nvp("Members", members);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::Cargo)
