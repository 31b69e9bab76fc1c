#pragma once
#include <boost/serialization/access.hpp>
#include <boost/serialization/assume_abstract.hpp>

#include "Common/GameComponents/GameObjects/GameObject.h"

namespace objects {

// The base of the standing kinds (bridge, house, ruin, stand, supply, tree): always visible
// by their class bit 0x40. Its part stores the object part under "GameObject".
class StandingObject : public GameObject {
protected:
    // The standing kinds' placement: unless fixed, a moved object is put on the ground (more
    // than 0.03 off) and, when upright, stood up; then the pending render placement.
    void FixStandingPlacement();
    // The next placement at the height, when it is more than 0.03 off it.
    void MoveNextToHeight(float height);
    // The next placement on the ground of its cell, as above.
    void PutNextOnGround();
    // The next placement stood upright, when it leans.
    void StandNextUpright();

    StandingObject(std::int32_t category, std::uint32_t objectFlags, std::uint32_t classFlags)
        : GameObject(category, objectFlags, classFlags | class_flags::kAlwaysVisible) {}
    StandingObject(const std::wstring& descName, std::int32_t id, std::int32_t category,
                   std::uint32_t objectFlags, std::uint32_t classFlags)
        : GameObject(descName, id, category, objectFlags,
                     classFlags | class_flags::kAlwaysVisible) {}

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The base of the special kinds (mine, obstacle, trench): fogged, with class bit 0x4.
class SpecialObject : public GameObject {
protected:
    SpecialObject(std::int32_t category, std::uint32_t objectFlags, std::uint32_t classFlags)
        : GameObject(category, objectFlags | object_flags::kFogged,
                     classFlags | class_flags::kSpecial) {}
    SpecialObject(const std::wstring& descName, std::int32_t id, std::int32_t category,
                  std::uint32_t objectFlags, std::uint32_t classFlags)
        : GameObject(descName, id, category, objectFlags | object_flags::kFogged,
                     classFlags | class_flags::kSpecial) {}

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_SERIALIZATION_ASSUME_ABSTRACT(objects::StandingObject)
BOOST_SERIALIZATION_ASSUME_ABSTRACT(objects::SpecialObject)
