#pragma once
#include <string>
#include <vector>

// What the subsystems have registered with the archives so far (see ArchiveRegistration.h),
// light enough for any file that only asks.
namespace poly {

// Export keys registered so far, sorted.
std::vector<std::string> GetRegisteredExportKeys();

// The registered keys that the library cannot turn back into a class for every one of the
// four archives (no class under the key, or no pointer serializer for one archive). Empty
// once every subsystem's RegisterArchiveTypes has run.
std::vector<std::string> FindUnresolvedExportKeys();
// The same check for the given keys.
std::vector<std::string> FindUnresolvedExportKeys(const std::vector<std::string>& keys);

namespace detail {
void RecordExportKey(const char* key);
} // namespace detail

} // namespace poly
