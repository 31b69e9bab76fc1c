#pragma once

#include "Common/BaseComponents/FileSystem/CoRoutine.h"
#include "Common/BaseComponents/FileSystem/PolyIterator.h"

#include <functional>
#include <stdexcept>
#include <utility>

namespace poly {

// A pull iterator over the values a producer pushes into a sink. The producer runs on a
// coroutine and is suspended inside the sink while its value is read, so the value lives
// in the producer's frame and nothing is copied or collected. Destroying an unfinished
// iterator unwinds the producer, releasing what it holds.
template <class T>
class CoRoutineIteratorImpl : public PolyIteratorImpl<T> {
public:
    using Sink = std::function<void(const T&)>;
    using Producer = std::function<void(const Sink&)>;

    // Runs the producer up to its first value. An error of the producer is thrown from
    // here or from Advance, and ends the iteration.
    explicit CoRoutineIteratorImpl(Producer producer)
        : coroutine_([this, producer = std::move(producer)](const CoRoutine::YieldFunction& yield) {
              producer([this, &yield](const T& value) {
                  current_ = &value;
                  yield();
              });
          }) {
        Fetch();
    }

    // An iterator that has already ended: the end every enumeration compares with.
    CoRoutineIteratorImpl() : finished_(true) {}

    const T& Get() override { return *GetPtr(); }

    const T* GetPtr() override {
        if (!current_) throw std::logic_error("poly: iterator read past its end");
        return current_;
    }

    void Advance() override {
        current_ = nullptr;
        Fetch();
    }

    // Ended iterators are equal; a running one equals nothing, not even itself.
    bool Equal(const PolyIteratorImpl<T>& other) const override {
        const auto* that = dynamic_cast<const CoRoutineIteratorImpl*>(&other);
        return that && finished_ && that->finished_;
    }

private:
    void Fetch() {
        if (coroutine_.GetState() != CoRoutine::Finished) {
            try {
                coroutine_.Resume();
            } catch (...) {
                current_ = nullptr;
                finished_ = true;
                throw;
            }
        }
        if (!current_) finished_ = true;
    }

    const T* current_ = nullptr;
    bool finished_ = false;
    CoRoutine coroutine_;
};

} // namespace poly
