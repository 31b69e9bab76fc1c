#include "BattleRun.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <set>
#include <unordered_map>

#include "BattleBuilder.h"
#include "BattleDriver.h"
#include "BattleKinds.h"
#include "BattleRandom.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "OrderWatch.h"
#include "SavePhases.h"
#include "SoakOptions.h"
#include "WatchLine.h"
#include "WorldRules.h"
#include "WorldView.h"

namespace battle_soak {

namespace {

// The run-on lasts past the longest order bound, or until no order has been queued for so long.
constexpr std::int32_t kQuietTicks = 150;

std::int32_t LongestBound() {
    std::int32_t longest = 0;
    for (const OrderBound& bound : OrderBounds())
        longest = std::max(longest, bound.ticks);
    return longest;
}

// Every side sees every enemy on the map: the visibility the game loop would keep is not part
// of this tool, and the micro-AI picks its targets from these lists.
void SeeAllEnemies(const WorldView& view) {
    for (const boost::intrusive_ptr<objects::Player>& side :
         managers::ObjectManager::Instance().GetPlayers()) {
        if (!side || side->AllianceId == 0) continue;
        std::vector<objects::GameObjectPtr> enemies;
        for (const objects::GameObjectPtr& object : view.Objects()) {
            if (!view.IsIndexed(object.get()) || object->IsDyingOrDead()) continue;
            const boost::intrusive_ptr<objects::Player>& owner = object->GetPlayer();
            if (owner && owner->AllianceId != 0 && owner->AllianceId != side->AllianceId &&
                objects::AsUnit(object.get()))
                enemies.push_back(object);
        }
        side->VisibleEnemies = enemies;
    }
}

// What the harness holds of the world goes before the world is cleared or replaced: objects held
// past a load would leave their grid cells after the load has freed them.
void LetGoOfWorld(WorldView& scene, OrderWatch& orders) {
    scene = WorldView();
    orders.Forget();
    for (const boost::intrusive_ptr<objects::Player>& side :
         managers::ObjectManager::Instance().GetPlayers()) {
        if (side) side->VisibleEnemies.clear();
    }
}

std::string KindOf(const objects::GameObject& object) {
    const KindRow* row = RowOfDesc(object.DescName);
    return row ? row->name : common::ToUtf8(object.GetObjectTypeName());
}

// Deaths, disappearances and departures seen, by kind, once per object and load.
class LifeWatch {
public:
    void Watch(const WorldView& view, SoakCoverage& coverage) {
        for (const objects::GameObjectPtr& object : view.Objects()) {
            if (object->Id == 0) continue;
            Seen& seen = seen_[object->Id];
            // The kind is named anew only when another desc comes under the id.
            if (seen.kind.empty() || seen.desc != object->DescName) {
                seen.desc = object->DescName;
                seen.kind = KindOf(*object);
            }
            if (object->IsDyingOrDead() && !seen.died) {
                seen.died = true;
                coverage.Count("deaths seen", seen.kind);
            }
            if (object->HasDisappeared() && !seen.disappeared) {
                seen.disappeared = true;
                coverage.Count("disappearances seen", seen.kind);
            }
            seen.presentNow = seen.presentNow || view.IsPresent(object.get());
        }
        for (auto& [id, seen] : seen_) {
            if (seen.present && !seen.presentNow) coverage.Count("left the game", seen.kind);
            seen.present = seen.presentNow;
            seen.presentNow = false;
        }
    }
    void Forget() { seen_.clear(); }

private:
    struct Seen {
        std::wstring desc;
        std::string kind;
        bool died = false;
        bool disappeared = false;
        bool present = false;
        // Present in the view being watched.
        bool presentNow = false;
    };
    std::unordered_map<std::int32_t, Seen> seen_;
};

} // namespace

BattleResult RunBattle(BattleWorld& world, std::uint32_t seed, SoakCoverage& coverage) {
    BattleResult result;
    const BattlePlan plan = BuildBattle(world, seed);
    CountMakeup(plan, coverage);
    BattleRandom random(seed ^ 0xB477E5u);
    BattleDriver driver(world, plan, random, coverage);
    RuleChecker rules;
    OrderWatch orders;
    LifeWatch lives;
    PhaseSaves phases;
    result.objects = static_cast<std::int32_t>(plan.placed.size());
    // The kinds the battle held in play at some tick: placed, or made with another (a crew).
    std::set<std::string> kindsHeld;

    const std::int32_t battleTicks = plan.size.battleTicks;
    std::set<std::int32_t> saveTicks;
    while (static_cast<std::int32_t>(saveTicks.size()) < plan.size.saves)
        saveTicks.insert(random.Between(20, battleTicks + 400));
    const std::int32_t longest = LongestBound();

    std::string phase = "battle";
    std::int32_t loads = 0;
    std::int32_t lastLoad = 0;
    std::int32_t quiet = 0;
    std::unordered_map<std::int32_t, std::string> watchedLines;
    auto report = [&](std::vector<Breach> found, std::int32_t tick) {
        for (Breach& breach : found) {
            breach.seed = seed;
            breach.tick = tick;
            breach.phase = phase;
            if (Options().verbose) std::cout << FormatBreach(breach, Options().program);
            result.breaches.push_back(std::move(breach));
        }
    };

    // The world as it stands, scanned once a tick (and again after what the driver did).
    WorldView scene = WorldView::Scan();
    auto ticks = std::make_unique<testing_support::TickDriver>();
    ticks->SetPlayerListsHook([&scene](std::int32_t) { SeeAllEnemies(scene); });
    for (std::int32_t tick = 1;; ++tick) {
        if (tick <= battleTicks) {
            if (driver.Act(scene, tick)) {
                scene = WorldView::Scan();
                orders.Notice(scene, tick);
            }
        } else if (tick == battleTicks + 1) {
            phase = loads ? "run-on after load " + std::to_string(loads) : "run-on";
        }
        ticks->Step();
        scene = WorldView::Scan();
        const WorldView& view = scene;
        report(rules.Check(view, tick,
                           [&](const std::string& rule, std::int32_t key, std::int32_t lasted) {
                               for (Breach& breach : result.breaches) {
                                   if (breach.rule == rule && breach.key == key &&
                                       breach.lasted < 0)
                                       breach.lasted = lasted;
                               }
                               if (Options().verbose)
                                   std::cout << "tick " << tick << ": " << rule << " of #" << key
                                             << " over after " << lasted << " tick(s)\n";
                           }),
               tick);
        report(orders.Watch(view, tick), tick);
        lives.Watch(view, coverage);
        for (const objects::GameObjectPtr& object : view.Objects()) {
            if (const KindRow* row = RowOfDesc(object->DescName)) kindsHeld.insert(row->name);
        }
        for (const objects::GameObjectPtr& object : view.Objects()) {
            const auto& ids = Options().watched;
            if (std::find(ids.begin(), ids.end(), object->Id) == ids.end()) continue;
            std::string line = WatchLine(*object);
            std::string& last = watchedLines[object->Id];
            if (line != last) std::cout << "tick " << tick << ": " << line << "\n";
            last = std::move(line);
        }
        result.ticks = tick;

        // At a save tick, and once at each phase of a manoeuvre the battle reaches.
        const char* savePhase = phases.Due(view);
        if (savePhase) {
            coverage.Count("saves at phase", savePhase);
            if (Options().verbose)
                std::cout << "tick " << tick << ": saved at " << savePhase << "\n";
        }
        if (saveTicks.count(tick) || savePhase) {
            coverage.Count("saves", tick <= battleTicks ? "mid-battle" : "in the run-on");
            const std::string changed = world.SaveThroughTool(seed, loads + 1);
            if (!changed.empty())
                report({Breach{"tool-keeps-bytes", seed, tick, phase, changed, {}}}, tick);
            ticks.reset();
            LetGoOfWorld(scene, orders);
            ++loads;
            lastLoad = tick;
            if (!world.ReloadBattle(GameRandomState(seed, loads))) {
                report({Breach{"loads", seed, tick, phase, "the saved battle does not load", {}}},
                       tick);
                break;
            }
            ++result.saves;
            rules.Forget();
            orders.Forget();
            lives.Forget();
            scene = WorldView::Scan();
            ticks = std::make_unique<testing_support::TickDriver>();
            ticks->SetPlayerListsHook([&scene](std::int32_t) { SeeAllEnemies(scene); });
            phase = (tick <= battleTicks ? "battle after load " : "run-on after load ") +
                    std::to_string(loads);
        }

        if (tick <= battleTicks) continue;
        quiet = orders.Queued() == 0 ? quiet + 1 : 0;
        const bool savesDone = saveTicks.empty() || tick >= *saveTicks.rbegin();
        // A load starts every order's count afresh: an order stuck through a late save is told
        // only a whole bound after it.
        // An airplane flying back to its holder holds the run-on up to the bound of its flight.
        const std::int32_t bound =
            orders.FlightsBack() > 0 ? std::max(longest, FlightBackBound()) : longest;
        const std::int32_t runOnEnd = std::max(battleTicks, lastLoad) + bound + 10;
        if (savesDone && (quiet >= kQuietTicks || tick > runOnEnd)) break;
    }
    for (const std::string& kind : kindsHeld)
        coverage.Count("battles holding the kind", kind);
    coverage.Add("orders started", orders.Started());
    std::set<std::string> classesStarted;
    for (const auto& [started, count] : orders.Started())
        classesStarted.insert(started.substr(0, started.find(" from ")));
    for (const std::string& name : classesStarted)
        coverage.Count("battles starting the order class", name);
    coverage.Add("orders ended", orders.Ended());
    coverage.Add("rule findings (before grace)", rules.Counted());
    ticks.reset();
    LetGoOfWorld(scene, orders);
    world.EndBattle();
    return result;
}

} // namespace battle_soak
