/*
 * Defines the shared behaviour of the order classes: the stored items of each payload, cloning,
 * trace lines and the target check. The template bodies live here and not in the header, so the
 * rows of OrderTable.def are expanded several times to instantiate them for each order class. An
 * order built by a creator passes CheckTarget in its constructor; a loaded one starts from the
 * default constructor and is filled by SerializeOrder, which takes the base part first and the
 * payload second. RegisterOrderArchiveTypes tells the archives about the classes, so that an order
 * can be stored through a base pointer.
 */
#include "Common/GameComponents/GameObjects/Orders/Orders.h"

#include <ostream>

#include <boost/format.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/GameComponents/GameObjects/GameObject.h"

namespace objects {

// Stored items of the payloads -----------------------------------------------------------------

using boost::serialization::make_nvp;

// One function serves saving and loading in all these payloads, so both directions visit the items
// in the same order. The quoted names belong to the stored form: renaming a field must not change
// its string.
template <class Archive>
void MovePayload::SerializeItems(Archive& ar) {
    ar& make_nvp("Dislocation", Dislocation);
    ar& make_nvp("DistanceToDest", DistanceToDest);
}

template <class Archive>
void PositionPayload::SerializeItems(Archive& ar) {
    ar& make_nvp("Position", Position);
}

template <class Archive>
void DislocationPayload::SerializeItems(Archive& ar) {
    ar& make_nvp("Dislocation", Dislocation);
}

template <class Archive>
void PointPayload::SerializeItems(Archive& ar) {
    ar& make_nvp("Point", Point);
}

template <class Archive>
void ObjectPayload::SerializeItems(Archive& ar) {
    ar& make_nvp("Object", Object);
}

template <class Archive>
void AttackObjectPayload::SerializeItems(Archive& ar) {
    ar& make_nvp("Object", Object);
    ar& make_nvp("PointOnObject", PointOnObject);
}

template <class Archive>
void FollowPayload::SerializeItems(Archive& ar) {
    ar& make_nvp("Object", Object);
    ar& make_nvp("Distance", Distance);
}

template <class Archive>
void TrenchPayload::SerializeItems(Archive& ar) {
    ar& make_nvp("Trench", Trench);
    ar& make_nvp("Position", Position);
}

template <class Archive>
void HouseFirePayload::SerializeItems(Archive& ar) {
    // Position comes first although Transform is the first field; reordering these statements to
    // match the struct would change the stored form.
    ar& make_nvp("Position", Position);
    ar& make_nvp("Transform", Transform);
    ar& make_nvp("Burst", Burst);
}

template <class Archive>
void GroupNamePayload::SerializeItems(Archive& ar) {
    ar& make_nvp("GroupName", GroupName);
}

template <class Archive>
void ZonePayload::SerializeItems(Archive& ar) {
    ar& make_nvp("Zone", Zone);
    ar& make_nvp("DistanceToDest", DistanceToDest);
}

template <class Archive>
void EventPayload::SerializeItems(Archive& ar) {
    ar& make_nvp("Name", Name);
    ar& make_nvp("Event", Event);
}

template <class Archive>
void StartPlanePayload::SerializeItems(Archive& ar) {
    ar& make_nvp("IconIndex", IconIndex);
    ar& make_nvp("Position", Position);
}

template <class Archive>
void FiringBehaviourPayload::SerializeItems(Archive& ar) {
    ar& make_nvp("FiringBehaviour", FiringBehaviour);
}

template <class Archive>
void MicroAIBehaviourPayload::SerializeItems(Archive& ar) {
    ar& make_nvp("MicroAIBehaviour", MicroAIBehaviour);
}

template <class Archive>
void MovingBehaviourPayload::SerializeItems(Archive& ar) {
    ar& make_nvp("MovingBehaviour", MovingBehaviour);
}

// The order template ---------------------------------------------------------------------------

namespace {

// Left undefined on purpose of the lookup: a row whose base has no specialization below fails to
// compile in SerializeOrder instead of being stored under a wrong name.
template <class Base>
struct OrderBaseItem;
template <>
struct OrderBaseItem<MicroAIBaseCommand> {
    static constexpr const char* kName = "MicroAIBaseCommand";
};
template <>
struct OrderBaseItem<StateBaseCommand> {
    static constexpr const char* kName = "StateBaseCommand";
};

// A point given to one conversion of a trace format: its coordinates joined by ", ", each
// printed as the stream prints a float.
struct OrderTracePoint {
    // A reference, so the wrapper must not outlive the order; WriteTraceLine uses it only as a
    // temporary within one statement.
    const math::vec3& point;
};

// The point (1, 2.5, 3) prints as "1, 2.5, 3" and fills a single conversion of the format.
std::wostream& operator<<(std::wostream& stream, const OrderTracePoint& value) {
    return stream << value.point.x << L", " << value.point.y << L", " << value.point.z;
}

} // namespace

// Copies through the final class, so the base part and the payload both come along. The cast holds
// because Derived itself inherits from this instantiation. CheckTarget is not run again on the
// copy.
template <class Derived, class Base, class Payload>
GameObjectCommandPtr Order<Derived, Base, Payload>::Clone() const {
    return GameObjectCommandPtr(new Derived(static_cast<const Derived&>(*this)));
}

template <class Derived, class Base, class Payload>
void Order<Derived, Base, Payload>::LogStart(const GameObject& object) const {
    WriteTraceLine(object, OrderTraits<Derived>::kStart, true);
}

// A row without a finish format writes no line. The finish line gets no point, zone or group name,
// but an icon index is still passed.
template <class Derived, class Base, class Payload>
void Order<Derived, Base, Payload>::LogFinish(const GameObject& object) const {
    if (OrderTraits<Derived>::kFinish != nullptr)
        WriteTraceLine(object, OrderTraits<Derived>::kFinish, false);
}

// Feeds the format by position, so the row's format string must take exactly the values passed
// here: boost::format throws on too many arguments and on too few. A ZoneId row passes letter, id,
// epoch and zone to its start line, but only the first three to its finish line; an IconIndex row
// passes letter, id, icon and epoch to both.
template <class Derived, class Base, class Payload>
void Order<Derived, Base, Payload>::WriteTraceLine(const GameObject& object, const wchar_t* format,
                                                   bool withPayload) const {
    using order_table::TraceValues;
    // A compile-time value, because the branches below name payload members that exist only in
    // some payloads; a plain if would not compile for the others.
    constexpr TraceValues trace = OrderTraits<Derived>::kTrace;
    boost::wformat line(format);
    line % this->GetOriginLetter() % object.GetId();
    if constexpr (trace == TraceValues::IconIndex) line % this->IconIndex;
    line % object.CurrentState().Epoch;
    if (withPayload) {
        // Floats go to "%d" as they are: the format prints them as the stream does.
        if constexpr (trace == TraceValues::Coordinates) {
            const math::vec3& point = this->TracePoint();
            line % point.x % point.y % point.z;
        } else if constexpr (trace == TraceValues::WholePoint) {
            line % OrderTracePoint{this->TracePoint()};
        } else if constexpr (trace == TraceValues::ZoneId) {
            line % this->Zone;
        } else if constexpr (trace == TraceValues::GroupName) {
            line % this->GroupName;
        }
    }
    debug::WriteFormatLine(debug::LogFile::Instance().Stream(), line);
}

// Runs at the end of both creators' constructors, when the payload is already in place; throwing
// there means that no order comes into being. Rows with TargetCheck::None compile to an empty
// body, so their payload needs no Target().
template <class Derived, class Base, class Payload>
void Order<Derived, Base, Payload>::CheckTarget() const {
    using order_table::TargetCheck;
    constexpr TargetCheck check = OrderTraits<Derived>::kCheck;
    if constexpr (check == TargetCheck::NotNull) {
        // Creators pass the null object for none; an empty pointer is refused alike.
        const GameObjectPtr& target = this->Target();
        if (!target || target->GetId() == 0)
            throw COMMON_FAILURE(OrderTraits<Derived>::kCheckMessage);
    } else if constexpr (check == TargetCheck::UnitOrEmpty) {
        // Here an empty pointer is accepted, unlike above; a given target must have category 0,
        // the units' category.
        const GameObjectPtr& target = this->Target();
        if (target && target->GetCategory() != 0)
            throw COMMON_FAILURE(OrderTraits<Derived>::kCheckMessage);
    }
}

template <class Derived, class Base, class Payload>
template <class Archive>
void Order<Derived, Base, Payload>::SerializeOrder(Archive& ar) {
    // The cast to Derived makes Boost relate the order class directly to Base, so the Order
    // template in between leaves no trace in the stored form.
    ar& make_nvp(OrderBaseItem<Base>::kName,
                 boost::serialization::base_object<Base>(static_cast<Derived&>(*this)));
    Payload::SerializeItems(ar);
}

// Emits the constructors' CheckTarget and the virtual members for each row, which other files link
// against. Member templates such as SerializeOrder are not covered by this; they are instantiated
// through serialize at the end.
#define HV3_ORDER(Name, Base, Payload, ...) template class Order<Name, Base, Payload>;
#include "Common/GameComponents/GameObjects/Orders/OrderTable.def"
#undef HV3_ORDER

// Links each class to its direct base only. The two intermediate bases are tied to
// GameObjectCommand first, so a row's own link completes the chain up to the type that queues and
// lists point to.
void RegisterOrderArchiveTypes() {
    poly::RegisterPointerClass<scripts::Event>();
    poly::RegisterBaseClass<MicroAIBaseCommand, GameObjectCommand>();
    poly::RegisterBaseClass<StateBaseCommand, GameObjectCommand>();
    poly::RegisterBaseClass<SetPlayerCommand, StateBaseCommand>();
#define HV3_ORDER(Name, Base, ...)                                                                 \
    poly::RegisterBaseClass<Name, Base>();                                                         \
    poly::RegisterExportedClass<Name>();
#include "Common/GameComponents/GameObjects/Orders/OrderTable.def"
#undef HV3_ORDER
}

} // namespace objects

// Instantiating serialize pulls in SerializeOrder and the payload's SerializeItems, whose bodies
// are visible only here. A new row is picked up by itself, but a new payload needs its
// SerializeItems defined above.
#define HV3_ORDER(Name, ...) HV3_INSTANTIATE_SERIALIZE(objects::Name)
#include "Common/GameComponents/GameObjects/Orders/OrderTable.def"
#undef HV3_ORDER
