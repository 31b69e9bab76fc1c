#include "Common/BaseComponents/FileSystem/CoRoutine.h"

#include <boost/context/protected_fixedsize_stack.hpp>
#include <boost/context/stack_context.hpp>

#include <mutex>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define HV3_FIBER_STACKS_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HV3_FIBER_STACKS_POISONED 1
#endif
#endif
#ifdef HV3_FIBER_STACKS_POISONED
#include <sanitizer/asan_interface.h>
#endif

namespace poly {

namespace {
std::size_t liveFibers = 0;

// Stacks of finished fibers kept for the next ones. Each enumeration of a folder runs on a
// fiber: a stack mapped afresh for each would cost the mapping, the guard page's protection,
// the unmapping and a page fault on every page the walk touches, again and again. A few
// stacks are kept (enumerations nest only a few deep); more go back to the system.
class FiberStackPool {
public:
    static constexpr std::size_t kKept = 4;

    // Made by the first fiber, so gone only after every static object that holds one.
    ~FiberStackPool() {
        for (boost::context::stack_context& stack : kept_)
            Fresh().deallocate(stack);
        kept_.clear();
    }

    boost::context::stack_context Take() {
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            if (!kept_.empty()) {
                const boost::context::stack_context stack = kept_.back();
                kept_.pop_back();
#ifdef HV3_FIBER_STACKS_POISONED
                // What the last fiber left poisoned is no concern of the next one.
                ASAN_UNPOISON_MEMORY_REGION(static_cast<char*>(stack.sp) - stack.size, stack.size);
#endif
                return stack;
            }
        }
        return Fresh().allocate();
    }

    void Give(boost::context::stack_context& stack) noexcept {
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            if (kept_.size() < kKept) {
                kept_.push_back(stack);
                return;
            }
        }
        Fresh().deallocate(stack);
    }

    std::size_t GetKeptCount() {
        const std::lock_guard<std::mutex> guard(mutex_);
        return kept_.size();
    }

private:
    // A guard page below each stack: an overflow stops the program where it happens instead
    // of overwriting whatever lies below.
    static boost::context::protected_fixedsize_stack Fresh() {
        return boost::context::protected_fixedsize_stack(CoRoutine::StackSize);
    }

    std::mutex mutex_;
    std::vector<boost::context::stack_context> kept_;
};

FiberStackPool& FiberStacks() {
    static FiberStackPool pool;
    return pool;
}

// The stack allocator fibers are made with: stacks from the pool and back to it.
class PooledFiberStack {
public:
    boost::context::stack_context allocate() { return FiberStacks().Take(); }
    void deallocate(boost::context::stack_context& stack) noexcept { FiberStacks().Give(stack); }
};

} // namespace

CoRoutine::CoRoutine() : state_(Finished) {}

CoRoutine::CoRoutine(Body body) : body_(std::move(body)), state_(Suspended) {
    fiber_ = boost::context::fiber(
        std::allocator_arg, PooledFiberStack(),
        [this](boost::context::fiber&& caller) { return FiberMain(std::move(caller)); });
    hasFiber_ = true;
    ++liveFibers;
}

CoRoutine::~CoRoutine() {
    if (!hasFiber_) return;
    // A boost fiber must never be destroyed unfinished (that unwinds it behind our back and
    // aborts under AddressSanitizer): run the body to its end first.
    if (state_ != Finished) {
        state_ = Destroying;
        SwitchIn();
    }
    // Whatever else ended the unwinding has nobody left to report to.
    error_ = nullptr;
}

std::size_t CoRoutine::GetLiveFiberCount() {
    return liveFibers;
}

std::size_t CoRoutine::GetKeptStackCount() {
    return FiberStacks().GetKeptCount();
}

void CoRoutine::Resume() {
    if (state_ == Finished || state_ == Running) return;
    state_ = Running;
    SwitchIn();
    if (error_) {
        std::exception_ptr error = std::move(error_);
        error_ = nullptr;
        std::rethrow_exception(error);
    }
}

void CoRoutine::SwitchIn() {
    fiber_ = std::move(fiber_).resume();
    if (state_ == Finished && hasFiber_) {
        // The body is over: free the stack now rather than with the coroutine.
        fiber_ = boost::context::fiber();
        hasFiber_ = false;
        --liveFibers;
    }
}

void CoRoutine::Yield() {
    // A body that swallowed its unwinding and yields again is unwound once more.
    if (state_ == Destroying) throw EuthanasiaException();
    state_ = Suspended;
    caller_ = std::move(caller_).resume();
    if (state_ == Destroying) throw EuthanasiaException();
}

boost::context::fiber CoRoutine::FiberMain(boost::context::fiber&& caller) {
    caller_ = std::move(caller);
    if (state_ != Destroying) {
        try {
            body_([this] { Yield(); });
        } catch (const EuthanasiaException&) {
        } catch (const boost::context::detail::forced_unwind&) { throw; } catch (...) {
            // Carried out of the fiber and rethrown by the resumer.
            error_ = std::current_exception();
        }
    }
    state_ = Finished;
    return std::move(caller_);
}

} // namespace poly
