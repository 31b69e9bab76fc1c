#pragma once

// The tool's own names: its files, the user folders and the address the crash message
// names. Kept together so that the product's identity is decided in one place.
namespace common {

inline constexpr const wchar_t* ToolIniFileName = L"HV3Console.ini";
inline constexpr const wchar_t* ToolLogFileName = L"HV3Console.log";
inline constexpr const wchar_t* ToolDumpFileName = L"HV3Console.dmp";

// The folders below the user's documents: the maker's, and the maker's with the product's.
inline constexpr const wchar_t* UserMakerFolderName = L"HV3Project";
inline constexpr const wchar_t* UserProductFolderName = L"HV3Project/HV3Console";

// Where users send crash dumps (a reserved documentation domain: no real mailbox).
inline constexpr const wchar_t* SupportAddress = L"support@hv3console.example";

} // namespace common
