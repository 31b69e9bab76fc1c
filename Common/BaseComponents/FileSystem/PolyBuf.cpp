/*
 * Forwards size and data requests to the held implementation, so a default-constructed handle must
 * be tested with operator bool first.
 */
#include "Common/BaseComponents/FileSystem/PolyBuf.h"

#include <utility>

namespace poly {

PolyBuf::PolyBuf(ImplPtr impl) : impl_(std::move(impl)) {}

std::size_t PolyBuf::GetSize() const {
    return impl_->GetSize();
}

char* PolyBuf::GetData() const {
    return impl_->GetData();
}

PolyBuf_Impl_HeapMem::PolyBuf_Impl_HeapMem(std::size_t size)
    : size_(size), data_(new char[size + 1]) {
    data_[size] = '\0';
}

} // namespace poly
