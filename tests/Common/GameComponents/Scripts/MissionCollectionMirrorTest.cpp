// The mission list records whose collections are written by the archives' collection items,
// against mirrors holding the standard containers the serialization library writes itself.
#include <gtest/gtest.h>

#include <vector>

#include <boost/serialization/vector.hpp>

#include "../../BaseComponents/Archives/CollectionMirrors.h"
#include "Common/GameComponents/Scripts/MissionBase.h"

namespace {

using mirror_testing::ExpectMirrorBytes;
using mission::CampaignDescriptor;
using mission::MissionBase;

// The flags these records keep as the numbers 0 and 1.
template <class Archive>
void MirrorFlag(Archive& ar, const char* name, bool flag) {
    std::int32_t number = flag ? 1 : 0;
    // make_nvp takes its value by non-const reference, so the number has to be a named local; the
    // bare expression flag ? 1 : 0 could not be passed here.
    ar& boost::serialization::make_nvp(name, number);
}

// Scalar fields are read straight from the record through the reference and only the players are
// copied, so a difference in the bytes points at how the collection is written. The record must
// outlive the mirror, and since it is held const it can be saved through the mirror but not
// loaded.
struct MirrorDescription {
    const MissionDescription& description;
    // Filled from the reference declared above it, so the two members must stay in this order:
    // MirrorDescription{description} names only the first and leaves the copy to this initialiser.
    std::vector<MissionDescription::PlayerDescription> Players = description.Players;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        using boost::serialization::make_nvp;
        // The pairs have to keep the order, names and number types of the record's own serialize,
        // because the output is compared byte for byte.
        ar& make_nvp("MissionName", description.MissionName);
        ar& make_nvp("MissionDescription", description.Description);
        ar& make_nvp("Players", Players);
        ar& make_nvp("MinimalPlayerCount", description.MinimalPlayerCount);
        MirrorFlag(ar, "Multiplayer", description.Multiplayer);
    }
};

struct MirrorDescriptor {
    const MissionBase::MissionDescriptor& descriptor;
    std::vector<MissionBase::PlayerDescriptor> Players = descriptor.Players;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        using boost::serialization::make_nvp;
        ar& make_nvp("InternalName", descriptor.InternalName);
        ar& make_nvp("Name", descriptor.Name);
        ar& make_nvp("Description", descriptor.Description);
        ar& make_nvp("Players", Players);
        ar& make_nvp("MinimalPlayerCount", descriptor.MinimalPlayerCount);
    }
};

// The elements are real MissionDescriptor records that write themselves, so this mirror checks the
// outer list only; the players inside each one are checked through MirrorDescriptor in the test's
// loop.
struct MirrorBase {
    std::vector<MissionBase::MissionDescriptor> Missions;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& boost::serialization::make_nvp("Missions", Missions);
    }
};

struct MirrorCampaign {
    const CampaignDescriptor& campaign;
    std::vector<CampaignDescriptor::MissionData> Missions = campaign.Missions;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        using boost::serialization::make_nvp;
        ar& make_nvp("InternalName", campaign.InternalName);
        ar& make_nvp("Name", campaign.Name);
        ar& make_nvp("Description", campaign.Description);
        ar& make_nvp("TextureName", campaign.TextureName);
        ar& make_nvp("Missions", Missions);
    }
};

TEST(MissionCollectionMirror, EveryMissionListRecordWritesItsCollectionsAsTheLibrary) {
    MissionDescription description;
    description.MissionName = common::LocaleText(L"Bridge", {{1, L"Brücke"}});
    description.Description = common::LocaleText(L"Hold it");
    // The two players differ in every field, so a swapped or repeated element would change the
    // bytes.
    description.Players = {{1, 3, true}, {2, 1, false}};
    description.MinimalPlayerCount = 1;
    description.Multiplayer = true;
    {
        SCOPED_TRACE("MissionDescription");
        ExpectMirrorBytes("MissionDescription", description, MirrorDescription{description});
    }
    MissionBase base;
    base.Missions.push_back(MissionBase::MissionDescriptor::FromDescription(L"m1", description));
    // Made from a default description, so the loop below also compares a record whose fields were
    // not filled in.
    base.Missions.push_back(MissionBase::MissionDescriptor::FromDescription(L"m2", {}));
    for (const MissionBase::MissionDescriptor& descriptor : base.Missions) {
        SCOPED_TRACE("MissionDescriptor");
        ExpectMirrorBytes("Mission", descriptor, MirrorDescriptor{descriptor});
    }
    {
        SCOPED_TRACE("MissionBase");
        ExpectMirrorBytes("MissionBase", base, MirrorBase{base.Missions});
    }
    CampaignDescriptor campaign;
    campaign.InternalName = L"c";
    campaign.TextureName = L"CampaignTextures/c.dds";
    campaign.Missions = {{L"m1", L"CampaignTextures/m1.dds"}, {L"m2", L""}};
    {
        SCOPED_TRACE("CampaignDescriptor");
        ExpectMirrorBytes("Campaign", campaign, MirrorCampaign{campaign});
    }
}

} // namespace
