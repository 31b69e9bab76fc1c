#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Math/Color.h"

namespace map {

// A named area of the map made of whole object leaves. Mission scripts name zones in group
// orders and queries; zones come only from the mission file.
//
// Archive form: "Id", "Name", "Color" ("R", "G", "B", "A"), "Leaves" (a collection of numbers).
struct Zone {
    Zone() = default;
    explicit Zone(std::int32_t id) : Id(id) {}

    std::int32_t Id = -1;
    std::wstring Name;
    // Indices of the object leaves that form the zone.
    std::vector<std::int32_t> Leaves;
    math::color4 Color{0.0f, 1.0f, 0.0f, 1.0f};

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The map's zones by id, with a name index and, for every object leaf, the id of the zone that
// owns it. Only NextFreeId and the zones are stored; the index and the leaf table are rebuilt
// after reading.
//
// Archive form ("Zones" of the mission file): "NextFreeId", "Zones" (the zones in id order).
// Reading replaces the zones and keeps the first of two stored zones with one id.
class ZoneContainer {
public:
    struct ById {
        using is_transparent = void;
        bool operator()(const Zone& a, const Zone& b) const { return a.Id < b.Id; }
        bool operator()(const Zone& a, std::int32_t b) const { return a.Id < b; }
        bool operator()(std::int32_t a, const Zone& b) const { return a < b.Id; }
    };
    using ZoneSet = std::set<Zone, ById>;

    // Null when no zone has the id.
    const Zone* GetZone(std::int32_t id) const;
    // -1 when no zone has the name (compared exactly).
    std::int32_t GetZoneId(const std::wstring& name) const;
    // The zone owning the object leaf; null for a leaf of no zone or outside the table.
    const Zone* GetLeafZone(std::int32_t leafIndex) const;
    // No zones, no index, the leaf table freed, NextFreeId 0.
    void Clear();

    // Adds a zone unless its id is taken, then rebuilds the index and table for leafCount
    // object leaves per map side (tests and tools build containers this way).
    bool Insert(const Zone& zone, std::int32_t leafCount);
    // The name index and leaf table from the zones: on a shared name the lower id stays
    // indexed; a leaf named by several zones belongs to the highest id; leaf indices outside
    // 0 .. leafCount² - 1 are ignored.
    void Rebuild(std::int32_t leafCount);

    const ZoneSet& GetZones() const { return zones_; }
    const std::vector<std::int32_t>& GetLeafTable() const { return leafTable_; }
    std::int32_t NextFreeId = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    // Rebuilds for the current map's object leaf count.
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    std::map<std::wstring, std::int32_t> nameIndex_;
    std::vector<std::int32_t> leafTable_;
    ZoneSet zones_;
};

} // namespace map
