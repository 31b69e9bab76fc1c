#pragma once
#include <loki/Singleton.h>

namespace common {

// Process-wide managers: created on first use, destroyed at exit in the reverse order of
// first use; used afterwards they throw std::logic_error "Dead Reference Detected".
// A class T declares `friend struct Loki::CreateUsingNew<T>;` when its constructor is private.
template <class T>
using Singleton =
    Loki::SingletonHolder<T, Loki::CreateUsingNew, Loki::DefaultLifetime, Loki::SingleThreaded>;

} // namespace common
