#pragma once
#include <string>
#include <type_traits>
#include <typeinfo>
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

// Makes the library's casts from the class to each base recorded above it, step by step up
// to the roots, once (the steps are recorded before main, DeferredCasts.h; the archives call
// this before the library converts a pointer to the class into one to a base, or back).
void MakeBaseCasts(const std::type_info& type);

namespace detail {
void RecordExportKey(const char* key);
// One inheritance step, made by calling make; recording a step twice is harmless.
void RecordBaseStep(const std::type_info& derived, const std::type_info& base, void (*make)());

// An output archive about to save an item: a pointer to a polymorphic class saved through a
// base has its casts made first (the library converts it before the archive sees it).
template <class T>
void PrepareSavedItem(const T&) {}
template <class T>
void PrepareSavedItem(T* const& pointer) {
    if constexpr (std::is_polymorphic_v<T>) {
        if (pointer != nullptr && typeid(*pointer) != typeid(T)) MakeBaseCasts(typeid(*pointer));
    }
}
} // namespace detail

} // namespace poly
