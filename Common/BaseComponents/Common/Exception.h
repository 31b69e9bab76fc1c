#pragma once
#include <exception>
#include <string>

#include <boost/format.hpp>

#define HV3_WIDEN2(x) L##x
#define HV3_WIDEN(x) HV3_WIDEN2(x)
#define HV3_WFILE HV3_WIDEN(__FILE__)

// A failure that names the place it was thrown from: "<file>(<line>): <text>".
#define COMMON_FAILURE(format) ::common::failure(HV3_WFILE, __LINE__, format)

namespace common {

// Base of every error of the program: a wide text, given in the ANSI code page by what().
class exception : public std::exception {
public:
    explicit exception(const std::wstring& message);
    explicit exception(const wchar_t* message);
    // Copies the other's full text, so a derived error copied as a plain one keeps it.
    exception(const exception& other);
    exception& operator=(const exception&) = default;
    ~exception() override;

    const char* what() const noexcept override;
    virtual std::wstring GetText() const;

private:
    std::wstring message_;
    mutable std::string narrow_;
};

// An error whose text is a printf-style format filled with the arguments fed by operator%.
class formated_exception : public exception {
public:
    explicit formated_exception(const std::wstring& format);

    template <class T>
    formated_exception& operator%(const T& argument) {
        formatter_ % argument;
        return *this;
    }

    std::wstring GetText() const override;

private:
    boost::wformat formatter_;
};

// The general error: a formatted text that begins with the source location of the throw.
class failure : public formated_exception {
public:
    failure(const std::wstring& sourceFile, int line, const std::wstring& format);
    explicit failure(const std::wstring& format);

    template <class T>
    failure& operator%(const T& argument) {
        formated_exception::operator%(argument);
        return *this;
    }
};

// A map that could not be loaded; the mission reports it as "Error loading map (<text>)".
class LoadingException : public exception {
public:
    using exception::exception;
};

// A file error: the path concerned, a kind and the system's error code (errno, 0 for none).
class io_error : public exception {
public:
    io_error(const std::wstring& path, int systemCode);

    const std::wstring& GetPath() const { return path_; }
    int GetCode() const { return code_; }

    std::wstring GetText() const override;
    virtual std::wstring GetKindText() const = 0;

private:
    std::wstring path_;
    int code_;
};

#define HV3_IO_ERROR_KIND(name, text)                                                              \
    class name : public io_error {                                                                 \
    public:                                                                                        \
        using io_error::io_error;                                                                  \
        std::wstring GetKindText() const override { return text; }                                 \
    };

HV3_IO_ERROR_KIND(access_violation_error, L"Access violation")
HV3_IO_ERROR_KIND(path_not_found_error, L"Path not found")
HV3_IO_ERROR_KIND(file_not_found_error, L"File not found")
HV3_IO_ERROR_KIND(file_open_error, L"FileOpen error")
HV3_IO_ERROR_KIND(read_write_error, L"ReadWrite error")
HV3_IO_ERROR_KIND(unsupported_error, L"Unsupported")
HV3_IO_ERROR_KIND(unknown_error, L"Unknown error")

#undef HV3_IO_ERROR_KIND

// The system's message for an error code: strerror's text and a line break.
std::wstring GetSystemMessage(int systemCode);

} // namespace common
