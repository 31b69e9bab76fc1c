#pragma once
#include <string>

#include "Platform/Win32/UnhandledException.h"

namespace debug {

// Installs the handler of crashes (access violations, fatal signals and exceptions that nobody
// catches). dumpName replaces the configured name "crash.dmp" (at most 259 characters, '\'
// read as '/'); a nameTag goes into the dump as its comment (at most 31 characters) and
// before the file part of the dump's path ("folder/<tag>_file.dmp").
void InstallCrashHandler(const wchar_t* dumpName, const wchar_t* nameTag);

// The file the next crash is dumped to.
std::wstring GetCrashDumpPath();
// The tag kept for the dump's comment; empty without a tag.
std::wstring GetCrashNameTag();

// Called after the dump, before the message: gives a full-screen display back so that the
// message can be seen (the renderer's release on crash). Null for none.
void SetCrashReleaseHook(void (*hook)());

// Handles the first crash: writes the dump, logs the event, calls the release hook and tells
// the user where the dump is. A crash after the first returns at once. Always answers
// EXCEPTION_EXECUTE_HANDLER: the process ends afterwards.
int CrashFilter(const platform::CrashRecord& record);

} // namespace debug
