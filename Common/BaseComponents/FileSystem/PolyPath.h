#pragma once

#include "Common/BaseComponents/Common/Counted.h"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace poly {

// A path of the virtual file system, parsed once into its components. Each context
// consumes the components it resolves and hands the tail to the next one; the tails
// share the parsed list, so walking a path down a chain of contexts copies nothing.
class PolyPath {
public:
    // Components are split at '/' and '\'; empty parts vanish (leading, trailing and
    // doubled separators). "." and ".." are kept as written: the virtual folders do not
    // fold them and the disk resolves them itself.
    PolyPath();
    PolyPath(const std::wstring& text);
    PolyPath(const wchar_t* text);

    using const_iterator = std::vector<std::wstring>::const_iterator;
    const_iterator begin() const;
    const_iterator end() const;

    bool Empty() const { return first_ == end_; }
    std::size_t Size() const { return end_ - first_; }

    // First and last components; the path must not be empty.
    const std::wstring& Front() const;
    const std::wstring& Back() const;

    // The path without its first component (the empty path stays empty).
    PolyPath Tail() const;

    // The components joined with the separator, without a leading or trailing one.
    std::wstring Join(const std::wstring& separator = L"/") const;

private:
    struct Body : common::basic_counted {
        std::vector<std::wstring> components;
    };

    PolyPath(const boost::intrusive_ptr<Body>& body, std::size_t first, std::size_t end);

    boost::intrusive_ptr<Body> body_;
    std::size_t first_ = 0;
    std::size_t end_ = 0;
};

} // namespace poly
