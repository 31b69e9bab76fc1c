#pragma once
// An order class of the tests: stored under "TestOrder" with its base part and one item, and
// counting the ticks it was processed. It queues on MicroAICommands like most orders.
#include <cstdint>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/GameObjects/GameObjectCommand.h"

namespace object_testing {

class TestOrder : public objects::MicroAIBaseCommand {
public:
    TestOrder() = default;
    // Running, given by a script.
    TestOrder(std::int32_t cmdId, std::int32_t target)
        : MicroAIBaseCommand(cmdId, objects::order_types::kScript), Target(target) {
        SetState(State::Running);
    }

    boost::intrusive_ptr<objects::GameObjectCommand> Clone() const override {
        return new TestOrder(GetCmdId(), Target);
    }
    void Process(objects::GameObject&) override { ++Processed; }
    void Execute(objects::GameObject&) override {}

    std::int32_t Target = 0;
    int Processed = 0;

private:
    friend class boost::serialization::access;
    // "GameObjectCommand", "Target".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The order's key and pointer serializers, with the object world's registrations.
void RegisterTestOrder();

} // namespace object_testing

BOOST_CLASS_EXPORT_KEY2(object_testing::TestOrder, "TestOrder")
