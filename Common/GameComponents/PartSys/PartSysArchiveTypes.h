#pragma once

namespace partsys {

// The archive registrations of the particle-system classes: emitters are saved through
// pointers of their own class, without an export key. Made once by the program's start-up
// (and by tests) before any archive opens.
void RegisterArchiveTypes();

} // namespace partsys
