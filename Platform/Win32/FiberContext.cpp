// The fibers of this program are boost::context fibers; converting the main thread to a
// fiber, as Windows needs, is nothing here. Under the sanitizers boost::context is used in
// its ucontext form (BOOST_USE_UCONTEXT), the only one that tells AddressSanitizer about
// stack switches. Debian's compiled boost_context library is built for the assembler form
// and lacks the per-thread "current fiber" record that the ucontext form declares, so we
// define it here.
#if defined(BOOST_USE_UCONTEXT)

#include <boost/context/fiber.hpp>

#include <cstddef>

namespace boost {
namespace context {
namespace detail {

namespace {
// The record of the fiber running on this thread; the thread's own context until a
// fiber is entered.
thread_local fiber_activation_record* currentRecord = nullptr;
thread_local std::size_t initializerCount = 0;
} // namespace

fiber_activation_record_initializer::fiber_activation_record_initializer() noexcept {
    if (initializerCount++ == 0) currentRecord = new fiber_activation_record();
}

fiber_activation_record_initializer::~fiber_activation_record_initializer() {
    if (--initializerCount == 0) {
        delete currentRecord;
        currentRecord = nullptr;
    }
}

fiber_activation_record*& fiber_activation_record::current() noexcept {
    // Made on the thread's first fiber switch, freed when the thread ends.
    thread_local fiber_activation_record_initializer initializer;
    return currentRecord;
}

} // namespace detail
} // namespace context
} // namespace boost

#endif
