#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

namespace common {

// An owned block of plain elements with a 32-bit count.
//
// Archive form: "Size" (the count), then "Data", the elements as one binary block of
// Size x sizeof(T) bytes. Instantiated for unsigned char, unsigned short and float.
template <class T>
class SimpleArray {
    static_assert(std::is_arithmetic_v<T>, "SimpleArray holds numbers only");

public:
    SimpleArray() = default;
    explicit SimpleArray(std::uint32_t count) { Resize(count); }
    SimpleArray(const SimpleArray& other) { *this = other; }
    SimpleArray& operator=(const SimpleArray& other) {
        if (this != &other) {
            Resize(other.count_);
            std::copy(other.begin(), other.end(), begin());
        }
        return *this;
    }
    SimpleArray(SimpleArray&& other) noexcept { Swap(other); }
    SimpleArray& operator=(SimpleArray&& other) noexcept {
        Swap(other);
        return *this;
    }

    // New storage of count elements, contents not kept nor initialised; nothing happens when
    // the count is unchanged.
    void Resize(std::uint32_t count) {
        if (count == count_) return;
        data_.reset(count == 0 ? nullptr : new T[count]);
        count_ = count;
    }
    void Fill(T value) { std::fill(begin(), end(), value); }
    void Swap(SimpleArray& other) noexcept {
        data_.swap(other.data_);
        std::swap(count_, other.count_);
    }

    std::uint32_t Size() const { return count_; }
    bool Empty() const { return count_ == 0; }
    T* Data() { return data_.get(); }
    const T* Data() const { return data_.get(); }
    T& operator[](std::uint32_t i) { return data_[i]; }
    const T& operator[](std::uint32_t i) const { return data_[i]; }
    T* begin() { return data_.get(); }
    T* end() { return data_.get() + count_; }
    const T* begin() const { return data_.get(); }
    const T* end() const { return data_.get() + count_; }

    bool operator==(const SimpleArray& o) const {
        return std::equal(begin(), end(), o.begin(), o.end());
    }
    bool operator!=(const SimpleArray& o) const { return !(*this == o); }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    std::unique_ptr<T[]> data_;
    std::uint32_t count_ = 0;
};

} // namespace common
