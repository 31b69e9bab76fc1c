#include "Common/BaseComponents/Archives/ItemNesting.h"

#include <exception>
#include <memory>
#include <utility>

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <boost/serialization/throw_exception.hpp>
#include <sanitizer/asan_interface.h>

namespace poly::detail {

namespace {

// The stack of a segment, with a guard page below it: an overflow stops the program where it
// happens, should a segment ever be too small for its items. Under AddressSanitizer its shadow
// is cleared when it is made and when it is freed: a fiber's first frames never return, and
// their marks would stay on memory that a later stack gets at the same address.
class SegmentStack {
public:
    boost::context::stack_context allocate() {
        boost::context::stack_context stack = stacks_.allocate();
        ClearShadow(stack);
        return stack;
    }
    void deallocate(boost::context::stack_context& stack) noexcept {
        ClearShadow(stack);
        stacks_.deallocate(stack);
    }

private:
    static void ClearShadow(const boost::context::stack_context& stack) {
        ASAN_UNPOISON_MEMORY_REGION(static_cast<char*>(stack.sp) - stack.size, stack.size);
    }

    boost::context::protected_fixedsize_stack stacks_{ItemNesting::kSegmentBytes};
};

} // namespace

ItemNesting::Level::Level(ItemNesting& nesting) : nesting_(nesting) {
    if (nesting.depth_ >= kMaxDepth) {
        boost::serialization::throw_exception(
            boost::archive::archive_exception(nesting.refusal_, "items nested too deep"));
    }
    ++nesting.depth_;
}

void ItemNesting::RunOnNewStack(const std::function<void()>& body) {
    std::exception_ptr error;
    boost::context::fiber fiber(std::allocator_arg, SegmentStack(),
                                [&](boost::context::fiber&& caller) {
                                    try {
                                        body();
                                    } catch (const boost::context::detail::forced_unwind&) {
                                        throw;
                                    } catch (...) {
                                        // Carried off the fiber and rethrown by its resumer.
                                        error = std::current_exception();
                                    }
                                    return std::move(caller);
                                });
    // The body always runs to its end: the fiber has finished when this returns.
    std::move(fiber).resume();
    if (error) std::rethrow_exception(error);
}

} // namespace poly::detail
