/*
 * Copies, serializes and reference-counts the squares of the cell grid. Copying and serialization
 * handle the stored fields alone, so path search state, count and index entry stay with each
 * object. The two intrusive_ptr functions are what a CellPtr calls as it gains or drops a cell:
 * they pass over uncounted cells and delete a counted one with its last reference, after telling
 * the grid that still indexes it.
 */
#include "Common/GameComponents/Map/Cell.h"

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/Map/GridMap.h"

namespace map {

Cell::Cell(const Cell& other) {
    *this = other;
}

// The target keeps its own count, index, key and search fields, so assigning to a counted cell
// disturbs neither its owners nor its place in the grid.
Cell& Cell::operator=(const Cell& other) {
    if (this == &other) return *this;
    X = other.X;
    Y = other.Y;
    MinHeight = other.MinHeight;
    MaxHeight = other.MaxHeight;
    Normal = other.Normal;
    WaterDepth = other.WaterDepth;
    ObjectHeight = other.ObjectHeight;
    Transparency = other.Transparency;
    VehiclePassability = other.VehiclePassability;
    HumanPassability = other.HumanPassability;
    TerrainTypeDecalCount = other.TerrainTypeDecalCount;
    Flags = other.Flags;
    DefHumanPassability = other.DefHumanPassability;
    DefVehiclePassability = other.DefVehiclePassability;
    return *this;
}

template <class Archive>
void Cell::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("X", X);
    ar& make_nvp("Y", Y);
    ar& make_nvp("MinHeight", MinHeight);
    ar& make_nvp("MaxHeight", MaxHeight);
    ar& make_nvp("Normal", Normal);
    ar& make_nvp("WaterDepth", WaterDepth);
    ar& make_nvp("ObjectHeight", ObjectHeight);
    ar& make_nvp("Transparency", Transparency);
    ar& make_nvp("VehiclePassability", VehiclePassability);
    ar& make_nvp("HumanPassability", HumanPassability);
    ar& make_nvp("TerrainTypeDecalCount", TerrainTypeDecalCount);
    ar& make_nvp("Flags", Flags);
    // The file has the vehicle byte first, although the cell keeps infantry first.
    ar& make_nvp("DefVehiclePassability", DefVehiclePassability);
    ar& make_nvp("DefHumanPassability", DefHumanPassability);
}

void intrusive_ptr_add_ref(Cell* cell) {
    if (cell->refCount_ != Cell::kNotCounted) ++cell->refCount_;
}

void intrusive_ptr_release(Cell* cell) {
    if (cell->refCount_ == Cell::kNotCounted) return;
    // A count of 2 drops to 1 and the cell lives on; 1 drops to 0 and goes on to the deletion.
    if (--cell->refCount_ > 0) return;
    // Not counted from here on, so that leaving the index cannot free it a second time.
    cell->refCount_ = Cell::kNotCounted;
    if (cell->index_ != nullptr) cell->index_->ForgetCountedCell(*cell);
    delete cell;
}

} // namespace map

HV3_INSTANTIATE_SERIALIZE(map::Cell)
