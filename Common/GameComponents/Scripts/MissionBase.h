#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/BaseComponents/Locale/LocaleText.h"
#include "Common/Engine/Texture.h"

// What "description.xml" of a mission folder tells the menus about the mission.
//
// Archive form (root "MissionDescription"): "MissionName", "MissionDescription" (locale
// texts), "Players" (a collection of player descriptions), "MinimalPlayerCount",
// "Multiplayer" (0 or 1). The picture is not stored.
class MissionDescription {
public:
    // One player slot. Archive form: "PlayerId", "Color", "CanBeHuman" (0 or 1; any other
    // number reads as true).
    struct PlayerDescription {
        std::int32_t PlayerId = 0;
        std::int32_t Color = 0;
        bool CanBeHuman = false;

        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    MissionDescription();
    ~MissionDescription();

    // Reads "description.xml" of the folder: false, nothing read, without a folder or without
    // the file. With the picture, it becomes "briefing.dds" of the folder, else "minimap.dds",
    // else an empty texture; without, it becomes none. A damaged file throws the archive's
    // error.
    enum class Picture { Skip, Load };
    bool Load(const poly::PolyContext& folder, Picture picture);

    common::LocaleText MissionName;
    common::LocaleText Description;
    boost::intrusive_ptr<render::Texture> PictureTexture;
    std::vector<PlayerDescription> Players;
    std::int32_t MinimalPlayerCount = 2;
    bool Multiplayer = false;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

namespace mission {

// The lists of missions that the game's menus offer: "missions.xml" in the mission root of a
// kind, built from the "description.xml" of each mission folder.
//
// Archive form (root "MissionBase"): "Missions", a collection of mission descriptors.
class MissionBase {
public:
    // The mission kinds that have lists.
    enum Kind : int {
        SingleMissions = 1,
        MultiplayerMissions = 2,
    };

    // A player slot of a listed mission; the record of MissionDescription::PlayerDescription.
    using PlayerDescriptor = MissionDescription::PlayerDescription;

    // One listed mission. Archive form: "InternalName", "Name", "Description", "Players",
    // "MinimalPlayerCount"; the picture is not stored (and always none here).
    struct MissionDescriptor {
        std::wstring InternalName;
        common::LocaleText Name;
        common::LocaleText Description;
        std::vector<PlayerDescriptor> Players;
        std::int32_t MinimalPlayerCount = 2;
        boost::intrusive_ptr<render::Texture> Picture;

        // The entry of the mission folder name: its texts, slots and fewest players; a title
        // without a non-localised text takes the folder name.
        static MissionDescriptor FromDescription(const std::wstring& name,
                                                 const MissionDescription& description);

        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    MissionBase();
    ~MissionBase();

    // Rebuilds "missions.xml" of the kind's mission root, which must exist (else the file
    // system's common::path_not_found_error). A damaged "description.xml" fails the rebuild
    // with the archive's error and leaves the old list file as it was.
    static void Update(int kind);
    // Build, then Write.
    void UpdateFolder(const poly::PolyContext& root);
    // The list from the sub-folders of the root, in the order the folder gives them; folders
    // without "description.xml" are left out.
    void Build(const poly::PolyContext& root);
    // "missions.xml" of the root, replaced only once complete.
    void Write(const poly::PolyContext& root) const;

    std::vector<MissionDescriptor> Missions;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A campaign: its missions in order, each with its picture. No operation of this program reads
// or writes campaigns; the record is kept for the files that hold them.
//
// Archive form: "InternalName", "Name", "Description", "TextureName", "Missions" (each
// "InternalName", "TextureName").
struct CampaignDescriptor {
    struct MissionData {
        std::wstring InternalName;
        std::wstring TextureName;

        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    std::wstring InternalName;
    common::LocaleText Name;
    common::LocaleText Description;
    std::wstring TextureName;
    std::vector<MissionData> Missions;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace mission
