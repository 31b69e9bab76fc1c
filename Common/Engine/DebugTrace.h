#pragma once
#include <string>

#include <boost/format.hpp>

namespace render {

// A printf-style text for the debugger output (never the log). A text that expects no
// arguments is written at once; otherwise it is written when its last argument is fed, and a
// trace whose arguments are not all fed writes nothing.
class DebugTrace {
public:
    explicit DebugTrace(const std::wstring& format);

    template <class T>
    DebugTrace& operator%(const T& argument) {
        formatter_ % argument;
        if (++fed_ == expected_) Write();
        return *this;
    }

private:
    void Write();

    boost::wformat formatter_;
    int expected_;
    int fed_ = 0;
};

} // namespace render
