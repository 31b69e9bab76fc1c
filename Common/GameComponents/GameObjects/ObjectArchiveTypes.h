#pragma once

namespace objects {

// The archive registrations of the object world's classes saved through pointers: players,
// their spawn orders, bonuses, the object kinds and the orders. Made once by the program's
// start-up (and by tests) before any archive opens.
void RegisterArchiveTypes();

} // namespace objects
