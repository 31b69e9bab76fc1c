#pragma once
#include <string>

namespace platform {

// Where the debugger output goes. Without an attached debugger the engine's traces (texture
// descriptions, back-end traces) are lost, as they are on Windows; a test or a host that
// wants them puts a sink of its own in place.
class DebugOutputSink {
public:
    virtual ~DebugOutputSink() = default;
    virtual void Write(const std::wstring& text) = 0;
};

// Hands the text to the current sink; with none, the text goes nowhere.
void OutputDebugStringW(const std::wstring& text);

// Replaces the sink; nullptr drops the output again. The caller keeps ownership.
void SetDebugOutputSink(DebugOutputSink* sink);

} // namespace platform
