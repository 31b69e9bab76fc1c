#pragma once
#include <cstdint>
#include <set>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Math/Vector.h"

namespace scripts {

// A named position of a mission: scripts use the name wherever a position is expected.
//
// Archive form: "Name", "Coords" ("X", "Y", "Z"), "Flags".
struct WayPoint {
    std::wstring Name;
    math::vec3 Coords;
    // Stored with the way point; nothing here reads it. A way point being loaded starts at 1.
    std::int32_t Flags = 1;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace scripts

namespace managers {

// The mission's way points, one per name (names compared exactly), in name order. They come
// only from the mission file.
//
// Archive form: "WayPoints", the way points as one collection in name order. Reading keeps the
// first of two way points of one name.
class WayPointManager {
public:
    struct NameLess {
        using is_transparent = void;
        bool operator()(const scripts::WayPoint& a, const scripts::WayPoint& b) const {
            return a.Name < b.Name;
        }
        bool operator()(const scripts::WayPoint& a, const std::wstring& b) const {
            return a.Name < b;
        }
        bool operator()(const std::wstring& a, const scripts::WayPoint& b) const {
            return a < b.Name;
        }
    };
    using WayPointSet = std::set<scripts::WayPoint, NameLess>;

    // The mission's manager. While it exists, scripts::ReadPosition finds way-point names in it
    // (a manager made apart is not the mission's and installs nothing).
    static WayPointManager& Instance();

    WayPointManager();
    ~WayPointManager();
    WayPointManager(const WayPointManager&) = delete;
    WayPointManager& operator=(const WayPointManager&) = delete;

    // The way point of that name; null when there is none.
    const scripts::WayPoint* Find(const std::wstring& name) const;
    void Clear() { wayPoints_.clear(); }

    const WayPointSet& GetWayPoints() const { return wayPoints_; }
    // False, keeping the present one, when the name is taken.
    bool Add(const scripts::WayPoint& wayPoint) { return wayPoints_.insert(wayPoint).second; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    WayPointSet wayPoints_;
};

} // namespace managers
