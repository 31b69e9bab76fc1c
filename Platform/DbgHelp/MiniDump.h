#pragma once
#include "Platform/Win32/UnhandledException.h"

namespace platform {

// Writes the crash dump: a small text file of our own with the signal, its code, the faulting
// address, the uncaught exception's text, the comment and the backtrace of the crash.
// Uses async-signal-safe calls only, so it may run inside a signal handler. The path and the
// comment are UTF-8 (comment may be null). False when the file could not be created or fully
// written; a partly written file is removed then.
bool MiniDumpWriteDump(const char* path, const CrashRecord& record, const char* comment);

} // namespace platform
