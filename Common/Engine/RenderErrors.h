#pragma once
#include <string>

#include "Common/BaseComponents/Common/Exception.h"

namespace render {

// Base of the renderer's own errors; thrown only through the kinds below, so that a caller can
// tell an initialisation failure from a failed reset or view.
class RenderBasicError : public common::failure {
public:
    using common::failure::failure;
};

// A back end that cannot start (no device, missing capabilities).
class InitRendererError : public RenderBasicError {
public:
    using RenderBasicError::RenderBasicError;
};

// A device or view reset that failed.
class ResetFailed : public RenderBasicError {
public:
    using RenderBasicError::RenderBasicError;
};

// A view (swap chain) that cannot be created.
class CreateViewError : public RenderBasicError {
public:
    using RenderBasicError::RenderBasicError;
};

// An effect that cannot be compiled or used.
class EffectException : public common::failure {
public:
    using common::failure::failure;
};

// Throws the error with its arguments fed. Feeding through operator% gives back a
// common::failure&, so "throw Error(...) % argument" would throw a copy cut down to
// common::failure, which no handler of the derived kind catches.
template <class Error, class... Arguments>
[[noreturn]] void ThrowFormatted(Error error, const Arguments&... arguments) {
    ((error % arguments), ...);
    throw error;
}

// What an operation throws when only a graphics back end can perform it ("Realized in API
// Dependent" and its kin). Deliberately outside the common::exception and std::exception
// families: no handler of the program treats it as an error it knows, so inside a script
// call it is reported as an unknown exception, and elsewhere it ends the program.
class NotRealized {
public:
    explicit NotRealized(const wchar_t* text) : text_(text) {}
    const wchar_t* GetText() const { return text_; }

private:
    const wchar_t* text_;
};

} // namespace render
