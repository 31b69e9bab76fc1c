// The battle soak: the seeds of the run (SoakOptions.h), each a battle fought, saved, loaded and
// run on to the end of its orders under the world's rules, in a process of its own. Every
// breach is printed with what it names and the line that replays its seed; the coverage of what
// the battles reached follows.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BattleDriver.h"
#include "BattleKinds.h"
#include "BattleRun.h"
#include "BattleWorld.h"
#include "OrderWatch.h"
#include "SavePhases.h"
#include "SoakCoverage.h"
#include "SoakOptions.h"
#include "SoakProcesses.h"
#include "Support/TempDir.h"
#include "WorldRules.h"

namespace battle_soak {

namespace {

class BattleSoak : public BattleWorld {
protected:
    void SetUp() override { WriteKinds(); }
};

void PrintRules(std::ostream& out) {
    out << "Rules checked after every tick:\n";
    for (const WorldRule& rule : WorldRules()) {
        out << "  " << rule.name << ": " << rule.rule;
        if (rule.grace > 0) out << " [may last " << rule.grace << " tick(s)]";
        if (*rule.exceptions) out << "; except " << rule.exceptions;
        out << "\n";
    }
    out << "  order-ends: once the battle's orders stop, every order ends within its bound; "
           "except an airplane parked on its holder, whose move and attack orders wait for its "
           "take-off; a vehicle nobody mans, whose move orders, unloads at a point and service "
           "orders' approaches (until the exchange begins) wait for a crew; a board of a ship "
           "that takes passengers in docks only, which waits while the ship is out of its dock; "
           "and an airplane's board, a flight back to its holder, bound at 1600 ticks\n";
    out << "  tool-keeps-bytes: a save loaded and saved again by the tool keeps every byte\n";
    out << "  loads: a saved battle loads again\n";
}

// The kinds no battle reached: placed or brought in, but never spawned, created, killed, shelled
// nor given an order.
void PrintKindsNotReached(std::ostream& out, const SoakCoverage& coverage) {
    out << "\nKinds never reached:";
    for (const KindRow& row : KindRows()) {
        std::int32_t reached = 0;
        for (const char* heading :
             {"spawned by a script", "created by a script", "deaths seen", "killed", "shelled",
              "orders given to", "added aboard by a script", "hitched by a script"})
            reached += coverage.Get(heading, row.name);
        if (reached == 0) out << " " << row.name << ";";
    }
    out << "\n";
}

// What no battle of the run reached, heading by heading: every kind of object held, every
// order class started, every manoeuvre begun, every phase saved at. Empty when all were.
std::string Unreached(const SoakCoverage& coverage) {
    std::vector<std::string> kinds;
    for (const KindRow& row : KindRows())
        kinds.push_back(row.name);
    std::vector<std::string> phases;
    for (const SavePhase& phase : SavePhases())
        phases.push_back(phase.name);
    const struct {
        const char* what;
        const char* heading;
        std::vector<std::string> items;
    } lists[] = {
        {"kinds of object", "battles holding the kind", kinds},
        {"order classes", "battles starting the order class", OrderClassNames()},
        {"manoeuvres", "manoeuvres begun", BattleDriver::Manoeuvres()},
        {"save phases", "saves at phase", phases},
    };
    std::ostringstream out;
    for (const auto& list : lists) {
        const std::vector<std::string> missing = coverage.Missing(list.heading, list.items);
        if (missing.empty()) continue;
        out << "  " << list.what << ":";
        for (const std::string& item : missing)
            out << " " << item << ";";
        out << "\n";
    }
    return out.str();
}

// One battle fought here: its line, its breaches in full.
BattleResult FightHere(BattleWorld& world, std::uint32_t seed, SoakCoverage& coverage) {
    const auto begun = std::chrono::steady_clock::now();
    const BattleResult result = RunBattle(world, seed, coverage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    std::cout << "seed " << seed << ": " << result.objects << " objects placed, " << result.ticks
              << " ticks, " << result.saves << " saves, " << result.breaches.size() << " breaches, "
              << seconds << " s" << std::endl;
    for (const Breach& breach : result.breaches) {
        coverage.Count("breaches", breach.rule);
        std::cout << FormatBreach(breach, Options().program);
    }
    std::cout << std::flush;
    return result;
}

// What a child printed that belongs in the soak's own output.
void PassOn(const std::string& output) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("seed ", 0) == 0 || line.rfind("BREACH", 0) == 0 ||
            line.rfind("    ", 0) == 0 || line.rfind("tick ", 0) == 0 ||
            line.rfind("  saved", 0) == 0 || line.rfind("differs", 0) == 0 ||
            line.find("parts at byte") != std::string::npos)
            std::cout << line << "\n";
    }
}

TEST_F(BattleSoak, SeededBattlesKeepTheWorldsRules) {
    const SoakOptions& options = Options();
    SoakCoverage coverage;
    const auto start = std::chrono::steady_clock::now();
    if (!options.reportFile.empty() || options.seeds.size() == 1) {
        // A battle of its own: fought in this process.
        for (const std::uint32_t seed : options.seeds) {
            const BattleResult result = FightHere(*this, seed, coverage);
            EXPECT_TRUE(result.breaches.empty()) << result.breaches.size() << " breaches";
        }
        if (!options.reportFile.empty()) {
            std::ofstream report(options.reportFile);
            coverage.Write(report);
            report << "done\t" << options.seeds.size() << "\t0\n";
            return;
        }
    } else {
        // Each battle in a process of its own, a few at once.
        std::vector<std::string> extra;
        if (options.verbose) extra.push_back("--verbose");
        for (const std::int32_t id : options.watched)
            extra.push_back("--watch=" + std::to_string(id));
        const testing_support::TempDir folder;
        std::ostringstream failures;
        for (const ChildBattle& battle :
             RunChildBattles(options.program, options.seeds, extra, options.jobs, folder.Path())) {
            PassOn(battle.output);
            std::istringstream report(battle.report);
            coverage.Read(report);
            if (battle.crashed) {
                coverage.Count("breaches", "crashes");
                const std::size_t tail =
                    battle.output.size() > 2000 ? battle.output.size() - 2000 : 0;
                std::cout << "BREACH crashes: seed " << battle.seed << ": the battle "
                          << battle.ending << "; the end of its output:\n"
                          << battle.output.substr(tail) << "\n    replay: " << options.program
                          << " --seed=" << battle.seed << "\n";
                failures << "  crashes: seed " << battle.seed << "\n";
            }
        }
        EXPECT_EQ(failures.str(), "") << "battles that crashed";
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "\n" << options.seeds.size() << " battles in " << seconds << " s\n";
    PrintRules(std::cout);
    std::cout << "\nCoverage:\n";
    coverage.Print(std::cout);
    PrintKindsNotReached(std::cout, coverage);
    std::int32_t breaches = 0;
    std::cout << "\nBreaches by rule:";
    for (const WorldRule& rule : WorldRules()) {
        const std::int32_t count = coverage.Get("breaches", rule.name);
        breaches += count;
        if (count > 0) std::cout << " " << rule.name << " " << count << ";";
    }
    for (const char* rule : {"order-ends", "tool-keeps-bytes", "loads", "crashes"}) {
        const std::int32_t count = coverage.Get("breaches", rule);
        breaches += count;
        if (count > 0) std::cout << " " << rule << " " << count << ";";
    }
    std::cout << "\n" << std::endl;
    EXPECT_EQ(breaches, 0) << "breaches, told in full above";
    // The run holds the seeds that together reach everything the battles are made of.
    if (RunHoldsCiSeeds(options)) {
        const std::string unreached = Unreached(coverage);
        if (!unreached.empty()) std::cout << "Not reached in the seeds:\n" << unreached << "\n";
        EXPECT_EQ(unreached, "") << "what no battle of the seeds reached";
    }
}

} // namespace

} // namespace battle_soak
