#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <boost/serialization/access.hpp>

#include "Common/GameComponents/GameObjects/Descs/CargoDescription.h"
#include "Common/GameComponents/GameObjects/GameObject.h"

namespace objects {

// The seat type of a member: crew or passenger; decides the marks a member gets.
enum class CargoRole { Crew, Passenger };

// A unit's crew or passengers: member i sits on seat i. Without fixed seats the list holds no
// null entry; with fixed seats (ships with a deck) a member keeps its seat and an empty seat is
// a null entry. The container holds one reference per member.
class Cargo {
public:
    std::vector<GameObjectPtr> Members;
    std::int32_t Capacity = 0;

    bool HasFixedSeats() const { return fixedSeats_; }
    // Set by the kinds when they bind their desc; not stored.
    void SetFixedSeats(bool fixed) { fixedSeats_ = fixed; }
    // Fixed seats, the list holding an entry (null when empty) for every seat.
    void UseFixedSeats();

    // Members; with fixed seats the occupied seats.
    std::int32_t GetCount() const;
    std::int32_t GetFreeCount() const { return Capacity - GetCount(); }
    // An empty list with no seats is full.
    bool IsFull() const;
    // With fixed seats the members before the first empty seat; otherwise the size.
    std::int32_t GetLeadingCount() const;
    bool Contains(const GameObject* object) const;
    // The member on that seat (null for an empty fixed seat); the index must be in range.
    const GameObjectPtr& GetMember(std::size_t index) const { return Members.at(index); }
    // The last entry; the null object when the list is empty.
    GameObjectPtr GetLastMember() const;
    // The member with that id, else the null object.
    GameObjectPtr FindById(std::int32_t id) const;
    // The locator of the member's seat; -1 when it is no member or its seat has no descriptor.
    int GetSeatLocator(const std::vector<CargoDescription>& seats, const GameObject* object) const;

    // With fixed seats into the first empty seat (nothing when there is none); otherwise before
    // position index, appended when index is negative or not below the size. Callers test
    // IsFull first.
    void Add(GameObjectPtr object, std::int32_t index);
    // With fixed seats the seat is emptied; otherwise every entry of the object goes.
    void Remove(const GameObject* object);
    // Every entry of the object goes, fixed seats or not.
    void EraseAll(const GameObject* object);
    // The list cut to max(size - count, 0).
    void RemoveLast(std::int32_t count);
    // Capacity := max(count, 0); a longer list is cut to it.
    void SetCapacity(std::int32_t count);
    // Every member deactivated (with fixed seats: made to disappear), then the list emptied;
    // the capacity stays.
    void Clear();
    // Every member dies where it sits: one whose seat has a locator in the container's model
    // gets out there and leaves remains, the others die inside without; then the list is
    // empty.
    void KillMembersAtSeats(const GameObjectPtr& container,
                            const std::vector<CargoDescription>& seats);
    // Every member marked as crew or passenger (no marks with fixed seats), put into the
    // container, then its save record applied.
    void AttachMembers(const GameObjectPtr& container, CargoRole role);
    // Every member fills its save record.
    void FillMembersSaveState();
    // Every member placed on its seat: its state at the seat locator's transform (in the model
    // state) on the given transform, the transform itself for a seat without locator; drawn
    // relative to the carrier, or at the world transform with fixed seats, where the current
    // state takes the seat as well.
    void PlaceMembers(const ObjectModel& model, const std::vector<CargoDescription>& seats,
                      const math::mat4x4& transform);
    // Live, Render, RenderShadow and RenderEditor of the members on visible seats (locator 0
    // or more); nothing with fixed seats, whose members stand as objects of their own.
    void LiveMembers(const std::vector<CargoDescription>& seats, std::int32_t tick);
    void RenderMembers(const std::vector<CargoDescription>& seats);
    void RenderShadowMembers(const std::vector<CargoDescription>& seats);
    void RenderEditorMembers(const std::vector<CargoDescription>& seats);
    // UpdateAnimation of the members on visible seats, drawn relative to the carrier's drawn
    // placement; forced when the carrier moved.
    void AnimateMembers(const math::mat4x4& transform, const std::vector<CargoDescription>& seats,
                        bool force);
    // The operation on every non-null member, walking a copy so that it may change the list.
    void ForEachMember(const std::function<void(GameObject&)>& operation) const;

private:
    // The operation on the members on visible seats, walking a copy so that a member may leave
    // on the way. Carriers tick every tick and most carry nobody: an empty list is not copied.
    template <class Operation>
    void ForEachOnVisibleSeat(const std::vector<CargoDescription>& seats,
                              const Operation& operation) const;

    bool fixedSeats_ = false;

    friend class boost::serialization::access;
    // "Capacity", "Members".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects
