#pragma once

#include "Common/GameComponents/FieldDescriptors/FileFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/ItemDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/NumericFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/ValueFieldDescriptor.h"

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace common {
namespace FieldDescriptorHelper {

// Elements of a std::vector<T>. An inserted element gets the descriptor the trees give
// an existing element of its type, made by the maker the instance was built with.
template <class T>
class VectorItemDescriptor : public ItemDescriptor {
public:
    using Maker = std::unique_ptr<FieldDescriptor> (*)(T& element, const std::wstring& name);

    explicit VectorItemDescriptor(Maker maker) : maker_(maker) {}
    // Inserted elements start as a copy of `newItem` rather than as T().
    VectorItemDescriptor(Maker maker, T newItem) : maker_(maker), newItem_(std::move(newItem)) {}
    // Lists of texts need no maker: their elements are plain text fields.
    VectorItemDescriptor() : maker_(&MakeText) {
        static_assert(std::is_same<T, std::wstring>::value,
                      "only lists of texts have a default element descriptor");
    }

    void* GetItem(void* container, std::size_t index) const override {
        return Items(container).data() + index;
    }

    std::unique_ptr<FieldDescriptor> InsertItem(void* container, std::size_t index,
                                                const std::wstring& name) const override {
        auto& items = Items(container);
        auto inserted = items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), newItem_);
        return maker_(*inserted, name);
    }

    void EraseItem(void* container, std::size_t index) const override {
        auto& items = Items(container);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    }

private:
    static std::vector<T>& Items(void* container) {
        return *static_cast<std::vector<T>*>(container);
    }
    static std::unique_ptr<FieldDescriptor> MakeText(T& element, const std::wstring& name) {
        return std::make_unique<TextFieldDescriptor>(&element, name);
    }

    Maker maker_;
    T newItem_{};
};

// Elements of a fixed array of T, addressed by its first element. Its size is fixed, so
// nothing can be inserted or erased.
template <class T>
class ArrayItemDescriptor : public ItemDescriptor {
public:
    void* GetItem(void* container, std::size_t index) const override {
        return static_cast<T*>(container) + index;
    }
    std::unique_ptr<FieldDescriptor> InsertItem(void*, std::size_t,
                                                const std::wstring&) const override {
        return nullptr;
    }
    void EraseItem(void*, std::size_t) const override {}
};

// Elements of a std::vector of numbers. A new element starts at the minimum (which is
// why a list of ints with the full range gets -2147483648, not 0).
template <class T>
class NumericItemDescriptor : public ItemDescriptor {
public:
    NumericItemDescriptor(T step, T minimum, T maximum)
        : step_(step), minimum_(minimum), maximum_(maximum) {}

    void* GetItem(void* container, std::size_t index) const override {
        return Items(container).data() + index;
    }

    std::unique_ptr<FieldDescriptor> InsertItem(void* container, std::size_t index,
                                                const std::wstring& name) const override {
        auto& items = Items(container);
        auto inserted = items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), minimum_);
        return std::make_unique<NumericFieldDescriptor<T>>(&*inserted, name, step_, minimum_,
                                                           maximum_);
    }

    void EraseItem(void* container, std::size_t index) const override {
        auto& items = Items(container);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    }

    T GetStep() const { return step_; }
    T GetMinimum() const { return minimum_; }
    T GetMaximum() const { return maximum_; }

private:
    static std::vector<T>& Items(void* container) {
        return *static_cast<std::vector<T>*>(container);
    }

    T step_;
    T minimum_;
    T maximum_;
};

// Elements of a std::vector of file names, with the folder and filter every element's
// file field gets. The shared file kinds are filled in once the first tree needs them,
// hence Assign.
class FileItemDescriptor : public ItemDescriptor {
public:
    FileItemDescriptor();
    FileItemDescriptor(std::wstring rootFolder, std::wstring filter, std::wstring initialFolder,
                       int flags);

    void Assign(std::wstring rootFolder, std::wstring filter, std::wstring initialFolder,
                int flags);

    void* GetItem(void* container, std::size_t index) const override;
    std::unique_ptr<FieldDescriptor> InsertItem(void* container, std::size_t index,
                                                const std::wstring& name) const override;
    void EraseItem(void* container, std::size_t index) const override;

    const std::wstring& GetRootFolder() const { return rootFolder_; }
    const std::wstring& GetFilter() const { return filter_; }
    const std::wstring& GetInitialFolder() const { return initialFolder_; }
    int GetFlags() const { return flags_; }

private:
    std::wstring rootFolder_;
    std::wstring filter_;
    std::wstring initialFolder_;
    int flags_ = 0;
};

extern template class NumericItemDescriptor<int>;
extern template class NumericItemDescriptor<float>;
extern template class VectorItemDescriptor<std::wstring>;

// The program-wide item descriptors of plain lists: ints (step 1, full int range),
// floats (step 1, -FLT_MAX to FLT_MAX) and texts. They live until exit.
const NumericItemDescriptor<int>& SharedIntItemDescriptor();
const NumericItemDescriptor<float>& SharedFloatItemDescriptor();
const VectorItemDescriptor<std::wstring>& SharedTextItemDescriptor();

} // namespace FieldDescriptorHelper
} // namespace common
