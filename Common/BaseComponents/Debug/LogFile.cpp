/*
 * Turns stream output into lines of the log file. Text sent to a logstream passes through its
 * logbuf, which drops it when the level is masked out, and reaches LogFile::PutChar one character
 * at a time. Prefixes and finished text are written with LogFile's own stream operators, which go
 * straight to the file and so never re-enter PutChar. Text whose line ends while no file is open
 * or FileOutput is off is discarded.
 */
#include "Common/BaseComponents/Debug/LogFile.h"

#include <ctime>

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Common/Utf8Codecvt.h"
#include "Platform/Win32/Clock.h"

namespace debug {

bool logbuf::IsEnabled() const {
    return (owner_.GetLevelMask() & level_) != 0;
}

logbuf::int_type logbuf::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof()) && IsEnabled()) {
        owner_.PutChar(traits_type::to_char_type(c));
    }
    // Success even for a masked level: an eof here would set badbit and silence the stream for
    // good.
    return traits_type::not_eof(c);
}

int logbuf::sync() {
    if (IsEnabled()) owner_.FlushPending();
    return 0;
}

logstream::logstream(LogFile& owner, std::uint32_t level)
    : std::wostream(nullptr), buffer_(owner, level) {
    // The base is built before buffer_, so it starts with null; rdbuf also clears the badbit that
    // this set.
    rdbuf(&buffer_);
}

LogFile& LogFile::Instance() {
    return common::Singleton<LogFile>::Instance();
}

LogFile::LogFile() : stream_(*this, 0xFFFFFFFFu) {
    imbue(common::MakeUtf8Locale());
}

LogFile::~LogFile() {
    FlushPending();
    close();
}

void LogFile::Open(const std::wstring& path) {
    if (is_open()) close();
    clear();
    open(common::ToUtf8(path), std::ios::out | std::ios::trunc);
    atLineStart_ = true;
}

void LogFile::WritePrefixes() {
    if (flags_ & (Date | Time)) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // tm_mon counts from 0 and tm_year from 1900: day 5, month 0, year 124 gives "05/01/2024
        // ".
        if (flags_ & Date) {
            *this << boost::wformat(L"%02d/%02d/%04d ") % local.tm_mday % (local.tm_mon + 1) %
                         (local.tm_year + 1900);
        }
        if (flags_ & Time) {
            *this << boost::wformat(L"%02d:%02d:%02d ") % local.tm_hour % local.tm_min %
                         local.tm_sec;
        }
    }
    if (flags_ & Tick) {
        *this << boost::wformat(L"%10d ") %
                     static_cast<std::int32_t>(platform::GetClock().TimeGetTime());
    }
    *this << L' ';
}

void LogFile::PutChar(wchar_t c) {
    if (atLineStart_) {
        // Written at the line's first character, so the times tell when the line began, not when
        // it ended.
        if (CanWrite()) WritePrefixes();
        atLineStart_ = false;
    }
    pending_ += c;
    if (c == L'\n') {
        atLineStart_ = true;
        if (CanWrite()) {
            *this << pending_;
            flush();
        }
        pending_.clear();
    }
}

bool LogFile::EndLine() {
    if (atLineStart_) return true;
    pending_ += L'\n';
    atLineStart_ = true;
    if (CanWrite()) {
        *this << pending_;
        flush();
    }
    pending_.clear();
    return false;
}

void LogFile::FlushPending() {
    if (CanWrite()) {
        *this << pending_;
        flush();
    }
    // atLineStart_ stays as it was, so the rest of the line follows without second prefixes.
    pending_.clear();
}

std::wostream& WriteFormatLine(logstream& stream, const boost::wformat& message) {
    LogFile& log = stream.Owner();
    const bool enabled = stream.IsEnabled();
    // Closes a line left unfinished by others, so the message starts its own.
    if (enabled) log.EndLine();
    stream << message.str();
    if (enabled) log.EndLine();
    return stream;
}

void Log(const boost::wformat& message) {
    WriteFormatLine(LogFile::Instance().Stream(), message);
}

void LogLine(const std::wstring& text) {
    logstream& stream = LogFile::Instance().Stream();
    stream << text;
    // Text ending in '\n' gets no extra empty line: EndLine does nothing at a line start.
    if (stream.IsEnabled()) LogFile::Instance().EndLine();
}

} // namespace debug
