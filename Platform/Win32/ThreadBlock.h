#pragma once

#include <cstddef>
#include <memory>

namespace platform {

// A block of Size bytes lent by the thread's store and given back to it when the borrower ends:
// work that needs a block of tens of kilobytes for each file (a folder read, a save) would
// otherwise allocate and free it per file, which costs more than the file's own work (the heap
// consolidates itself on each free of that size). A second borrower at once gets a block of its
// own; a block ended on another thread fills that thread's store, or is freed. Left
// uninitialised: users write before they read.
template <std::size_t Size>
class ThreadBlock {
public:
    static constexpr std::size_t size = Size;

    ThreadBlock() : data_(Store().release()) {
        if (!data_) data_.reset(new char[Size]);
    }
    ~ThreadBlock() {
        std::unique_ptr<char[]>& store = Store();
        if (!store) store = std::move(data_);
    }
    ThreadBlock(const ThreadBlock&) = delete;
    ThreadBlock& operator=(const ThreadBlock&) = delete;

    char* Data() const { return data_.get(); }

private:
    static std::unique_ptr<char[]>& Store() {
        thread_local std::unique_ptr<char[]> block;
        return block;
    }

    std::unique_ptr<char[]> data_;
};

} // namespace platform
