/*
 * Presents a text as an index into a private copy of the allowed texts: the constructor finds the
 * starting index, and SetValue writes the chosen entry back to the text.
 */
#include "Common/GameComponents/FieldDescriptors/StringEnumFieldDescriptor.h"

#include <utility>

namespace common {

StringEnumFieldDescriptor::StringEnumFieldDescriptor(std::wstring* text, std::wstring name,
                                                     const std::vector<std::wstring>& texts)
    : EnumFieldDescriptor(&index_, std::move(name), ConvertedStorage{}), text_(text) {
    items_.reserve(texts.size());
    for (const auto& entry : texts) {
        const int value = static_cast<int>(items_.size());
        if (entry == *text) index_ = value;
        items_.push_back(Item{value, entry});
    }
    // Comes after the loop because the range points into items_ and must cover the finished
    // vector.
    SetItems(items_.data(), items_.data() + items_.size());
}

void StringEnumFieldDescriptor::SetValue(const int* index) {
    // The index comes from an editor or a script: one outside the list changes nothing.
    if (*index < 0 || static_cast<std::size_t>(*index) >= items_.size()) return;
    index_ = *index;
    *text_ = items_[static_cast<std::size_t>(index_)].text;
}

void StringEnumFieldDescriptor::SetData(void* text) {
    // The base is not called: its data address has to keep pointing at index_.
    text_ = static_cast<std::wstring*>(text);
}

} // namespace common
