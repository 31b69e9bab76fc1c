#pragma once

namespace objects {

// The passability the map takes from one path surface of a bridge model.
struct PathSurfaceDescriptor {
    int VehiclePassability = 0;
    int HumanPassability = 0;
    int TerrainType = 0; // a terrain type code
    float Transparency = 1.0f;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects
