/*
 * Keeps elements in one malloc-family block described by three pointers: its start, the end of the
 * used part and the end of the storage. Appending and copying obtain room through Reallocate, the
 * one place where storage is allocated, while moves only exchange the pointers. When Reallocate
 * runs, the block may move, so pointers, references and iterators taken earlier must not be used
 * afterwards.
 */
#pragma once
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace common {

// A growable array of plain elements, copied byte-wise. The map's queries fill one per call
// and keep its storage between calls, so clearing never frees; a full array grows to 8, then
// doubles.
template <class T>
class PodVector {
    // realloc moves the elements as raw bytes, and no destructor runs on removal, so other types
    // would break.
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "PodVector holds plain elements only");

public:
    PodVector() = default;
    PodVector(const PodVector& other) { Assign(other); }
    PodVector& operator=(const PodVector& other) {
        // Without this test, self-assignment would clear the elements before copying them.
        if (this != &other) {
            Clear();
            Assign(other);
        }
        return *this;
    }
    PodVector(PodVector&& other) noexcept { Swap(other); }
    PodVector& operator=(PodVector&& other) noexcept {
        // The source is not emptied: it takes over this array's former contents and storage.
        Swap(other);
        return *this;
    }
    ~PodVector() { std::free(begin_); }

    void PushBack(const T& value) {
        if (end_ == capacityEnd_) Grow(Size() + 1);
        std::memcpy(static_cast<void*>(end_), &value, sizeof(T));
        ++end_;
    }
    // Drops the last element; the storage stays.
    void PopBack() { --end_; }
    // Room for n elements, the contents kept.
    void Reserve(std::size_t n) {
        if (n > Capacity()) Reallocate(n);
    }
    // Empty; the storage stays.
    void Clear() { end_ = begin_; }
    void Swap(PodVector& other) noexcept {
        std::swap(begin_, other.begin_);
        std::swap(end_, other.end_);
        std::swap(capacityEnd_, other.capacityEnd_);
    }

    std::size_t Size() const { return static_cast<std::size_t>(end_ - begin_); }
    std::size_t Capacity() const { return static_cast<std::size_t>(capacityEnd_ - begin_); }
    bool Empty() const { return begin_ == end_; }

    T* Data() { return begin_; }
    const T* Data() const { return begin_; }
    T& operator[](std::size_t i) { return begin_[i]; }
    const T& operator[](std::size_t i) const { return begin_[i]; }
    // Needs at least one element.
    T& Back() { return end_[-1]; }
    const T& Back() const { return end_[-1]; }
    T* begin() { return begin_; }
    T* end() { return end_; }
    const T* begin() const { return begin_; }
    const T* end() const { return end_; }

private:
    void Assign(const PodVector& other) {
        // Allocates exactly the source's size, not its capacity, and keeps a larger block that is
        // already there.
        Reserve(other.Size());
        // An empty source may have a null block, which must not be passed to memcpy.
        if (!other.Empty())
            std::memcpy(static_cast<void*>(begin_), other.begin_, other.Size() * sizeof(T));
        end_ = begin_ + other.Size();
    }

    void Grow(std::size_t needed) {
        // Doubling starts from the current capacity: a full array of 10 made by Reserve grows to
        // 20.
        std::size_t capacity = Capacity() == 0 ? 8 : Capacity();
        while (capacity < needed)
            capacity *= 2;
        Reallocate(capacity);
    }

    void Reallocate(std::size_t capacity) {
        // Taken before realloc, since the used end has to be rebuilt from the new start.
        const std::size_t used = Size();
        void* storage = std::realloc(begin_, capacity * sizeof(T));
        // A failed realloc leaves the old block valid, and the members are still untouched, so the
        // array keeps its contents when this throws.
        if (storage == nullptr) throw std::bad_alloc();
        begin_ = static_cast<T*>(storage);
        end_ = begin_ + used;
        capacityEnd_ = begin_ + capacity;
    }

    T* begin_ = nullptr;
    T* end_ = nullptr;
    T* capacityEnd_ = nullptr;
};

} // namespace common
