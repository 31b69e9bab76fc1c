#pragma once
// Orders in the tests: saving and loading one through its counted base pointer, the export key
// of its class, and a traced object to give them to.
#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/extended_type_info.hpp>
#include <boost/serialization/type_info_implementation.hpp>

#include "../ObjectRecordSupport.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"

namespace order_testing {

using object_testing::Form;
using objects::GameObjectCommand;
using objects::GameObjectCommandPtr;

inline std::string SaveCommand(Form form, const GameObjectCommandPtr& command) {
    return object_testing::Save(form, "Command", command);
}

inline GameObjectCommandPtr LoadCommand(Form form, const std::string& bytes) {
    GameObjectCommandPtr command;
    object_testing::Load(form, bytes, "Command", command);
    return command;
}

// The export key of the order's class as the archives know it.
inline std::string KeyOf(const GameObjectCommand& command) {
    using Info = boost::serialization::type_info_implementation<GameObjectCommand>::type;
    const boost::serialization::extended_type_info* type =
        boost::serialization::singleton<Info>::get_const_instance().get_derived_extended_type_info(
            command);
    return type != nullptr && type->get_key() != nullptr ? type->get_key() : "";
}

// A trigger with id 12 whose current state belongs to tick 340, traced when asked.
inline boost::intrusive_ptr<objects::Trigger> MakeOrderHolder(bool traced) {
    auto holder = object_testing::MakeFixtureTrigger(L"Holder", 12, {});
    holder->CurrentStateRef().Epoch = 340;
    if (traced) holder->GameObjectFlags |= objects::object_flags::kTrace;
    return holder;
}

} // namespace order_testing
