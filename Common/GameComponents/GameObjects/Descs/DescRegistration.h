#pragma once

// The archive registrations of the desc classes, made once by the program's entry point (and
// by tests) before any archive opens. (The desc manager enters the classes' creators itself
// when it is made.)
namespace objects {

// The export keys of the 24 desc classes ("AirfieldDesc" ... "VehicleDesc"), their pointer
// serializers and every inheritance step between them and descs::BasicDesc.
void RegisterDescArchiveTypes();

} // namespace objects
