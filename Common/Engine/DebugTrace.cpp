/*
 * Counts a format's arguments as they arrive and sends the finished text to the debugger output.
 */
#include "Common/Engine/DebugTrace.h"

#include "Platform/Win32/DebugOutput.h"

namespace render {

// formatter_ must stay declared before expected_, which is initialised from it.
DebugTrace::DebugTrace(const std::wstring& format)
    : formatter_(format), expected_(formatter_.expected_args()) {
    if (expected_ == 0) Write();
}

void DebugTrace::Write() {
    platform::OutputDebugStringW(formatter_.str());
}

} // namespace render
