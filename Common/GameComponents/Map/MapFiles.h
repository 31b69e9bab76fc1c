#pragma once
#include <exception>
#include <string>

namespace poly {
class PolyContext;
class PolyPath;
} // namespace poly

// Names and helpers of the files of a map folder.
namespace map {

inline constexpr const wchar_t* kMapFileName = L"map.dat";
inline constexpr const wchar_t* kGrassFileName = L"grass.dat";
inline constexpr const wchar_t* kMinimapFileName = L"minimap.dds";
inline constexpr const wchar_t* kEditFolder = L"edit/";
inline constexpr const wchar_t* kTempFolder = L"temp/";
inline constexpr const wchar_t* kPatchesFolder = L"patches/";
inline constexpr const wchar_t* kHeightsFolder = L"heights/";
// A folder holding this directory keeps its patches under the older decimal names.
inline constexpr const wchar_t* kLegacyHeightsFolder = L"Heights";

// Removes the file when the folder reports it as a file; a missing one is no error.
void RemoveFileIfExists(const poly::PolyContext& folder, const std::wstring& path);

// The text of an error for a log line: a common::exception's own text, otherwise what().
std::wstring DescribeError(const std::exception& error);

} // namespace map
