#include "Common/GameComponents/Scripts/Group.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/format.hpp>
#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"

namespace scripts {

Group::Group() : Owner(objects::GetNullPlayer()) {}

Group::~Group() = default;

void Group::Release() {
    UnitCounters.reset();
    UnitCountersNum = 0;
    CrewCounter = 0;
    CargoCounter = 0;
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
void Group::load(Archive& ar, const unsigned int version) {
    try {
        LoadRecord(ar, version);
    } catch (const common::exception& error) {
        debug::Log(boost::wformat(L"Error loading group(%s): %s") % Name % error.GetText());
        throw;
    } catch (...) {
        debug::Log(boost::wformat(L"Error loading group(%s): Unknown!") % Name);
        throw;
    }
}

template <class Archive>
void Group::LoadRecord(Archive& ar, const unsigned int) {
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

namespace managers {

namespace {

// The least a "Group" item takes: the class information of the counted pointer and a null
// pointer's class id.
constexpr std::size_t kLeastGroupItemBytes = 2;

} // namespace

GroupManager& GroupManager::Instance() {
    return common::Singleton<GroupManager>::Instance();
}

GroupManager::GroupManager() = default;

GroupManager::~GroupManager() = default;

boost::intrusive_ptr<scripts::Group> GroupManager::Find(const std::wstring& name) const {
    const auto found = groups_.find(name);
    return found != groups_.end() ? found->second : nullptr;
}

void GroupManager::Clear() {
    for (auto& [name, group] : groups_)
        group->Release();
    groups_.clear();
}

bool GroupManager::Add(const boost::intrusive_ptr<scripts::Group>& group) {
    return groups_.emplace(group->Name, group).second;
}

template <class Archive>
void GroupManager::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    const std::int32_t count = static_cast<std::int32_t>(groups_.size());
    ar << make_nvp("Count", count);
    for (const auto& [name, group] : groups_)
        ar << make_nvp("Group", group);
}

template <class Archive>
void GroupManager::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    std::int32_t count = 0;
    ar >> make_nvp("Count", count);
    if (count < 0) {
        throw boost::archive::archive_exception(
            boost::archive::archive_exception::input_stream_error, "Count");
    }
    poly::RequireInput(ar, static_cast<std::size_t>(count) * kLeastGroupItemBytes);
    GroupMap read;
    for (std::int32_t i = 0; i < count; ++i) {
        boost::intrusive_ptr<scripts::Group> group;
        ar >> make_nvp("Group", group);
        if (group) read.emplace(group->Name, group);
    }
    groups_.swap(read);
}

} // namespace managers

HV3_INSTANTIATE_SAVE_LOAD(scripts::Group)
HV3_INSTANTIATE_SAVE_LOAD(managers::GroupManager)
