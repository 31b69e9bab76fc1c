#pragma once
#include <cstdint>
#include <string>

namespace render {

// The texture error: a plain record thrown by value, outside the common::exception family.
// Result is the interface's result code; Code says what went wrong.
struct TextureError {
    enum Code : std::int32_t {
        NoErrors = 0,
        GenericReadError = 1,
        GenericWriteError = 2,
        InvalidLockMode = 3,
        DeviceLockError = 4,
        LoadingError = 5,
        SavingError = 6,
        NotSupported = 7,
        MultiLockForWrite = 8,
        CreateFailed = 9,
        // A texture asked to fail on creation.
        FailRequested = 10,
        // A description whose usage has no kind of creation data.
        UnknownUsage = 11,
    };

    static constexpr std::int32_t E_FAIL_ = static_cast<std::int32_t>(0x80004005u);

    std::int32_t Result = E_FAIL_;
    std::int32_t ErrorCode = NoErrors;
};

// The text of codes 0..9; empty for the others.
const std::wstring& GetTextureErrorText(std::int32_t code);

} // namespace render
