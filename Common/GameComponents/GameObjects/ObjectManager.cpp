#include "Common/GameComponents/GameObjects/ObjectManager.h"

#include <algorithm>
#include <utility>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Singleton.h"

namespace managers {

ObjectManager& ObjectManager::Instance() {
    return common::Singleton<ObjectManager>::Instance();
}

ObjectManager::ObjectManager() : nullPlayer_(new NullPlayer), currentPlayer_(nullPlayer_) {}

ObjectManager::~ObjectManager() {
    reinforcements_.Reinforcements.clear();
    currentPlayer_.reset();
    players_.clear();
    nullPlayer_.reset();
}

void ObjectManager::Reset() {
    ObjectIds = 0;
    PlayerIds = 0;
    AllianceIds = 0;
    // A record that failed part way leaves empty places in the list.
    for (const auto& player : players_) {
        if (player) player->Reset();
    }
    players_.clear();
    currentPlayer_ = nullPlayer_;
    ActiveObjectCount = 0;
    reinforcements_.Reinforcements.clear();
}

void ObjectManager::ResetLostCounters() {
    for (const auto& player : players_)
        player->ResetLostCounters();
}

boost::intrusive_ptr<objects::Player> ObjectManager::GetPlayer(std::int32_t id) const {
    if (id == 0) return nullPlayer_;
    for (const auto& player : players_) {
        if (player->Id == id) return player;
    }
    return nullPlayer_;
}

boost::intrusive_ptr<objects::Player>
ObjectManager::GetPlayerByName(const std::wstring& name) const {
    for (const auto& player : players_) {
        if (player->Name == name) return player;
    }
    return nullPlayer_;
}

void ObjectManager::AddPlayer(boost::intrusive_ptr<objects::Player> player) {
    players_.push_back(std::move(player));
}

void ObjectManager::SetCurrentPlayer(boost::intrusive_ptr<objects::Player> player) {
    currentPlayer_ = (player && player->Id != 0) ? std::move(player) : nullPlayer_;
}

const objects::ReinforcementItem&
ObjectManager::FindReinforcements(const std::wstring& name) const {
    return reinforcements_.Find(name);
}

void ObjectManager::UpdateRelations() {
    for (const auto& player : players_)
        player->UpdateRelation(*currentPlayer_);
}

template <class Archive>
void ObjectManager::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    ar << make_nvp("OIDs", ObjectIds);
    ar << make_nvp("PIDs", PlayerIds);
    ar << make_nvp("AIDs", AllianceIds);
    ar << make_nvp("Players", players_);
    boost::intrusive_ptr<objects::Player> current;
    if (currentPlayer_->Id != 0) current = currentPlayer_;
    ar << make_nvp("CurrentPlayer", current);
    ar << make_nvp("Reinforcements", reinforcements_);
}

template <class Archive>
void ObjectManager::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    Reset();
    try {
        ar >> make_nvp("OIDs", ObjectIds);
        ar >> make_nvp("PIDs", PlayerIds);
        ar >> make_nvp("AIDs", AllianceIds);
        ar >> make_nvp("Players", players_);
        // Everything that walks the players trusts them to be there.
        if (std::find(players_.begin(), players_.end(), nullptr) != players_.end()) {
            throw boost::archive::archive_exception(
                boost::archive::archive_exception::input_stream_error, "null player");
        }
        boost::intrusive_ptr<objects::Player> current;
        ar >> make_nvp("CurrentPlayer", current);
        SetCurrentPlayer(std::move(current));
        UpdateRelations();
        ar >> make_nvp("Reinforcements", reinforcements_);
    } catch (...) {
        // A damaged record leaves an empty world rather than part of one.
        Reset();
        throw;
    }
}

} // namespace managers

boost::intrusive_ptr<objects::Player> objects::GetNullPlayer() {
    return managers::ObjectManager::Instance().GetNullPlayer();
}

HV3_INSTANTIATE_SAVE_LOAD(managers::ObjectManager)
