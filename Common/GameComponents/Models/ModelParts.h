#pragma once
// The plain records of a model: frames and their default state, frame groups, locators and
// damage zones. The bones, subsets and animation have files of their own.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Matrix.h"

namespace models {

// What an object shows of one frame.
struct ModelFrameState {
    float Damage = 0.0f;
    bool Visible = true;

    bool operator==(const ModelFrameState& other) const {
        return Damage == other.Damage && Visible == other.Visible;
    }

private:
    friend class boost::serialization::access;
    // "Visible", then "Damage".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A drawable piece of the model, hanging on one bone.
struct Frame {
    std::wstring FrameName;
    std::wstring BoneName;
    std::int32_t BoneId = 0;
    // Where the frame's bone stands in the bone palette of the subset that draws it.
    std::int32_t BonePaletteId = 0;
    ModelFrameState DefFrameState;
    math::box Box; // in the space of the frame's bone

private:
    friend class boost::serialization::access;
    // "FrameName", "BoneName", "BoneId", "Box", "DefFrameState", "BonePaletteId".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Frames switched or queried together.
struct FrameGroup {
    std::wstring Name;
    std::vector<std::int32_t> SubFrames; // frame indices

private:
    friend class boost::serialization::access;
    // "Name", "SubFrames".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A named attachment point of a model.
struct Locator {
    std::wstring Name = L"Unnamed";
    math::mat4x4 Transform;       // relative to the parent bone when there is one
    std::int32_t ParentBone = -1; // bone id, -1 for none
    std::int32_t Type = 2;        // 0: attached to its bone; other kinds are kept as read

private:
    friend class boost::serialization::access;
    // "Name", "Type", "ParentBone", "Transform".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

struct DamageZone {
    std::wstring Name;
    math::box Box;             // in model space
    std::int32_t Locator = -1; // locator index, -1 for none

private:
    friend class boost::serialization::access;
    // "Name", "Box", "Locator".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace models
