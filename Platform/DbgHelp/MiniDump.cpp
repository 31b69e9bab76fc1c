/*
 * Writes a crash record as a small text file, formatting through a fixed buffer and plain write
 * calls so that it needs neither heap nor stdio. MiniDumpWriteDump opens the file, passes the
 * fields through DumpWriter, flushes, lets backtrace_symbols_fd append the frames to the same
 * descriptor and closes it. A failed write in DumpWriter or a failed close makes it remove the
 * file and return false.
 */
#include "Platform/DbgHelp/MiniDump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

// Appends to a fixed buffer; nothing here may allocate.
class DumpWriter {
public:
    explicit DumpWriter(int file) : file_(file) {}

    void Text(const char* text) {
        while (*text != '\0')
            Put(*text++);
    }
    void Line(const char* key, const char* value) {
        Text(key);
        Text(": ");
        // One record per line: a line break inside the value would start a false record.
        for (; *value != '\0'; ++value)
            Put(*value == '\n' || *value == '\r' ? ' ' : *value);
        Put('\n');
    }
    void Decimal(long value) {
        char digits[24];
        int count = 0;
        // Negating in unsigned arithmetic also covers the smallest long, whose positive value does
        // not fit in a long.
        unsigned long magnitude =
            value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        // Digits come out lowest first, so 306 is stored as 6, 0, 3 and printed backwards. Testing
        // at the end gives 0 its one digit.
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) Put('-');
        while (count > 0)
            Put(digits[--count]);
    }
    void Hex(std::uintptr_t value) {
        Text("0x");
        // Starts at the top four bits and keeps leading zeros, so a 64-bit address has 16 digits.
        for (int shift = static_cast<int>(sizeof(value) * 8) - 4; shift >= 0; shift -= 4) {
            Put("0123456789abcdef"[(value >> shift) & 0xF]);
        }
    }
    bool Flush() {
        std::size_t done = 0;
        while (done < used_) {
            const ssize_t written = write(file_, buffer_ + done, used_ - done);
            // An interrupted write has sent nothing; trying again from the same place loses no
            // bytes.
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                failed_ = true;
                break;
            }
            done += static_cast<std::size_t>(written);
        }
        // Emptied even after a failure, so that Put has room again; failed_ remembers the loss.
        used_ = 0;
        return !failed_;
    }
    bool Failed() const { return failed_; }

private:
    void Put(char c) {
        if (used_ == sizeof(buffer_)) Flush();
        buffer_[used_++] = c;
    }

    int file_;
    char buffer_[1024];
    std::size_t used_ = 0;
    bool failed_ = false;
};

} // namespace

bool MiniDumpWriteDump(const char* path, const CrashRecord& record, const char* comment) {
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) return false;

    DumpWriter out(file);
    out.Text("HV3 crash dump 1\n");
    out.Text("signal: ");
    out.Decimal(record.signal);
    out.Text(" ");
    out.Text(GetSignalName(record.signal));
    out.Text("\ncode: ");
    out.Decimal(record.code);
    out.Text("\naddress: ");
    out.Hex(reinterpret_cast<std::uintptr_t>(record.address));
    out.Text("\n");
    if (record.uncaughtException) out.Line("uncaught exception", record.reason);
    if (comment != nullptr) out.Line("comment", comment);
    out.Text("backtrace:\n");
    // The frames bypass the buffer, so the text before them must reach the file first.
    bool written = out.Flush();
    if (written && record.frameCount > 0) {
        backtrace_symbols_fd(const_cast<void* const*>(record.frames), record.frameCount, file);
    }
    if (close(file) != 0) written = false;
    if (!written) unlink(path);
    return written;
}

} // namespace platform
