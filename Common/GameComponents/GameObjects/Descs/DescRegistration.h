#pragma once

// The registrations of the desc classes, made once by the program's start-up (and by tests)
// before any archive opens or any desc is created by its type name. Both come from the one
// table of desc kinds in DescRegistration.cpp (class, object-type name, leaf id), which also
// answers the leaf classes' GetObjectTypeName and GetLeafId (LeafDesc.h).
namespace objects {

// The creators of the 24 desc classes, entered with the desc manager under their object-type
// names ("Airfield" ... "Vehicle").
void RegisterDescClasses();

// The export keys of the 24 desc classes ("AirfieldDesc" ... "VehicleDesc"), their pointer
// serializers and every inheritance step between them and descs::BasicDesc.
void RegisterDescArchiveTypes();

} // namespace objects
