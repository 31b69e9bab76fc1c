/*
 * Implements element access for vectors of file names and holds the shared item descriptors for
 * int, float and text vectors. Containers arrive as untyped addresses and are cast back to their
 * vector type on each call.
 */
#include "Common/GameComponents/FieldDescriptors/ItemDescriptors.h"

#include <cfloat>
#include <climits>
#include <utility>

namespace common {
namespace FieldDescriptorHelper {

template class NumericItemDescriptor<int>;
template class NumericItemDescriptor<float>;
template class VectorItemDescriptor<std::wstring>;

FileItemDescriptor::FileItemDescriptor() = default;

FileItemDescriptor::FileItemDescriptor(std::wstring rootFolder, std::wstring filter,
                                       std::wstring initialFolder, int flags)
    : rootFolder_(std::move(rootFolder)), filter_(std::move(filter)),
      initialFolder_(std::move(initialFolder)), flags_(flags) {}

// Affects only descriptors that InsertItem makes afterwards; those already made hold their own
// copies.
void FileItemDescriptor::Assign(std::wstring rootFolder, std::wstring filter,
                                std::wstring initialFolder, int flags) {
    rootFolder_ = std::move(rootFolder);
    filter_ = std::move(filter);
    initialFolder_ = std::move(initialFolder);
    flags_ = flags;
}

// The cast is unchecked: the address must be that of a vector of wide strings, not of its first
// element.
static std::vector<std::wstring>& Names(void* container) {
    return *static_cast<std::vector<std::wstring>*>(container);
}

void* FileItemDescriptor::GetItem(void* container, std::size_t index) const {
    return Names(container).data() + index;
}

std::unique_ptr<FieldDescriptor> FileItemDescriptor::InsertItem(void* container, std::size_t index,
                                                                const std::wstring& name) const {
    auto& names = Names(container);
    // Inserting may reallocate or shift the names, so the address is taken from the returned
    // iterator, and descriptors made earlier need SetData. With three names, index 3 appends.
    auto inserted =
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(index), std::wstring());
    return std::make_unique<FileFieldDescriptor>(&*inserted, name, rootFolder_, filter_,
                                                 initialFolder_, flags_);
}

void FileItemDescriptor::EraseItem(void* container, std::size_t index) const {
    auto& names = Names(container);
    // The index must be below the size; erasing 1 of three names moves the last from 2 to 1.
    names.erase(names.begin() + static_cast<std::ptrdiff_t>(index));
}

const NumericItemDescriptor<int>& SharedIntItemDescriptor() {
    static const NumericItemDescriptor<int> instance(1, INT_MIN, INT_MAX);
    return instance;
}

const NumericItemDescriptor<float>& SharedFloatItemDescriptor() {
    // The lower bound is -FLT_MAX because FLT_MIN is the smallest positive normal float, not the
    // most negative one.
    static const NumericItemDescriptor<float> instance(1.0f, -FLT_MAX, FLT_MAX);
    return instance;
}

const VectorItemDescriptor<std::wstring>& SharedTextItemDescriptor() {
    static const VectorItemDescriptor<std::wstring> instance;
    return instance;
}

} // namespace FieldDescriptorHelper
} // namespace common
