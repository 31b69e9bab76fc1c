#include "Common/GameComponents/Scripts/Group.h"

#include <algorithm>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Unit.h"

namespace scripts {

Group::Group() : Owner(objects::GetNullPlayer()) {}

Group::~Group() = default;

void Group::AddUnit(objects::Unit& unit) {
    units_.emplace_back(&unit);
    unit.SetMicroAIBehaviour(MicroAIBehaviour);
}

void Group::RemoveUnit(objects::Unit& unit) {
    units_.erase(std::remove(units_.begin(), units_.end(), &unit), units_.end());
}

template <class Archive>
void Group::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    ar << make_nvp("Id", Id);
    ar << make_nvp("Name", Name);
    const std::int32_t playerId = Owner ? Owner->Id : 0;
    ar << make_nvp("PlayerId", playerId);
    // Without an array the counters are stored as none.
    const std::int32_t counterCount = UnitCounters ? UnitCountersNum : 0;
    ar << make_nvp("UnitCountersNum", counterCount);
    if (counterCount > 0) {
        ar << make_nvp("UnitCounters",
                       boost::serialization::make_binary_object(
                           UnitCounters.get(), static_cast<std::size_t>(counterCount) * 4));
        ar << make_nvp("CrewCounter", CrewCounter);
        ar << make_nvp("CargoCounter", CargoCounter);
    }
    ar << make_nvp("MicroAIBehaviour", MicroAIBehaviour);
    ar << make_nvp("AIFlags", AIFlags);
}

template <class Archive>
void Group::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar >> make_nvp("Id", Id);
    ar >> make_nvp("Name", Name);
    std::int32_t playerId = 0;
    ar >> make_nvp("PlayerId", playerId);
    Owner = playerId < 1 ? objects::GetNullPlayer()
                         : managers::ObjectManager::Instance().GetPlayer(playerId);
    std::int32_t counterCount = 0;
    ar >> make_nvp("UnitCountersNum", counterCount);
    if (counterCount > kUnitCounterCount) {
        // No other size is ever made; a larger count is damage, refused before allocating.
        throw boost::archive::archive_exception(
            boost::archive::archive_exception::input_stream_error, "UnitCountersNum");
    }
    // No counters stored: the group keeps what it has.
    if (counterCount > 0) {
        const std::size_t byteCount = static_cast<std::size_t>(counterCount) * 4;
        poly::RequireInput(ar, byteCount);
        auto counters = std::make_unique<std::int32_t[]>(counterCount);
        ar >> make_nvp("UnitCounters",
                       boost::serialization::make_binary_object(counters.get(), byteCount));
        std::int32_t crew = 0;
        std::int32_t cargo = 0;
        ar >> make_nvp("CrewCounter", crew);
        ar >> make_nvp("CargoCounter", cargo);
        UnitCounters = std::move(counters);
        UnitCountersNum = counterCount;
        CrewCounter = crew;
        CargoCounter = cargo;
    }
    ar >> make_nvp("MicroAIBehaviour", MicroAIBehaviour);
    ar >> make_nvp("AIFlags", AIFlags);
}

} // namespace scripts

HV3_INSTANTIATE_SAVE_LOAD(scripts::Group)
