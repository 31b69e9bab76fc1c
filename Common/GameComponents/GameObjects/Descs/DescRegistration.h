#pragma once

// Start-up registrations of the desc classes, made once by the program's entry point (and by
// tests) before any desc is created or any archive opens.
namespace objects {

// Enters the creators of the 24 desc classes into the desc manager under their object-type
// names ("Airfield" ... "Vehicle"), in that order.
void RegisterDescClasses();

// The export keys of the 24 desc classes ("AirfieldDesc" ... "VehicleDesc"), their pointer
// serializers and every inheritance step between them and descs::BasicDesc.
void RegisterDescArchiveTypes();

}  // namespace objects
