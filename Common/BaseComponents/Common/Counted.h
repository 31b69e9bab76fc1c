#pragma once
#include <cstdint>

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

} // namespace common
