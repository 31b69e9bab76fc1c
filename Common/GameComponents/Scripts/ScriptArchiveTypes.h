#pragma once

namespace scripts {

// The archive registrations of the mission's classes saved through pointers: objectives and
// groups. Made once by the program's start-up (and by tests) before any archive opens.
void RegisterArchiveTypes();

} // namespace scripts
