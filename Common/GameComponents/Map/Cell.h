#pragma once
#include <cstdint>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Math/Vector.h"

namespace map {

class GridMap;
class Cell;
void intrusive_ptr_add_ref(Cell* cell);
void intrusive_ptr_release(Cell* cell);

// One square of the map's cell grid, and a node of the path search.
//
// Cells inside the grid's blocks are never counted (count -1) and live as long as the grid;
// cells the grid makes on demand for a place (GridMap::Grid::GetCell) are counted and leave
// the grid's index with their last reference.
//
// Archive form: "X", "Y", "MinHeight", "MaxHeight", "Normal", "WaterDepth", "ObjectHeight",
// "Transparency", "VehiclePassability", "HumanPassability", "TerrainTypeDecalCount", "Flags",
// "DefVehiclePassability", "DefHumanPassability". The search fields are not stored.
class Cell {
public:
    static constexpr std::int32_t kNotCounted = -1;

    Cell() = default;
    // A copy is an uncounted cell with the source's stored fields and cleared search fields.
    Cell(const Cell& other);
    Cell& operator=(const Cell& other);
    virtual ~Cell() = default;

    std::uint8_t GetPassability(bool infantry) const {
        return infantry ? HumanPassability : VehiclePassability;
    }
    std::int32_t GetTerrainType() const { return TerrainTypeDecalCount & 0x0F; }
    // The mean of the cell's height range, in metres.
    float GetHeight() const { return (MinHeight + MaxHeight) * 0.005f; }
    std::int32_t GetReferenceCount() const { return refCount_; }

    // Path search state.
    std::int32_t TotalCost = 0;
    std::int32_t HeapIndex = -1;
    boost::intrusive_ptr<Cell> Parent;
    std::int32_t CostSoFar = 0;
    std::int32_t Estimate = 0;
    std::uint8_t Closed = 0;

    std::int16_t X = -1; // cell centre in map units, 0 at the west edge
    std::int16_t Y = -1;
    std::int16_t MinHeight = 0; // centimetres
    std::int16_t MaxHeight = 0;
    math::vec3 Normal{0.0f, 1.0f, 0.0f};
    std::int16_t WaterDepth = 0; // above MaxHeight, centimetres
    std::int16_t ObjectHeight = 0;
    std::uint8_t Transparency = 100;     // percent
    std::uint8_t VehiclePassability = 0; // 0 free .. 100 blocking
    std::uint8_t HumanPassability = 0;
    // Low four bits the terrain type, high four the number of ground decals.
    std::uint8_t TerrainTypeDecalCount = 0;
    std::uint8_t Flags = 0; // 0x1 rails, 0x2 bridge deck of terrain 0, 0x4 a mine
    std::uint8_t DefHumanPassability = 0;
    std::uint8_t DefVehiclePassability = 0;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

private:
    friend class GridMap;
    friend void intrusive_ptr_add_ref(Cell* cell);
    friend void intrusive_ptr_release(Cell* cell);

    std::int32_t refCount_ = kNotCounted;
    // The grid whose index holds this counted cell under key_; null once the grid let it go.
    GridMap* index_ = nullptr;
    std::int64_t key_ = 0;
};

using CellPtr = boost::intrusive_ptr<Cell>;

} // namespace map
