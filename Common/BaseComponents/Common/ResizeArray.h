#pragma once
#include <cstddef>
#include <vector>

namespace common {

// Makes an array of 4-byte elements exactly n long for the caller to overwrite: nothing happens
// when it already is; otherwise the contents are dropped and, unless the storage holds exactly
// n, it is replaced by storage of exactly n elements.
template <class T>
void ResizeArray(std::vector<T>& array, std::size_t n) {
    static_assert(sizeof(T) == 4, "an array of 4-byte elements");
    if (n == array.size()) return;
    if (n != array.capacity()) {
        std::vector<T> fresh(n);
        array.swap(fresh);
    } else {
        array.assign(n, T());
    }
}

} // namespace common
