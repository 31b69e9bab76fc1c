#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>

namespace objects {

// One kind of unit of a reinforcement list, with the units coupled to it and those it carries.
struct ReinforcementDesc {
    std::wstring DescName;
    std::int32_t Count = 1;
    float Experience = 0.0f;
    std::vector<ReinforcementDesc> Connected;
    std::vector<ReinforcementDesc> Cargo;

    bool operator==(const ReinforcementDesc& other) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A named list of units that may be brought into the battle.
struct ReinforcementItem {
    std::wstring Name;
    std::vector<ReinforcementDesc> ReinforcementList;

    bool operator==(const ReinforcementItem& other) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The mission's reinforcement lists in the order the mission file gives them; a lookup takes
// the first list of the name.
class ReinforcementContainer {
public:
    std::vector<ReinforcementItem> Reinforcements;

    // Throws common::failure when no list has that name.
    const ReinforcementItem& Find(const std::wstring& name) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects
