#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Map/GrassDesc.h"

namespace map {

// One tuft of grass.
//
// Archive form: "Pos", "Size", "Angle", "Color" (32-bit ARGB).
struct Grass {
    using PlainArchiveItem = Grass;
    static constexpr std::uint32_t kDefaultColor = 0x80808080;

    math::vec3 Pos;
    float Size = 0.0f;
    float Angle = 0.0f;
    std::uint32_t Color = kDefaultColor;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

// The tufts of one kind in one map leaf.
//
// Archive form: "Elements", "DescName"; reading resolves the kind through the kind cache (null
// when it cannot be read).
class GrassContainer {
public:
    GrassContainer();
    // No tufts yet, of the given kind (a counted kind, held by the container).
    explicit GrassContainer(const GrassDescPtr& desc);

    std::vector<Grass> Elements;
    std::wstring DescName;
    GrassDescPtr Desc;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// The grass of one map leaf, by kind. Points are (x, z) on the ground; a tuft is within a
// radius only when strictly nearer.
//
// Archive form: "Containers". Reading drops the kinds that could not be resolved, each with a
// log line and a message box.
class GrassPatchContainer {
public:
    using Containers = std::vector<GrassContainer>;

    std::int32_t CountInRadius(const math::vec2& point, float radius) const;
    // Blends the colour into every tuft within the radius by weight; true when any changed.
    bool Recolour(const math::vec2& point, float radius, const math::color4& colour, float weight);
    // Removes the tufts within the radius, then every kind left without tufts.
    bool RemoveInRadius(const math::vec2& point, float radius);
    // The first container whose kind looks like the cached kind of the name; end() when none
    // (or when that kind cannot be read).
    Containers::iterator FindByDesc(const std::wstring& name);
    // The first container whose kind looks like this kind; end() when none.
    Containers::iterator FindByDesc(const GrassDesc& desc);
    // Appends an empty container of the kind.
    GrassContainer& Add(const GrassDescPtr& desc);

    Containers& GetContainers() { return containers_; }
    const Containers& GetContainers() const { return containers_; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    Containers containers_;
};

// The grass of the map by leaf index.
//
// Archive form ("grass.dat", root "Grass"): "Grass", the leaves as pairs "first" (leaf index)
// and "second" (GrassPatchContainer).
class GrassMapContainer {
public:
    using Leaves = std::map<std::int32_t, GrassPatchContainer>;

    // The leaf's grass, inserted empty when missing.
    GrassPatchContainer& GetPatch(std::int32_t leafIndex) { return leaves_[leafIndex]; }
    // Null when the leaf has none.
    const GrassPatchContainer* FindPatch(std::int32_t leafIndex) const;
    void Clear() { leaves_.clear(); }
    bool Empty() const { return leaves_.empty(); }
    Leaves& GetLeaves() { return leaves_; }
    const Leaves& GetLeaves() const { return leaves_; }

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

private:
    Leaves leaves_;
};

} // namespace map
