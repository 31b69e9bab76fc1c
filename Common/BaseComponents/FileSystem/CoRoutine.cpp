#include "Common/BaseComponents/FileSystem/CoRoutine.h"

#include <boost/context/protected_fixedsize_stack.hpp>

#include <utility>

namespace poly {

namespace {
std::size_t liveFibers = 0;
}

CoRoutine::CoRoutine() : state_(Finished) {}

CoRoutine::CoRoutine(Body body) : body_(std::move(body)), state_(Suspended) {
    // A guard page below the stack: an overflow stops the program where it happens instead
    // of overwriting whatever lies below.
    fiber_ = boost::context::fiber(
        std::allocator_arg, boost::context::protected_fixedsize_stack(StackSize),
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
