/*
 * Archives the test order as its base part plus the target, and registers it with the object
 * world's archive types so that it can be stored through pointers.
 */
#include "TestOrder.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"

namespace object_testing {

template <class Archive>
void TestOrder::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "GameObjectCommand", boost::serialization::base_object<objects::GameObjectCommand>(*this));
    // Processed is not archived, so an order created by loading counts from 0.
    ar& boost::serialization::make_nvp("Target", Target);
}

void RegisterTestOrder() {
    objects::RegisterArchiveTypes();
    poly::RegisterBaseClass<TestOrder, objects::MicroAIBaseCommand>();
    poly::RegisterExportedClass<TestOrder>();
}

} // namespace object_testing

HV3_INSTANTIATE_SERIALIZE(object_testing::TestOrder)
