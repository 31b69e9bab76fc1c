/*
 * Turns the end of a ballistic shell into an explosion on the map. The flight itself is
 * ShellObject's; its Launch and Live call Detonate once the shell's next placement is at the point
 * of impact. Detonate ends the shell first, then creates the explosion object named at launch,
 * tells a detonation what was struck, and hands it to the map. A failure on the way is logged and
 * costs the explosion, not the tick.
 */
#include "Common/GameComponents/GameObjects/World/Shell.h"

#include <boost/format.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

// Explosion kinds of a hit: a unit, a house, anything else.
constexpr std::int32_t kShellUnitHit = 10;
constexpr std::int32_t kShellHouseHit = 11;
constexpr std::int32_t kShellObjectHit = 14;

// With nothing hit, the terrain type under the point is the explosion kind, so terrain types share
// one number range with the three constants above. A hit object of category 1, say, gives 14.
std::int32_t ShellExplosionKind(const GameObjectPtr& hit, const math::vec3& point) {
    if (!hit) return map::GameMap::Instance().GetTerrainType(point);
    if (hit->Category == 0) return kShellUnitHit;
    if (hit->Category == 4) return kShellHouseHit;
    return kShellObjectHit;
}

} // namespace

Shell::Shell() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Shell::Shell(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Shell::~Shell() = default;

void Shell::Detonate(const GameObjectPtr& attacker, const GameObjectPtr& hit) {
    // The shell dies before anything that can fail, so an empty or wrong explosion name cannot
    // leave it flying.
    Die(Remains::With);
    const std::wstring& name = GetExplosionDesc();
    if (name.empty()) {
        debug::LogLine(L"Empty ExplosionDesc");
        return;
    }
    // The null object stands for nothing hit.
    const GameObjectPtr target = hit && hit->Id != 0 ? hit : nullptr;
    try {
        Transformation place;
        // The next state is read because the caller has already moved it to the impact, while the
        // current state still holds the placement before this tick.
        place.Set(NextState().Transformation.GetPosition(), math::vec3::UNIT_Y, 0.0f);
        const GameObjectPtr explosion = CreateGameObject(name, place);
        // The leaf id guards the cast below. An explosion of another leaf type is activated and
        // added without being told the attacker or the kind.
        if (explosion->GetLeafId() == descs::kDetonationLeaf) {
            static_cast<Detonation&>(*explosion)
                .Start(attacker, ShellExplosionKind(target, place.GetPosition()), -1.0f);
        }
        // Start comes before this, so the detonation knows its attacker and kind by the time it is
        // activated and joins the map.
        explosion->Activate();
        map::GameMap::Instance().AddObject(explosion);
    } catch (const common::exception& error) {
        debug::Log(boost::wformat(L"Incorrect ExplosionDesc(%s): %s") % name % error.GetText());
    } catch (const std::exception& error) {
        debug::Log(boost::wformat(L"Incorrect ExplosionDesc(%s): %s") % name % error.what());
    } catch (...) { debug::Log(boost::wformat(L"Incorrect ExplosionDesc(%s)") % name); }
}

template <class Archive>
void ShellState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("ShellObjectState",
                                       boost::serialization::base_object<ShellObjectState>(*this));
}

template <class Archive>
void ShellSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "ShellSave", boost::serialization::base_object<ShellObjectSaveState>(*this));
}

template <class Archive>
void Shell::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::ShellState)
HV3_INSTANTIATE_SERIALIZE(objects::ShellSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Shell::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Shell)
