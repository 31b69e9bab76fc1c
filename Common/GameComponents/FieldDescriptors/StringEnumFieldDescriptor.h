#pragma once

#include "Common/GameComponents/FieldDescriptors/EnumFieldDescriptor.h"

#include <string>
#include <vector>

namespace common {

// A text shown as a choice among a list of texts (the sound schemes): the editor exchanges
// the index of the chosen text. The list is copied into the descriptor's own items, entry i
// holding the value i. The data address is the index the descriptor keeps; the described
// text is reached through GetDescribedData, which is also what SetData rebinds.
class StringEnumFieldDescriptor : public EnumFieldDescriptor {
public:
    // The index is that of the entry equal to the text (the last one when several are); a
    // text that is in no entry starts at index 0 and is kept until an index is set.
    StringEnumFieldDescriptor(std::wstring* text, std::wstring name,
                              const std::vector<std::wstring>& texts);

    // Stores the index and makes the text that of item `index`; an index outside the list
    // changes nothing.
    void SetValue(const int* index) override;

    void* GetDescribedData() const override { return text_; }
    // `text` is the new address of the described text; the index stays as it was.
    void SetData(void* text) override;

private:
    int index_ = 0;
    std::wstring* text_;
    Items items_;
};

} // namespace common
