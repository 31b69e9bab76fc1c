#pragma once
#include <locale>

// Registers with the serialization library every export key, base-to-derived cast and
// pointer serializer of the program's classes, enters the desc classes' creators with the desc
// manager, seeds the presentation generator and gives the sound manager the game clock. Made at the
// start of the entry point, before any archive opens: static libraries would drop registrations
// that nothing references, and the lower libraries cannot name the classes of the higher ones.
void RegisterStartupTypes();

// The classic locale with the UTF-8 facet: made global by the entry point, so every wide file
// stream writes and reads UTF-8.
const std::locale& GetProcessLocale();
