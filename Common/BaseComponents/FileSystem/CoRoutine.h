#pragma once

#include <boost/context/fiber.hpp>

#include <cstddef>
#include <exception>
#include <functional>

namespace poly {

// A body run on a fiber of its own, suspended at each Yield and resumed by its owner.
// It turns a producer that pushes values into a callback into something that can be
// pulled one value at a time. Exceptions never cross a fiber switch: an error escaping
// the body is carried out of the fiber and rethrown by Resume.
class CoRoutine {
public:
    enum State {
        Running = 0,
        Suspended = 1, // created and not yet entered, or waiting after a yield
        Finished = 2,
        Destroying = 3,
    };

    // Thrown inside the fiber to unwind a body whose coroutine is destroyed before the
    // body finished, so that the body's destructors run. Deliberately not derived from
    // std::exception: a body's ordinary handlers must not swallow it.
    struct EuthanasiaException {};

    using YieldFunction = std::function<void()>;
    using Body = std::function<void(const YieldFunction& yield)>;

    // Stacks are larger than the traditional 16 KB: x86-64 frames, and sanitizer frames
    // even more, would not fit a recursive walk in that.
    static constexpr std::size_t StackSize = 64 * 1024;

    // The body does not run until the first Resume.
    explicit CoRoutine(Body body);
    CoRoutine(); // already finished, with no body
    // An unfinished body is unwound by EuthanasiaException before the fiber is freed.
    ~CoRoutine();

    CoRoutine(const CoRoutine&) = delete;
    CoRoutine& operator=(const CoRoutine&) = delete;

    // Runs the body until it yields or ends; nothing happens once it has finished.
    // Rethrows an exception that ended the body.
    void Resume();
    // Called by the body (through its yield function): returns control to the resumer.
    void Yield();

    State GetState() const { return state_; }

    // Coroutines whose fiber exists (created and not yet destroyed); for leak checks.
    static std::size_t GetLiveFiberCount();
    // Stacks of finished fibers kept for the next ones (a few at most).
    static std::size_t GetKeptStackCount();

private:
    boost::context::fiber FiberMain(boost::context::fiber&& caller);
    void SwitchIn();

    Body body_;
    State state_ = Finished;
    boost::context::fiber fiber_;  // the coroutine, while it is suspended
    boost::context::fiber caller_; // the resumer, while the coroutine runs
    std::exception_ptr error_;
    bool hasFiber_ = false;
};

} // namespace poly
