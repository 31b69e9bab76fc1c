/*
 * Takes an objective from a player's claim to its completion and stores it in an archive. Proceed
 * notes the claimant in the Current fields, then either completes at once or starts the timer.
 * Complete copies those fields into PlayerId and AllianceId, so they must be set before it runs.
 * serialize serves both saving and loading, and it handles Flags and State early because later
 * fields depend on them.
 */
#include "Common/GameComponents/Scripts/MissionObjective.h"

#include <utility>

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/Engine/Sound/SoundManager.h"
#include "Common/GameComponents/GameObjects/Countries.h"
#include "Common/GameComponents/GameObjects/Descs/DescUnits.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"

namespace scripts {

const wchar_t* const ObjectiveStateNames[kObjectiveStateCount] = {
    L"active", L"disabled", L"completed", L"failed", L"proceeding"};

const wchar_t* GetObjectiveStateName(std::int32_t state) {
    return state >= 0 && state < kObjectiveStateCount ? ObjectiveStateNames[state] : L"";
}

MissionObjective::MissionObjective(std::wstring name) : Name(std::move(name)) {}

MissionObjective::MissionObjective() = default;

MissionObjective::~MissionObjective() = default;

bool MissionObjective::Proceed(const objects::Player& player) {
    if (State == ObjectiveDisabled) return false;
    CurrentPlayerId = player.Id;
    // With Timeout 100, a claim by alliance 2 sets Timer to 100. A second player of alliance 2
    // changes only CurrentPlayerId, while a claim by alliance 3 sets Timer back to 100.
    if (Timeout < 1) {
        CurrentAllianceId = player.AllianceId;
        Complete();
    } else if (player.AllianceId != CurrentAllianceId) {
        CurrentAllianceId = player.AllianceId;
        Timer = Timeout;
        State = ObjectiveProceeding;
    }
    return true;
}

void MissionObjective::Complete() {
    State = ObjectiveCompleted;
    Timer = 0;
    PlayerId = CurrentPlayerId;
    AllianceId = CurrentAllianceId;

    const boost::intrusive_ptr<objects::Player> current =
        managers::ObjectManager::Instance().GetCurrentPlayer();
    // The choice follows the player current on this machine's ObjectManager, not the one who
    // completed the objective.
    const std::wstring& scheme =
        current->AllianceId == CurrentAllianceId ? CompleteSound : FailedSound;
    if (scheme.empty()) return;
    SoundManager::Instance().PlayInterface(objects::GetCountryName(current->Country) + L"." +
                                               scheme,
                                           SoundManager::InterfaceMode::Replace);
}

void MissionObjective::SetPosition(const math::vec3& position) {
    Position = position;
    Flags |= PositionSet;
}

template <class Archive>
void MissionObjective::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Name", Name);
    ar& make_nvp("Flags", Flags);
    ar& make_nvp("State", State);
    // Flags has been read by now, so a loading archive expects a position only where one was
    // written.
    if ((Flags & PositionSet) != 0) ar& make_nvp("Position", Position);
    ar& make_nvp("PlayerId", PlayerId);
    ar& make_nvp("AllianceId", AllianceId);

    // Seconds in the file, ticks in memory.
    float seconds = objects::units::TicksToSeconds(Timeout);
    ar& make_nvp("Timeout", seconds);
    // Only loading converts back, so saving never changes Timeout by rounding.
    if (Archive::is_loading::value) Timeout = objects::units::SecondsToTicks(seconds);

    // These values stay out of the archive in other states, where they can be derived from the
    // completing holders.
    if (State == ObjectiveProceeding) {
        ar& make_nvp("Timer", Timer);
        ar& make_nvp("CurrentPlayerId", CurrentPlayerId);
        ar& make_nvp("CurrentAllianceId", CurrentAllianceId);
    } else {
        Timer = 0;
        CurrentPlayerId = PlayerId;
        CurrentAllianceId = AllianceId;
    }

    ar& make_nvp("IconId", IconId);
    ar& make_nvp("NameId", NameId);
    ar& make_nvp("TextId", TextId);
    ar& make_nvp("BriefTextId", BriefTextId);
    ar& make_nvp("CompleteSound", CompleteSound);
    ar& make_nvp("FailedSound", FailedSound);
}

} // namespace scripts

HV3_INSTANTIATE_SERIALIZE(scripts::MissionObjective)
