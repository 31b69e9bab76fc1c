#include "Common/GameComponents/GameObjects/GameObjectCommand.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

template <class Archive>
void objects::GameObjectCommand::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    auto state = static_cast<std::int32_t>(commandState_);
    ar& make_nvp("CommandState", state);
    commandState_ = static_cast<State>(state);
    ar& make_nvp("OrderType", orderType_);
    ar& make_nvp("CmdId", cmdId_);
}
HV3_INSTANTIATE_SERIALIZE(objects::GameObjectCommand)
