#pragma once
#include <cstddef>

namespace platform {

// What the top-level handler learns about a crash. It is filled inside a signal handler, so
// it holds only fixed-size data.
struct CrashRecord {
    int signal = 0;                 // SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT
    int code = 0;                   // the signal's si_code; 0 for an uncaught exception
    const void* address = nullptr;  // the faulting address (si_addr)
    bool uncaughtException = false; // std::terminate: an exception that nobody caught
    char reason[256] = {};          // the uncaught exception's what(), when there is one
    void* frames[64] = {};
    int frameCount = 0;
};

constexpr int EXCEPTION_EXECUTE_HANDLER_ = 1;

using TopLevelExceptionFilter = int (*)(const CrashRecord& record);

// The process's unhandled-exception filter: fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, handled on a stack of their own so that a stack overflow is caught too) and
// std::terminate go to the filter, once; afterwards the process ends as the signal would
// have ended it (an uncaught exception ends it by SIGABRT). Returns the previous filter.
TopLevelExceptionFilter SetUnhandledExceptionFilter(TopLevelExceptionFilter filter);

// "SIGSEGV" and so on; "signal" for any other number. Async-signal-safe.
const char* GetSignalName(int signal);

} // namespace platform
