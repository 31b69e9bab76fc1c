#pragma once
// How deep the items an archive reads or writes lie. The library reads and writes an item inside
// the item that holds it, and a pointer's target where the pointer first appears, each a few
// calls deeper on the native stack: an objects file in which every order targets the next
// object nests as deep as its chain is long (twelve items for each order between triggers, so
// 60,000 for a chain of 5,000). Each archive counts the objects and pointers it is inside and
// - refuses an item nested deeper than kMaxDepth with the library's archive exception: no real
//   file comes near it, a mission's deepest item lies a few dozen levels down;
// - goes on from kMainStackDepth on stacks of its own, a new one every kSegmentDepth items, each
//   of kSegmentBytes (reserved, taken only as used). A segment holds its items with room to
//   spare even in a sanitizer build, whose frames are several times larger, and stays small
//   enough for the sanitizer to follow an exception through it.
#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>

#include <boost/archive/archive_exception.hpp>

namespace poly::detail {

class ItemNesting {
public:
    static constexpr unsigned kMaxDepth = 100000;
    static constexpr unsigned kMainStackDepth = 64;
    static constexpr unsigned kSegmentDepth = 2048;
    static constexpr std::size_t kSegmentBytes = std::size_t(32) << 20;

    // The refusal of an item past kMaxDepth: input_stream_error for readers, output_stream_error
    // for writers.
    explicit ItemNesting(boost::archive::archive_exception::exception_code refusal)
        : refusal_(refusal) {}

    // Runs the reading or writing of one object or pointer, one level deeper.
    template <class Body>
    auto Nest(Body&& body) -> decltype(body()) {
        using Result = decltype(body());
        const Level level(*this);
        if (depth_ < kMainStackDepth || (depth_ - kMainStackDepth) % kSegmentDepth != 0)
            return body();
        if constexpr (std::is_void_v<Result>) {
            RunOnNewStack([&] { body(); });
        } else {
            std::optional<Result> result;
            RunOnNewStack([&] { result.emplace(body()); });
            return *result;
        }
    }

private:
    class Level {
    public:
        explicit Level(ItemNesting& nesting);
        ~Level() { --nesting_.depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        ItemNesting& nesting_;
    };

    // Runs the body to its end on a stack segment of its own; what it throws is thrown here.
    static void RunOnNewStack(const std::function<void()>& body);

    boost::archive::archive_exception::exception_code refusal_;
    unsigned depth_ = 0;
};

} // namespace poly::detail
