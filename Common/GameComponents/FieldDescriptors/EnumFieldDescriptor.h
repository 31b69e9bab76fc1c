#pragma once

#include "Common/GameComponents/FieldDescriptors/ValueFieldDescriptor.h"

#include <string>
#include <vector>

namespace common {

// An int shown as one of a table of named values. The table is not owned: the trees' tables
// live until exit. A value outside the table is stored as given; the table only tells the
// editor what to offer.
class EnumFieldDescriptor : public ValueFieldDescriptor<int, FieldDescriptor::Enumeration> {
public:
    struct Item {
        int value;
        std::wstring text;
    };
    using Items = std::vector<Item>;

    EnumFieldDescriptor(int* data, std::wstring name, const Item* itemsBegin, const Item* itemsEnd);

    const Item* GetItemsBegin() const { return itemsBegin_; }
    const Item* GetItemsEnd() const { return itemsEnd_; }

protected:
    // For the enumerations that keep their int elsewhere than at the data address.
    EnumFieldDescriptor(void* data, std::wstring name, ConvertedStorage converted);
    void SetItems(const Item* itemsBegin, const Item* itemsEnd);

private:
    const Item* itemsBegin_ = nullptr;
    const Item* itemsEnd_ = nullptr;
};

// A one-byte bool shown as the choice {0, "false"}, {1, "true"}. Any int other than 0 sets
// true; reading always gives exactly 0 or 1.
class BoolFieldDescriptor : public EnumFieldDescriptor {
public:
    BoolFieldDescriptor(bool* data, std::wstring name);

    const int* GetValue() override;
    void SetValue(const int* value) override;

    // The two-entry table every boolean shares.
    static const Items& GetBoolItems();

private:
    int shown_;
};

} // namespace common
