/*
 * Passes debug text on through one process-wide sink pointer.
 */
#include "Platform/Win32/DebugOutput.h"

namespace platform {
namespace {

// Not owned: replace or clear it before its sink is destroyed.
DebugOutputSink* currentSink = nullptr;

} // namespace

void OutputDebugStringW(const std::wstring& text) {
    if (currentSink != nullptr) currentSink->Write(text);
}

void SetDebugOutputSink(DebugOutputSink* sink) {
    currentSink = sink;
}

} // namespace platform
