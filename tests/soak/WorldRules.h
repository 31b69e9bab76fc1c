#pragma once
// The world's rules, checked after every tick: one table of named rules, each with what it
// requires, how many ticks a breach may last by design and the exceptions the game makes on
// purpose, with the reason. The checker keeps a breach open while it lasts and reports it once
// for its rule and object, when it has lasted longer than its rule allows.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Common/GameComponents/GameObjects/GameObject.h"
#include "SoakReport.h"
#include "WorldView.h"

namespace battle_soak {

// What a rule found: the object the breach is kept under, the others it names, the numbers.
struct Finding {
    const objects::GameObject* key;
    std::vector<const objects::GameObject*> others;
    std::string detail;
};

// What a rule may remember from one tick to the next: where each object stood.
struct RuleMemory {
    std::unordered_map<std::int32_t, float> lastHeights;
    std::unordered_map<std::int32_t, float> heights;
};

using RuleCheck = void (*)(const WorldView& view, const RuleMemory& memory,
                           std::vector<Finding>& found);

struct WorldRule {
    const char* name;
    const char* rule;
    // Ticks a breach may last by design before it counts.
    std::int32_t grace;
    // What the game makes so on purpose, and why; the checker lets exactly that pass.
    const char* exceptions;
    RuleCheck check;
};

const std::vector<WorldRule>& WorldRules();

class RuleChecker {
public:
    // Every rule on the world after the tick; the breaches that now count. Each reported breach
    // that is over gets how long it lasted, through lasted(rule, key, ticks).
    std::vector<Breach> Check(const WorldView& view, std::int32_t tick,
                              const std::function<void(const std::string& rule, std::int32_t key,
                                                       std::int32_t ticks)>& lasted);
    // A load made every object anew: what was open and remembered goes.
    void Forget();
    // Breaches found per rule, whether they lasted long enough to count or not.
    const std::map<std::string, std::int32_t>& Counted() const { return counted_; }

private:
    struct Open {
        std::int32_t since;
        bool reported;
    };
    std::map<std::pair<std::size_t, std::int32_t>, Open> open_;
    std::map<std::string, std::int32_t> counted_;
    RuleMemory memory_;
};

} // namespace battle_soak
