// The battle soak: the seeds of the run (SoakOptions.h), each a battle fought, saved, loaded and
// run on to the end of its orders under the world's rules. Every breach is printed with what it
// names and the line that replays its seed; the coverage of what the battles reached follows.
#include <chrono>
#include <iostream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "BattleRun.h"
#include "BattleWorld.h"
#include "OrderWatch.h"
#include "SoakCoverage.h"
#include "SoakOptions.h"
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
    out << "  order-ends: once the battle's orders stop, every order ends within its bound\n";
    out << "  tool-keeps-bytes: a save loaded and saved again by the tool keeps every byte\n";
    out << "  loads: a saved battle loads again\n";
}

TEST_F(BattleSoak, SeededBattlesKeepTheWorldsRules) {
    SoakCoverage coverage;
    std::map<std::string, std::int32_t> breachesByRule;
    std::int32_t breaches = 0;
    std::ostringstream failures;
    const auto start = std::chrono::steady_clock::now();
    for (const std::uint32_t seed : Options().seeds) {
        const auto begun = std::chrono::steady_clock::now();
        const BattleResult result = RunBattle(*this, seed, coverage);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        std::cout << "seed " << seed << ": " << result.objects << " objects placed, "
                  << result.ticks << " ticks, " << result.saves << " saves, "
                  << result.breaches.size() << " breaches, " << seconds << " s" << std::endl;
        // Told at once: a battle that crashes the program leaves what came before it.
        for (const Breach& breach : result.breaches) {
            ++breachesByRule[breach.rule];
            ++breaches;
            std::cout << FormatBreach(breach, Options().program);
            failures << "  " << breach.rule << ": seed " << breach.seed << ", tick " << breach.tick
                     << "\n";
        }
        std::cout << std::flush;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "\n" << Options().seeds.size() << " battles in " << seconds << " s\n";
    PrintRules(std::cout);
    std::cout << "\nCoverage:\n";
    coverage.Print(std::cout);
    std::cout << "\nBreaches by rule:";
    for (const auto& [rule, count] : breachesByRule)
        std::cout << " " << rule << " " << count << ";";
    std::cout << "\n" << std::endl;
    EXPECT_EQ(breaches, 0) << "breaches (told in full above):\n" << failures.str();
}

} // namespace

} // namespace battle_soak
