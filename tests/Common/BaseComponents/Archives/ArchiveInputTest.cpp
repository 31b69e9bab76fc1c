#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Common/BaseComponents/Archives/ArchiveInput.h"
#include "Support/TempDir.h"

namespace {

using poly::detail::ArchiveInput;

// Bytes 0, 1, 2 … 250, 0, 1 … : a misplaced block shows.
std::string InputPattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// Hands out its bytes a few at a time and never says how many are left, as a pipe would.
class TricklingStreamBuf : public std::streambuf {
public:
    TricklingStreamBuf(const std::string& bytes, std::size_t step) : bytes_(bytes), step_(step) {}

protected:
    int_type underflow() override {
        if (position_ >= bytes_.size()) return traits_type::eof();
        const std::size_t count = std::min(step_, bytes_.size() - position_);
        char* begin = &bytes_[position_];
        setg(begin, begin, begin + count);
        position_ += count;
        return traits_type::to_int_type(*begin);
    }

private:
    std::string bytes_;
    std::size_t step_;
    std::size_t position_ = 0;
};

std::string HeldBytes(const ArchiveInput& input) {
    return std::string(input.Data(), input.Size());
}

// The rest of a stream is read whole and exactly, whether its buffer says how much it holds
// (a string, a file) or not, across the boundaries of the reading chunks.
TEST(ArchiveInputTest, ReadsTheWholeRestOfAnyStream) {
    const std::size_t kSizes[] = {0, 1, 4095, 65535, 65536, 65537, 200000};
    testing_support::TempDir dir;
    for (const std::size_t size : kSizes) {
        SCOPED_TRACE(size);
        const std::string bytes = InputPattern(size);

        std::istringstream text(bytes);
        EXPECT_EQ(HeldBytes(ArchiveInput(text)), bytes);
        EXPECT_TRUE(text.eof());

        // Part of the stream already read: only the rest is taken.
        std::istringstream started(bytes);
        started.ignore(size / 3);
        EXPECT_EQ(HeldBytes(ArchiveInput(started)), bytes.substr(size / 3));

        TricklingStreamBuf trickle(bytes, 1000);
        std::istream piped(&trickle);
        EXPECT_EQ(HeldBytes(ArchiveInput(piped)), bytes);

        const auto path = dir / "input.bin";
        testing_support::WriteFileBytes(path, bytes);
        std::ifstream file(path, std::ios::binary);
        EXPECT_EQ(HeldBytes(ArchiveInput(file)), bytes);
    }
}

} // namespace
