#pragma once
// What happens in a battle besides the units' own doings, before a tick: one table of events,
// each drawn with its weight. Orders of every kind, the player's and a script's, now and then
// two units ordered at one target; kills, script deaths, disappearances and removals of any unit
// and, more often, of one in the middle of a manoeuvre or of its partner; a unit handed to
// another side; houses and bridges shelled; soldiers wounded and vehicles drained; garrisons
// firing from their windows; objects spawned and created, passengers and guns added and
// blasts set off by scripts; warships and submarines sent across the sea and against the
// enemy. Towed guns are unhitched and hitched again, airplanes in the air called back to
// land. The order classes the battle's make-up leaves out are not given.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "BattleBuilder.h"
#include "BattleRandom.h"
#include "BattleWorld.h"
#include "SoakCoverage.h"
#include "WorldView.h"

namespace battle_soak {

class BattleDriver {
public:
    BattleDriver(BattleWorld& world, const BattlePlan& plan, BattleRandom& random,
                 SoakCoverage& coverage)
        : world_(world), plan_(plan), random_(random), coverage_(coverage) {}

    // Before the tick: events drawn, each carried out on the world as it stands; true when
    // one changed it.
    bool Act(const WorldView& view, std::int32_t tick);

    // The manoeuvre the unit is in the middle of ("hitch", "coupling", "service", "launch",
    // "boarding"); null for none.
    static const char* ManoeuvreOf(const objects::GameObject& object);

    // Every kind of manoeuvre the driver begins, by the name "manoeuvres begun" counts it under.
    static std::vector<std::string> Manoeuvres();

    struct Event {
        const char* name;
        std::int32_t weight;
        // False when it found nothing to act on.
        bool (BattleDriver::*act)(const WorldView& view);
    };

private:
    bool PlayerOrder(const WorldView& view);
    bool ScriptOrder(const WorldView& view);
    bool OrderOfAKind(const WorldView& view);
    bool ContestedOrder(const WorldView& view);
    bool Kill(const WorldView& view);
    bool KillBusy(const WorldView& view);
    bool OrderBusy(const WorldView& view);
    bool StartManoeuvre(const WorldView& view);
    bool ScriptDeath(const WorldView& view);
    bool Disappear(const WorldView& view);
    bool Remove(const WorldView& view);
    bool ChangeSide(const WorldView& view);
    bool Shell(const WorldView& view);
    bool Wear(const WorldView& view);
    // As a mission script does (BattleDriverScripts.cpp): units of the battle's kinds spawned
    // or created into play, on free land or, naval ones, on clear sea; passengers and guns
    // added to units; blasts set off among the units; the naval units sent across the sea
    // and against the enemy.
    bool SpawnByScript(const WorldView& view);
    bool CreateByScript(const WorldView& view);
    bool CargoByScript(const WorldView& view);
    bool ExplosionByScript(const WorldView& view);
    bool NavalOrder(const WorldView& view);
    static const std::vector<Event>& Events();

    // The units (and, when asked, their partners) in the middle of one kind of manoeuvre, the
    // kind drawn among those under way; empty when none is.
    std::vector<objects::GameObjectPtr> InManoeuvre(const WorldView& view, bool withPartners);
    // A live object in play of the battle's kinds passing the test, null when none.
    objects::GameObjectPtr Pick(const WorldView& view,
                                bool (*test)(const objects::GameObject&)) const;
    // A script line on the object, as a mission script runs it: "GetObject(<id>)<rest>".
    bool RunScript(const objects::GameObject& object, const std::string& rest);
    void Queue(objects::Unit& actor, const objects::GameObjectCommandPtr& order, const char* from);
    std::string KindName(const objects::GameObject& object) const;
    // "#12 tractor"; with --verbose each event is told as it happens.
    std::string Name(const objects::GameObject& object) const;
    void Tell(const std::string& what) const;

    // A manoeuvre begun on purpose, to be cut into at a tick of its course.
    struct Cut {
        // The earliest tick, and the last one it waits for the telling part until.
        std::int32_t tick;
        std::int32_t giveUp;
        std::int32_t actor;
        std::int32_t partner;
        const char* manoeuvre;
        bool waitForPart;
        // The cut waits for the moment the manoeuvre turns on, not just its telling part: a
        // hitch's or an unhitching's gun changing its battle state, a coupling's wagon closing up.
        bool waitForMoment;
    };
    void ScheduleCut(const char* manoeuvre, const objects::GameObject& actor,
                     const objects::GameObject& partner);
    // The first cut due: the actor or the partner killed, made to disappear, removed or given
    // another order. Ids hold across a load.
    bool CutDue(const WorldView& view);
    // Kills, makes disappear or removes the victim by one of the ways a battle has; a death
    // alone (by a script or by a shot) when it must die where it stands.
    bool Strike(const objects::GameObjectPtr& victim, const char* why, bool deathOnly = false);
    bool OrderTo(const WorldView& view, objects::Unit& actor, const char* why);
    // The kinds a script may bring into play in this battle.
    std::vector<Kind> SpawnedKinds() const;
    // A free point where an object of the radius fits: on the land north of the sea, or on
    // the sea clear of its shore; false when a few draws find none.
    bool FreePoint(const WorldView& view, bool naval, float radius, math::vec3& point);
    // A side's id, drawn.
    std::int32_t AnySideId();
    // A script's chunk run in the mission's Lua state, told with --verbose.
    bool RunChunk(const std::string& chunk);
    // A tractor towing a gun unhitches it a while after the hitch, by the player's order or a
    // script's, the way given least in the battle first: every hitch that holds is undone.
    bool UnhitchDue(const WorldView& view);
    // A tractor that let its gun go hitches it again a while later, so that a battle tows and
    // unhitches again and again.
    bool HitchAgainDue(const WorldView& view);
    // An airplane flying is called back to an airfield or carrier of its side a while after
    // its take-off, by the player's order or a script's, so that airplanes land in the battles.
    bool RecallDue(const WorldView& view);
    // A soldier of a house's garrison fires from its window, by the player's order or a
    // script's: what the house's own window fire gives needs an armed garrison.
    bool WindowFire(const WorldView& view);

    BattleWorld& world_;
    const BattlePlan& plan_;
    BattleRandom& random_;
    SoakCoverage& coverage_;
    // What this battle gave so far, which the choices prefer the least of: counted per battle,
    // so that a seed fights the same battle whatever battles came before it.
    SoakCoverage given_;
    std::int32_t tick_ = 0;
    std::vector<Cut> cuts_;
    // The tick each towing tractor unhitches its gun at, by its id.
    std::map<std::int32_t, std::int32_t> unhitchAt_;
    // The tractors told to unhitch, by id: the gun they let go, and the tick they hitch it again
    // at (0 until it is let go).
    struct HitchAgain {
        std::int32_t gun;
        std::int32_t giveUp;
        std::int32_t at;
    };
    std::map<std::int32_t, HitchAgain> hitchAgain_;
    // The tick each cruising airplane is called back at, by its id.
    std::map<std::int32_t, std::int32_t> recallAt_;
};

} // namespace battle_soak
