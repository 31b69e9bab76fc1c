#pragma once

#include "Common/BaseComponents/Common/Counted.h"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <iterator>

namespace poly {

// A counted pull iterator. Use: while (!it.Equal(end)) { read Get(); Advance(); }.
template <class T>
class PolyIteratorImpl : public common::basic_counted {
public:
    virtual const T& Get() = 0;
    virtual const T* GetPtr() = 0;
    virtual void Advance() = 0;
    virtual bool Equal(const PolyIteratorImpl& other) const = 0;
};

// Value handle over a PolyIteratorImpl, usable as an input iterator. The value read
// stays valid until the next advance.
template <class T>
class PolyIterator {
public:
    using Impl = PolyIteratorImpl<T>;
    using ImplPtr = boost::intrusive_ptr<Impl>;

    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    PolyIterator() = default;
    explicit PolyIterator(ImplPtr impl) : impl_(std::move(impl)) {}

    const ImplPtr& GetImpl() const { return impl_; }

    const T& operator*() const { return impl_->Get(); }
    const T* operator->() const { return impl_->GetPtr(); }
    PolyIterator& operator++() {
        impl_->Advance();
        return *this;
    }
    bool Equal(const PolyIterator& other) const { return impl_->Equal(*other.impl_); }
    friend bool operator==(const PolyIterator& a, const PolyIterator& b) { return a.Equal(b); }
    friend bool operator!=(const PolyIterator& a, const PolyIterator& b) { return !a.Equal(b); }

private:
    ImplPtr impl_;
};

} // namespace poly
