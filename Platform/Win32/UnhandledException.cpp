#include "Platform/Win32/UnhandledException.h"

#include <execinfo.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace platform {
namespace {

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::atomic<TopLevelExceptionFilter> currentFilter{nullptr};
bool installed = false;

// A stack overflow leaves no room on the faulting stack for the handler.
alignas(16) char alternateStack[64 * 1024];

void RestoreDefault(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void CallFilter(const CrashRecord& record) {
    if (TopLevelExceptionFilter filter = currentFilter.load()) filter(record);
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    CrashRecord record;
    record.signal = signal;
    if (info != nullptr) {
        record.code = info->si_code;
        record.address = info->si_addr;
    }
    record.frameCount = backtrace(record.frames, 64);
    CallFilter(record);
    // The signal is blocked while this handler runs: raised again with the default action it
    // is delivered when the handler returns and ends the process with its own cause.
    RestoreDefault(signal);
    raise(signal);
}

void CopyReason(CrashRecord& record, const char* text) {
    std::strncpy(record.reason, text, sizeof(record.reason) - 1);
    record.reason[sizeof(record.reason) - 1] = '\0';
}

[[noreturn]] void OnTerminate() {
    CrashRecord record;
    record.signal = SIGABRT;
    record.uncaughtException = true;
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) { CopyReason(record, error.what()); } catch (...) {
            CopyReason(record, "unknown exception");
        }
    }
    record.frameCount = backtrace(record.frames, 64);
    CallFilter(record);
    // The filter has seen this crash; abort must not report it a second time.
    RestoreDefault(SIGABRT);
    std::abort();
}

void Install() {
    // The first backtrace loads the unwinder, which allocates: do it now, not in a handler.
    void* warmUp[4];
    backtrace(warmUp, 4);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = &OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : FatalSignals)
        sigaction(signal, &action, nullptr);
    std::set_terminate(&OnTerminate);
    installed = true;
}

} // namespace

TopLevelExceptionFilter SetUnhandledExceptionFilter(TopLevelExceptionFilter filter) {
    if (!installed) Install();
    return currentFilter.exchange(filter);
}

const char* GetSignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

} // namespace platform
