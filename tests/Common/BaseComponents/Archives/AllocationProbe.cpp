#include "AllocationProbe.h"

#include <cstdlib>
#include <new>

namespace {

bool probing = false;
std::size_t largest = 0;
std::size_t count = 0;

void* Allocate(std::size_t size) {
    if (probing) {
        ++count;
        if (size > largest) largest = size;
    }
    if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
    throw std::bad_alloc();
}

} // namespace

// The test program's allocation functions: they only add the probe to malloc and free.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// The no-throw forms too (std::stable_sort takes its buffer through them): left to the
// runtime, they would allocate where the replaced delete cannot free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) { return nullptr; }
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace archive_test {

AllocationProbe::AllocationProbe() {
    probing = true;
    largest = 0;
    count = 0;
}

AllocationProbe::~AllocationProbe() {
    probing = false;
}

std::size_t AllocationProbe::Largest() const {
    return largest;
}

std::size_t AllocationProbe::Count() const {
    return count;
}

} // namespace archive_test
