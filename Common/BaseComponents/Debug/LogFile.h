#pragma once
#include <cstdint>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>

#include <boost/format/format_fwd.hpp>

namespace debug {

class LogFile;

// A stream buffer without a buffer area: every character reaches the log at once.
class logbuf : public std::wstreambuf {
public:
    logbuf(LogFile& owner, std::uint32_t level) : owner_(owner), level_(level) {}
    bool IsEnabled() const;
    LogFile& Owner() const { return owner_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    LogFile& owner_;
    std::uint32_t level_;
};

class logstream : public std::wostream {
public:
    logstream(LogFile& owner, std::uint32_t level);
    bool IsEnabled() const { return buffer_.IsEnabled(); }
    LogFile& Owner() const { return buffer_.Owner(); }

private:
    logbuf buffer_;
};

// The process log: characters collect in a pending line that goes to the file, with the
// prefixes the flags select and one space, when the line ends. The file is UTF-8.
class LogFile : public std::wofstream {
public:
    enum Flags : std::uint32_t {
        Date = 0x1,
        Time = 0x2,
        Tick = 0x4,
        FileOutput = 0x100,
    };

    static LogFile& Instance();

    LogFile();
    ~LogFile() override;

    void Open(const std::wstring& path);
    void PutChar(wchar_t c);
    // Ends the pending line; true when the log was at a line start already.
    bool EndLine();
    // Writes the pending text without ending the line.
    void FlushPending();

    std::uint32_t GetFlags() const { return flags_; }
    void SetFlags(std::uint32_t flags) { flags_ = flags; }
    std::uint32_t GetLevelMask() const { return levelMask_; }
    void SetLevelMask(std::uint32_t mask) { levelMask_ = mask; }
    logstream& Stream() { return stream_; }

private:
    bool CanWrite() const { return (flags_ & FileOutput) && is_open(); }
    void WritePrefixes();

    std::wstring pending_;
    std::uint32_t flags_ = Tick | FileOutput;
    std::uint32_t levelMask_ = 0xFFFFFFFFu;
    bool atLineStart_ = true;
    logstream stream_;
};

// Writes one formatted message as a whole line of its own.
std::wostream& WriteFormatLine(logstream& stream, const boost::wformat& message);
void Log(const boost::wformat& message);
void LogLine(const std::wstring& text);

} // namespace debug
