// The object records whose collections are written by the archives' collection items and loops,
// against mirrors holding the standard containers the serialization library writes itself. A
// mirror of a record with a base part is a class derived from the record's own: one object is
// written twice, as the record and as its mirror.
#include <gtest/gtest.h>

#include <vector>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/vector.hpp>

#include "../../BaseComponents/Archives/CollectionMirrors.h"
#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/BaseComponents/Archives/CountedItems.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"
#include "Common/GameComponents/GameObjects/Units/Cargo.h"
#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "ObjectRecordSupport.h"

namespace object_mirrors {

using boost::serialization::make_nvp;

// The player: "Spawns" as the library's vector of plain pointers.
struct MirrorPlayer {
    // Held by reference, so changes made to the player after the mirror is built still reach its
    // bytes; the player must outlive the mirror.
    const objects::Player& player;
    // Plain pointers that own nothing: the orders stay alive through the player's own list. The
    // test must add them in that list's order, since the vector is written element by element.
    std::vector<const objects::Player::SpawnItem*> Spawns;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& make_nvp("Id", player.Id);
        ar& make_nvp("AllianceId", player.AllianceId);
        ar& make_nvp("Name", player.Name);
        ar& make_nvp("Country", player.Country);
        ar& make_nvp("Color", player.Color);
        ar& make_nvp("DefaultCameraPosition", player.DefaultCameraPosition);
        // The archive gets a bool taken from one bit of Flags, not the flag word, so a change to
        // another bit does not show in this item.
        const bool canBeHuman = (player.Flags & objects::player_flags::kCanBeHuman) != 0;
        ar& make_nvp("CanBeHuman", canBeHuman);
        ar& make_nvp("KilledStat", player.KilledStat);
        ar& make_nvp("LostStat", player.LostStat);
        ar& make_nvp("ScoreAddition", player.ScoreAddition);
        ar& make_nvp("DefeatTimeout", player.DefeatTimeout);
        ar& make_nvp("VisibilityTimeout", player.VisibilityTimeout);
        ar& make_nvp("SpawnTimeout", player.SpawnTimeout);
        ar& make_nvp("Spawns", Spawns);
        ar& make_nvp("SpawnDescriptors", player.SpawnDescriptors);
        ar& make_nvp("Bonuses", player.Bonuses);
        // The counters sit behind a pointer without a size of its own, so the count is passed
        // beside it and both go out under their own names.
        poly::SaveCounterArray(ar, "LostCountersNum", "LostCounters", player.LostCounters.get(),
                               player.LostCountersNum);
        ar& make_nvp("BattleCruisersTimeout", player.BattleCruisersTimeout);
        // The target is written only while the timeout is above zero; at zero or below the record
        // simply ends with the timeout.
        if (player.BattleCruisersTimeout > 0)
            ar& make_nvp("BattleCruisersTarget", player.BattleCruisersTarget);
    }
};

struct MirrorCargo {
    const objects::Cargo& cargo;
    // Copied when the mirror is built, through the reference declared above it, which is therefore
    // already bound. A cargo must be filled before its mirror is made, as later changes to its
    // members are not seen.
    std::vector<objects::GameObjectPtr> Members = cargo.Members;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& make_nvp("Capacity", cargo.Capacity);
        ar& make_nvp("Members", Members);
    }
};

struct MirrorArmament {
    const objects::Armament& armament;
    std::vector<objects::Armament::Gun> Guns = armament.Guns;
    std::vector<objects::Armament::Turret> Turrets = armament.Turrets;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& make_nvp("Guns", Guns);
        // An armament without guns ends here: its turrets, flags and ammunition are left out, and
        // the empty gun list alone stands for it.
        if (Guns.empty()) return;
        ar& make_nvp("Turrets", Turrets);
        ar& make_nvp("ArmamentFlags", armament.ArmamentFlags);
        ar& make_nvp("Ammo1", armament.Ammo1);
        ar& make_nvp("Ammo2", armament.Ammo2);
    }
};

// A unit's save record carrying way points and damage parts only.
struct MirrorUnitSave : objects::UnitSaveState {
    // Both collections are written without a look at UnitFlags, so this layout fits only a record
    // whose flags announce way points and damages and nothing else. The test sets exactly those
    // two.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        std::vector<math::vec3> waypoints = Waypoints;
        std::vector<UnitDamagePartState> damages = Damages;
        // Names the base of UnitSaveState rather than UnitSaveState itself; going through the
        // latter would write the collections by the record's own code, and the comparison would
        // prove nothing about them.
        ar& make_nvp("GameObjectSave",
                     boost::serialization::base_object<objects::GameObjectSaveState>(*this));
        ar& make_nvp("UnitFlags", UnitFlags);
        ar& make_nvp("Waypoints", waypoints);
        ar& make_nvp("Damages", damages);
    }
};

// Writes the damages whatever HouseFlags says, so it matches only a record that has kDamages set.
struct MirrorHouseSave : objects::HouseSaveState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        std::vector<float> damages = Damages;
        ar& make_nvp("StandingSave",
                     boost::serialization::base_object<objects::StandingObjectSaveState>(*this));
        ar& make_nvp("HouseFlags", HouseFlags);
        ar& make_nvp("Damages", damages);
    }
};

// Adds no fields to the house, only another serialize that hides the inherited one. Which of the
// two runs depends on the static type the object is passed as.
struct MirrorHouse : objects::House {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        std::vector<boost::intrusive_ptr<objects::Unit>> assault = AssaultGroup;
        // LeafBase is the name inherited from the house, so the base part written here follows the
        // house's own choice of base.
        ar& poly::LeafItem<LeafBase>(*this);
        ar& make_nvp("Armament", Armament);
        ar& make_nvp("Garrison", Garrison);
        ar& make_nvp("FiringBehaviour", FiringBehaviour);
        ar& make_nvp("MicroAIBehaviour", MicroAIBehaviour);
        ar& make_nvp("AssaultGroup", assault);
    }
};

// The three collections go through local standard vectors; the base part and the plain fields are
// read straight from the inherited object. The order of the items is part of what is compared.
struct MirrorTrench : objects::Trench {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        std::vector<objects::TrenchSegment> segments = Segments;
        std::vector<objects::TrenchPosition> positions = Positions;
        std::vector<objects::TrenchConnection> connections = Connections;
        ar& poly::LeafItem<LeafBase>(*this);
        ar& make_nvp("Segments", segments);
        ar& make_nvp("Positions", positions);
        ar& make_nvp("Connections", connections);
        ar& make_nvp("Box", Box);
        ar& make_nvp("Width", Width);
        ar& make_nvp("Depth", Depth);
        ar& make_nvp("Length", Length);
    }
};

// The unit record of a tank: "CannonCrew" in the library's vector, and so the crew's and the
// passengers' members, whose vector is of the same type (the library gives it one class).
struct MirrorUnit : objects::Tank {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        std::vector<objects::GameObjectPtr> cannonCrew = CannonCrew;
        // The cargo mirrors refer to the unit's own Crew and Passengers and copy their members
        // now, so each write picks up the unit's present state.
        const MirrorCargo crew{Crew};
        const MirrorCargo passengers{Passengers};
        // Goes straight to GameObject, past Tank and Unit, because the items that follow spell out
        // the unit's part by hand.
        ar& make_nvp("GameObject", boost::serialization::base_object<objects::GameObject>(*this));
        ar& make_nvp("Crew", crew);
        ar& make_nvp("Passengers", passengers);
        ar& make_nvp("CannonCrew", cannonCrew);
        ar& make_nvp("MovingBehaviour", MovingBehaviour);
        ar& make_nvp("FiringBehaviour", FiringBehaviour);
        ar& make_nvp("SoldierBehaviour", SoldierBehaviour);
        ar& make_nvp("Armament", Armament);
        ar& make_nvp("MicroAIBehaviour", MicroAIBehaviour);
    }
};

} // namespace object_mirrors

// The records these stand for are written through pointers elsewhere, so the library tracks
// them; their mirrors, written only here, are told to.
BOOST_CLASS_TRACKING(object_mirrors::MirrorPlayer, boost::serialization::track_always)
BOOST_CLASS_TRACKING(object_mirrors::MirrorHouse, boost::serialization::track_always)
BOOST_CLASS_TRACKING(object_mirrors::MirrorTrench, boost::serialization::track_always)
BOOST_CLASS_TRACKING(object_mirrors::MirrorHouseSave, boost::serialization::track_always)

namespace {

using mirror_testing::ExpectMirrorBytes;
using object_testing::Form;
using namespace object_mirrors;

// Builds an order with one reinforcement entry and everything else at its defaults; the caller
// receives the owning pointer.
boost::intrusive_ptr<objects::Player::SpawnItem> SpawnOrder(const wchar_t* spawnName) {
    boost::intrusive_ptr<objects::Player::SpawnItem> order(new objects::Player::SpawnItem);
    order->SpawnName = spawnName;
    order->Reinforcement.resize(1);
    order->Reinforcement[0].DescName = L"Units/tank.dsc";
    return order;
}

TEST(ObjectCollectionMirror, APlayersSpawnOrdersAreTheLibrarysVectorOfPointers) {
    object_testing::EnsureRegistered();
    // Zero covers the empty collection; two adds a second pointer to a class the archive has
    // already met, which the library writes without repeating the class information.
    for (const int orders : {0, 2}) {
        SCOPED_TRACE(orders);
        objects::Player player;
        player.Id = 1;
        player.Name = L"Axis";
        player.SpawnDescriptors.push_back({L"North", {{{1, 0, 2}, {3, 0, 4}}}});
        player.ResetLostCounters();
        MirrorPlayer mirror{player, {}};
        for (int i = 0; i < orders; ++i) {
            player.Spawns.push_back(SpawnOrder(i == 0 ? L"North" : L"South"));
            // The mirror takes the address of the very order the player holds. Growth of the
            // player's list moves only its smart pointers, not the orders, so the earlier
            // addresses stay good.
            mirror.Spawns.push_back(player.Spawns.back().get());
        }
        ExpectMirrorBytes("Player", player, mirror);
    }
}

TEST(ObjectCollectionMirror, EveryUnitPartWritesItsCollectionsAsTheLibrary) {
    for (const Form form : {Form::Binary, Form::Xml}) {
        SCOPED_TRACE(object_testing::FormName(form));
        objects::Cargo cargo;
        object_testing::Load(form, object_testing::ReadFixture(form, "cargo-two-members"), "Crew",
                             cargo);
        // Guards the comparison below: with no members loaded, two empty collections would match
        // and say little.
        ASSERT_EQ(cargo.Members.size(), 2u);
        ExpectMirrorBytes("Crew", cargo, MirrorCargo{cargo});

        objects::Armament armament;
        object_testing::Load(form, object_testing::ReadFixture(form, "armament-gun-on-target"),
                             "Armament", armament);
        // Without guns the mirror stops after the empty list, and the turrets would never be
        // compared; hence both collections must be filled.
        ASSERT_FALSE(armament.Guns.empty());
        ASSERT_FALSE(armament.Turrets.empty());
        ExpectMirrorBytes("Armament", armament, MirrorArmament{armament});
    }
    MirrorUnitSave record;
    record.UnitFlags = objects::unit_save_flags::kWaypoints | objects::unit_save_flags::kDamages;
    record.Waypoints = {{1, 2, 3}, {4, 5, 6}};
    record.Damages.resize(2);
    // Only the second part gets values, so one default element and one changed element are
    // compared.
    record.Damages[1].DamagePartId = 3;
    record.Damages[1].Damage = 0.5f;
    // The cast selects the record's own serialize, while the uncast argument selects the mirror's;
    // both read the same object.
    ExpectMirrorBytes("UnitSave", static_cast<const objects::UnitSaveState&>(record), record);

    const boost::intrusive_ptr<MirrorUnit> unit(new MirrorUnit);
    unit->Name = L"Gun crew's tank";
    // One real object and one null: a null entry still counts as an element and must take its
    // place in the bytes.
    unit->CannonCrew = {object_testing::MakeFixtureTrigger(L"T1", 5, {1, 2, 3}), nullptr};
    ExpectMirrorBytes("Unit", static_cast<const objects::Unit&>(*unit), *unit);
    // Releases the unit's hold on the trigger here, while the unit is still alive, rather than
    // during its destruction.
    unit->CannonCrew.clear();
}

TEST(ObjectCollectionMirror, EveryWorldKindWritesItsCollectionsAsTheLibrary) {
    object_testing::EnsureRegistered();
    MirrorHouseSave houseSave;
    // The mirror always writes the damages, so the flag has to be set for the record to carry them
    // too.
    houseSave.HouseFlags = objects::HouseSaveState::kDamages;
    houseSave.Damages = {100.0f, 50.0f, 0.0f};
    ExpectMirrorBytes("HouseSave", static_cast<const objects::HouseSaveState&>(houseSave),
                      houseSave);

    const boost::intrusive_ptr<MirrorHouse> house(new MirrorHouse);
    house->Name = L"H1";
    // Two null entries give a collection of size two without needing any units to be built.
    house->AssaultGroup = {nullptr, nullptr};
    ExpectMirrorBytes("House", static_cast<const objects::House&>(*house), *house);

    const boost::intrusive_ptr<MirrorTrench> trench(new MirrorTrench);
    trench->Name = L"W1";
    // The three collections get different sizes, 2, 3 and 1, so a count written for the wrong one
    // would show. In the first two only the last element is changed, which leaves default elements
    // ahead of it.
    trench->Segments.resize(2);
    trench->Segments[1].Length = 4.0f;
    trench->Positions.resize(3);
    trench->Positions[2].ObjectId = 7;
    trench->Connections.resize(1);
    trench->Connections[0].TrenchId = 9;
    ExpectMirrorBytes("Trench", static_cast<const objects::Trench&>(*trench), *trench);
}

} // namespace
