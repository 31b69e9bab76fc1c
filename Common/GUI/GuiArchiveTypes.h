#pragma once

namespace gui {

// The file-dialog filter of resource files.
inline constexpr const wchar_t* kResourceFileFilter = L"Resource files (*.xml)|*.xml||";

// Registers the export keys, casts and pointer serializers of the GUI resources; the program
// calls it once at start-up, before any archive opens.
void RegisterArchiveTypes();

} // namespace gui
