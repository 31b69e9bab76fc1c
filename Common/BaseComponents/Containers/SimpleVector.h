#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

namespace common {

// A plain block of elements with a used count and a capacity, for records stored as raw bytes
// (animation keys). Resizing never copies: a new size other than the used count and the
// capacity gets a fresh block of default elements.
//
// Archive form: "Size" (32-bit count), then, only when Size is above 0, "Data": the elements as
// one binary block of Size x sizeof(T) bytes. The save and load bodies are in
// SimpleVectorSerialization.h, for the .cpp file that instantiates them.
template <class T>
class SimpleVector {
    static_assert(std::is_trivially_copyable_v<T>, "SimpleVector keeps its elements as bytes");

public:
    SimpleVector() = default;
    SimpleVector(const SimpleVector& other) { *this = other; }
    SimpleVector& operator=(const SimpleVector& other) {
        if (this != &other) {
            Resize(other.size_);
            std::copy(other.begin(), other.end(), begin());
        }
        return *this;
    }
    SimpleVector(SimpleVector&& other) noexcept { Swap(other); }
    SimpleVector& operator=(SimpleVector&& other) noexcept {
        Swap(other);
        return *this;
    }

    // Used count := count. A count equal to the capacity keeps the block and its contents;
    // any other new count replaces the block by count default elements.
    void Resize(std::uint32_t count) {
        if (count == size_) return;
        if (count != capacity_) {
            data_.reset(count == 0 ? nullptr : new T[count]());
            capacity_ = count;
        }
        size_ = count;
    }
    void Swap(SimpleVector& other) noexcept {
        data_.swap(other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    std::uint32_t Size() const { return size_; }
    std::uint32_t Capacity() const { return capacity_; }
    bool Empty() const { return size_ == 0; }
    T* Data() { return data_.get(); }
    const T* Data() const { return data_.get(); }
    T& operator[](std::uint32_t i) { return data_[i]; }
    const T& operator[](std::uint32_t i) const { return data_[i]; }
    T& Back() { return data_[size_ - 1]; }
    const T& Back() const { return data_[size_ - 1]; }
    T* begin() { return data_.get(); }
    T* end() { return data_.get() + size_; }
    const T* begin() const { return data_.get(); }
    const T* end() const { return data_.get() + size_; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    std::unique_ptr<T[]> data_;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
};

} // namespace common
