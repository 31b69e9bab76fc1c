#pragma once
#include <cstddef>
#include <streambuf>

#include "Common/BaseComponents/Archives/ArchiveInput.h"

namespace poly::detail {

// A standard stream buffer over an archive's input, for readers built on standard streams
// (the library's XML grammar): it reads through the input's window, so a large file is never
// held whole, and knows where it stands in the whole input. Read-only and forward-only.
//
// A file that ends earlier than it did when opened throws the library's archive exception
// ("input ends early") from the read that finds it: a stream that reports it must let the
// exception through (exceptions(badbit)).
class ArchiveInputStreamBuf : public std::streambuf {
public:
    explicit ArchiveInputStreamBuf(ArchiveInput& input);

    // The position of the next byte in the whole input.
    std::size_t Position() const {
        return input_.Start() + static_cast<std::size_t>(gptr() - eback());
    }
    // Bytes of the whole input after Position().
    std::size_t Remaining() const { return input_.Size() - Position(); }

protected:
    int_type underflow() override;

private:
    // Makes what the window holds the get area, from its start.
    void TakeWindow();

    ArchiveInput& input_;
};

} // namespace poly::detail
