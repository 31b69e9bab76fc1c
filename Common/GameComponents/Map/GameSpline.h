#pragma once
#include <set>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Math/Vector.h"

namespace map {

// A polyline of the map (rails, roads) with a 64-bit id; consecutive points form segments.
//
// Archive form: "Id" (8 bytes in binary archives), "Points" (a collection of math::vec3).
struct GameSpline {
    long long Id = -1; // long long: the file has 8 bytes where std::int64_t would write 4
    std::vector<math::vec3> Points;

    bool operator==(const GameSpline& o) const { return Id == o.Id && Points == o.Points; }

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

// The map's splines, ordered by ascending (signed) id; one spline per id.
//
// Archive form: "GameSplines", the set as a collection of splines. Reading empties the set and
// keeps the first of two stored splines with the same id.
class GameSplineContainer {
public:
    struct ById {
        using is_transparent = void;
        bool operator()(const GameSpline& a, const GameSpline& b) const { return a.Id < b.Id; }
        bool operator()(const GameSpline& a, long long b) const { return a.Id < b; }
        bool operator()(long long a, const GameSpline& b) const { return a < b.Id; }
    };
    using SplineSet = std::set<GameSpline, ById>;

    // False, with nothing changed, when a spline of that id is in the set.
    bool Insert(const GameSpline& spline) { return splines_.insert(spline).second; }
    void Clear() { splines_.clear(); }
    const SplineSet& GetSplines() const { return splines_; }

    template <class Archive>
    void save(Archive& ar, unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    SplineSet splines_;
};

} // namespace map
