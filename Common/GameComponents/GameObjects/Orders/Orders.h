#pragma once
// The order classes of the objects. Each is one row of OrderTable.def: its queue base, its
// payload, the check of its target, its order id and its trace lines; the class template Order
// gives them the constructors, Clone, the trace lines and the stored form, and each class its
// own Execute.
//
//   boost::intrusive_ptr<objects::GameObjectCommand> order(
//       new objects::ChangeDislocationCommand(11, {point, 0.0f}, objects::order_types::kScript));
//   order->Add(*unit, objects::AddMode::Replace);
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/OrderPayloads.h"

namespace objects {

namespace order_table {
// Which targets a constructor refuses.
enum class TargetCheck {
    None,
    NotNull,    // the null object (id 0) or none
    UnitOrEmpty // a target that is given and is not a unit
};
// What the trace lines print after the letter, the id and the epoch.
enum class TraceValues {
    Nothing,
    Coordinates, // the three coordinates of the payload's point, each its own value
    WholePoint,  // the point as one value: "x, y, z"
    ZoneId,
    GroupName,
    IconIndex // before the epoch
};
// The order id of rows whose creators give it.
constexpr std::int32_t kIdFromCaller = std::numeric_limits<std::int32_t>::min();
} // namespace order_table

// The row of a class in OrderTable.def.
template <class Order>
struct OrderTraits;

#define HV3_ORDER(Name, ...) class Name;
#include "Common/GameComponents/GameObjects/Orders/OrderTable.def"
#undef HV3_ORDER

#define HV3_ORDER(Name, Base, Payload, Check, CheckMessage, Id, Trace, Start, Finish)              \
    template <>                                                                                    \
    struct OrderTraits<Name> {                                                                     \
        static constexpr order_table::TargetCheck kCheck = order_table::TargetCheck::Check;        \
        static constexpr const wchar_t* kCheckMessage = CheckMessage;                              \
        static constexpr std::int32_t kId = [] {                                                   \
            using namespace order_table;                                                           \
            return std::int32_t{Id};                                                               \
        }();                                                                                       \
        static constexpr order_table::TraceValues kTrace = order_table::TraceValues::Trace;        \
        static constexpr const wchar_t* kStart = Start;                                            \
        static constexpr const wchar_t* kFinish = Finish;                                          \
    };
#include "Common/GameComponents/GameObjects/Orders/OrderTable.def"
#undef HV3_ORDER

// What every order class shares: built from its row.
template <class Derived, class Base, class Payload>
class Order : public Base, public Payload {
public:
    using PayloadType = Payload;

    // The creators' constructor: the order id, the payload, the origin. The row's target check
    // throws common::failure ("<name>: incorrect target") and makes no order.
    template <class D = Derived,
              std::enable_if_t<OrderTraits<D>::kId == order_table::kIdFromCaller, int> = 0>
    Order(std::int32_t cmdId, Payload payload, std::int32_t orderType)
        : Base(cmdId, orderType), Payload(std::move(payload)) {
        CheckTarget();
    }
    // Rows with a fixed order id: the payload and the origin.
    template <class D = Derived,
              std::enable_if_t<OrderTraits<D>::kId != order_table::kIdFromCaller, int> = 0>
    Order(Payload payload, std::int32_t orderType)
        : Base(OrderTraits<D>::kId, orderType), Payload(std::move(payload)) {
        CheckTarget();
    }

    GameObjectCommandPtr Clone() const override;
    void LogStart(const GameObject& object) const override;
    void LogFinish(const GameObject& object) const override;

protected:
    // Loading: origin 0, no order id, an empty payload.
    Order() = default;
    Order(const Order&) = default;

    // The base part under the base's own name, then the payload's items.
    template <class Archive>
    void SerializeOrder(Archive& ar);

private:
    void CheckTarget() const;
    void WriteTraceLine(const GameObject& object, const wchar_t* format, bool withPayload) const;
};

#define HV3_ORDER(Name, Base, Payload, ...)                                                        \
    class Name final : public Order<Name, Base, Payload> {                                         \
    public:                                                                                        \
        using Order::Order;                                                                        \
        Name() = default;                                                                          \
        void Execute(GameObject& object) override;                                                 \
                                                                                                   \
    private:                                                                                       \
        friend class boost::serialization::access;                                                 \
        template <class Archive>                                                                   \
        void serialize(Archive& ar, const unsigned int) {                                          \
            SerializeOrder(ar);                                                                    \
        }                                                                                          \
    };
#include "Common/GameComponents/GameObjects/Orders/OrderTable.def"
#undef HV3_ORDER

// The archive registrations of the order classes: keys, pointer serializers, the casts to the
// bases; with the script event the set-event order stores.
void RegisterOrderArchiveTypes();

} // namespace objects

#define HV3_ORDER(Name, ...) BOOST_CLASS_EXPORT_KEY2(objects::Name, #Name)
#include "Common/GameComponents/GameObjects/Orders/OrderTable.def"
#undef HV3_ORDER
