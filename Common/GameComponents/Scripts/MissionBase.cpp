/*
 * Turns the description files of mission folders into one list file per mission root. A rebuild
 * walks the sub-folders of a root, reads each description into a MissionDescription, copies what a
 * listing needs into a descriptor and writes the descriptors out as XML. The serialize templates
 * serve both directions, so one function fixes the layout for reading and writing alike. The list
 * has to be built before it is written, since writing stores whatever Missions holds at that
 * moment. The campaign record has its layout here too but takes no part in the rebuild.
 */
#include "Common/GameComponents/Scripts/MissionBase.h"

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include <utility>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/FileSystem/PolyStreamDefs.h"
#include "Common/Engine/Texture.h"
#include "Common/GameComponents/Scripts/Mission.h"

namespace {

// Flags stored as the numbers 0 and 1; any other number reads as set.
template <class Archive>
void SerializeFlagAsNumber(Archive& ar, const char* name, bool& flag) {
    // A local number stands between the flag and the archive. On saving, true goes out as 1 and
    // the flag is not touched; on loading, the number is overwritten and then tested, so a stored
    // 2 gives true and would be saved as 1 next time.
    std::int32_t number = flag ? 1 : 0;
    ar& boost::serialization::make_nvp(name, number);
    if constexpr (Archive::is_loading::value) flag = number != 0;
}

} // namespace

template <class Archive>
void MissionDescription::PlayerDescription::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("PlayerId", PlayerId);
    ar& boost::serialization::make_nvp("Color", Color);
    SerializeFlagAsNumber(ar, "CanBeHuman", CanBeHuman);
}

MissionDescription::MissionDescription() = default;

MissionDescription::~MissionDescription() = default;

template <class Archive>
void MissionDescription::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("MissionName", MissionName);
    ar& make_nvp("MissionDescription", Description);
    // make_nvp takes its value by non-const reference, so the collection wrapper needs a name and
    // cannot be passed as a temporary.
    auto players = poly::Collection(Players);
    ar& make_nvp("Players", players);
    ar& make_nvp("MinimalPlayerCount", MinimalPlayerCount);
    SerializeFlagAsNumber(ar, "Multiplayer", Multiplayer);
}

bool MissionDescription::Load(const poly::PolyContext& folder, Picture picture) {
    if (!folder) return false;
    // Opened at once: most folders of a mission base either hold it or not, and a missing one
    // costs no look before the open.
    poly::PolyContext::BufferPtr file = poly::OpenBufferIfFile(
        folder, poly::PolyPath(L"description.xml"), poly::PolyStreamDefs::OpenRead);
    if (!file) return false;
    // Read aside: a damaged file leaves this description as it was.
    MissionDescription read;
    {
        // The archive takes over the buffer, and the block ends its life before the result is
        // moved out of the local description.
        poly::XmlInputArchive in(std::move(file));
        in.GetArchive() >> boost::serialization::make_nvp("MissionDescription", read);
    }
    MissionName = std::move(read.MissionName);
    Description = std::move(read.Description);
    Players = std::move(read.Players);
    MinimalPlayerCount = read.MinimalPlayerCount;
    Multiplayer = read.Multiplayer;
    // Drops the picture of an earlier Load, so that reloading with Skip cannot leave an old
    // picture beside new texts.
    PictureTexture = nullptr;
    if (picture == Picture::Load) {
        if (folder.IsFile(L"briefing.dds")) {
            PictureTexture = new render::Texture(L"briefing.dds", folder);
        } else if (folder.IsFile(L"minimap.dds")) {
            PictureTexture = new render::Texture(L"minimap.dds", folder);
        } else {
            // With neither file present the pointer is still not null after Picture::Load.
            PictureTexture = new render::Texture();
        }
    }
    return true;
}

namespace mission {

template <class Archive>
void MissionBase::MissionDescriptor::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("InternalName", InternalName);
    ar& make_nvp("Name", Name);
    ar& make_nvp("Description", Description);
    auto players = poly::Collection(Players);
    ar& make_nvp("Players", players);
    ar& make_nvp("MinimalPlayerCount", MinimalPlayerCount);
}

// Copies from the description, which stays usable. Multiplayer is not carried over, and Picture
// stays null.
MissionBase::MissionDescriptor
MissionBase::MissionDescriptor::FromDescription(const std::wstring& name,
                                                const MissionDescription& description) {
    MissionDescriptor entry;
    entry.InternalName = name;
    entry.Name = description.MissionName;
    entry.Description = description.Description;
    entry.Players = description.Players;
    entry.MinimalPlayerCount = description.MinimalPlayerCount;
    // A folder "m01" whose title has no plain text is listed as "m01"; the locales the title does
    // have are handed to the new text rather than dropped.
    if (entry.Name.GetNonLocaleText().empty())
        entry.Name = common::LocaleText(name, entry.Name.GetLocales());
    return entry;
}

MissionBase::MissionBase() = default;

MissionBase::~MissionBase() = default;

template <class Archive>
void MissionBase::serialize(Archive& ar, const unsigned int) {
    auto missions = poly::Collection(Missions);
    ar& boost::serialization::make_nvp("Missions", missions);
}

// The list lives in a temporary, so the lasting result is the file; a MissionBase held elsewhere
// keeps its old Missions.
void MissionBase::Update(int kind) {
    MissionBase base;
    base.UpdateFolder(Mission::GetMissionRoot(kind, poly::PolyContext::ExistingOnly));
}

// An exception in Build leaves before Write opens its output, which is what keeps the old list in
// place.
void MissionBase::UpdateFolder(const poly::PolyContext& root) {
    Build(root);
    Write(root);
}

void MissionBase::Build(const poly::PolyContext& root) {
    // Emptied first so that a repeated Build does not list missions twice. If a Load throws, the
    // entries gathered so far remain.
    Missions.clear();
    const auto end = poly::PolyContext::EnumEnd();
    for (auto entry = root.Enumerate(); entry != end; ++entry) {
        // Plain files in the root, such as "missions.xml" itself, are not missions.
        if (!entry->isDirectory) continue;
        MissionDescription description;
        // Listed just now: not looked at again before its description is looked for.
        if (description.Load(root.OpenListedDirectory(entry->name),
                             MissionDescription::Picture::Skip)) {
            Missions.push_back(MissionDescriptor::FromDescription(entry->name, description));
        }
    }
}

void MissionBase::Write(const poly::PolyContext& root) const {
    poly::XmlOutputArchive out(root, L"missions.xml");
    out.GetArchive() << boost::serialization::make_nvp("MissionBase", *this);
    // Reached only after the whole list has been serialized; an exception on the way skips it.
    out.Close();
}

template <class Archive>
void CampaignDescriptor::MissionData::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("InternalName", InternalName);
    ar& boost::serialization::make_nvp("TextureName", TextureName);
}

template <class Archive>
void CampaignDescriptor::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("InternalName", InternalName);
    ar& make_nvp("Name", Name);
    ar& make_nvp("Description", Description);
    ar& make_nvp("TextureName", TextureName);
    auto missions = poly::Collection(Missions);
    ar& make_nvp("Missions", missions);
}

} // namespace mission

// The template bodies stand in this source file, so other sources can link only against what is
// instantiated here. A new serializable type needs its own line.
HV3_INSTANTIATE_SERIALIZE(MissionDescription::PlayerDescription)
HV3_INSTANTIATE_SERIALIZE(MissionDescription)
HV3_INSTANTIATE_SERIALIZE(mission::MissionBase::MissionDescriptor)
HV3_INSTANTIATE_SERIALIZE(mission::MissionBase)
HV3_INSTANTIATE_SERIALIZE(mission::CampaignDescriptor::MissionData)
HV3_INSTANTIATE_SERIALIZE(mission::CampaignDescriptor)
