#pragma once

#include "Common/BaseComponents/Common/Counted.h"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <memory>

namespace poly {

// A whole file in memory as one block; a counted handle.
class PolyBuf {
public:
    class Impl : public common::basic_counted {
    public:
        virtual std::size_t GetSize() const = 0;
        virtual char* GetData() = 0;
    };
    using ImplPtr = boost::intrusive_ptr<Impl>;

    PolyBuf() = default;
    explicit PolyBuf(ImplPtr impl);

    explicit operator bool() const { return impl_ != nullptr; }
    const ImplPtr& GetImpl() const { return impl_; }

    std::size_t GetSize() const;
    char* GetData() const;

private:
    ImplPtr impl_;
};

// A heap block of the given size plus one byte that is always 0, so that a text file
// read this way is also a NUL-terminated string.
class PolyBuf_Impl_HeapMem : public PolyBuf::Impl {
public:
    explicit PolyBuf_Impl_HeapMem(std::size_t size);

    std::size_t GetSize() const override { return size_; }
    char* GetData() override { return data_.get(); }

private:
    std::size_t size_;
    std::unique_ptr<char[]> data_;
};

} // namespace poly
