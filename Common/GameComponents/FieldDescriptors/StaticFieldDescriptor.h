#pragma once

#include "Common/GameComponents/FieldDescriptors/FieldDescriptor.h"

#include <string>

namespace common {

// A value an editor shows as text and recognises by its kind; the descriptor itself offers
// no way to change the value.
class StaticFieldDescriptor : public FieldDescriptor {
public:
    StaticFieldDescriptor(void* data, int kind, std::wstring name);

    // The value as text.
    virtual std::wstring GetText() const = 0;
    // What the editor shows: the text.
    virtual std::wstring GetDisplayText() const { return GetText(); }
};

} // namespace common
