#pragma once
#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace common {

// Base of every shared object, held through boost::intrusive_ptr. The count is a plain
// integer: counted objects stay on one thread. A count of -1 marks a static instance that
// is never freed.
class basic_counted {
public:
    static constexpr std::int32_t StaticCount = -1;

    basic_counted() = default;
    // A copy is a new object: it starts without references.
    basic_counted(const basic_counted&) : count_(0) {}
    basic_counted& operator=(const basic_counted&) { return *this; }
    virtual ~basic_counted() = default;

    void AddRef() {
        if (count_ != StaticCount) ++count_;
    }
    void Release() {
        if (count_ == StaticCount) return;
        if (--count_ == 0) delete this;
    }
    std::int32_t GetRefCount() const { return count_; }
    // Marks an instance in static storage, which releases never delete.
    void MakeStatic() { count_ = StaticCount; }

private:
    std::int32_t count_ = 0;
};

inline void intrusive_ptr_add_ref(basic_counted* object) {
    object->AddRef();
}
inline void intrusive_ptr_release(basic_counted* object) {
    object->Release();
}

// dynamic_cast<T*>(object), remembering the kinds of objects met: the walk through the class
// tree is made once per kind (the most derived class, and where the counted part lies in it),
// which fixes where a T lies in every object of that kind. Scripts ask for the same few kinds
// over and over.
template <class T>
T* CountedCast(basic_counted* object) {
    if (object == nullptr) return nullptr;
    struct Kind {
        const std::type_info* type = nullptr;
        std::ptrdiff_t top = 0;   // of the counted part in the whole object
        std::ptrdiff_t shift = 0; // from the counted part to the T
        bool isT = false;
    };
    // Each kind in one of four places from its hash's; a new one takes the first empty place,
    // or the first place when all four are taken.
    constexpr std::size_t kKinds = 64;
    constexpr std::size_t kPlaces = 4;
    thread_local Kind kinds[kKinds + kPlaces - 1];
    char* const counted = reinterpret_cast<char*>(object);
    const std::type_info* const type = &typeid(*object);
    const std::ptrdiff_t top = counted - static_cast<char*>(dynamic_cast<void*>(object));
    const std::uint64_t key =
        reinterpret_cast<std::uintptr_t>(type) ^ static_cast<std::uint64_t>(top);
    Kind* const first = kinds + ((key * 0x9E3779B97F4A7C15ull) >> 58); // the top six bits
    Kind* kind = first;
    for (; kind != first + kPlaces; ++kind) {
        if (kind->type == type && kind->top == top)
            return kind->isT ? reinterpret_cast<T*>(counted + kind->shift) : nullptr;
        if (kind->type == nullptr) break;
    }
    if (kind == first + kPlaces) kind = first;
    T* const cast = dynamic_cast<T*>(object);
    kind->type = type;
    kind->top = top;
    kind->isT = cast != nullptr;
    kind->shift = cast != nullptr ? reinterpret_cast<char*>(cast) - counted : 0;
    return cast;
}

} // namespace common
