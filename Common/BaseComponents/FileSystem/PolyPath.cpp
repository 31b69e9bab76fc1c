/*
 * Splits a path's text once into a counted component list and represents each path as a range
 * [first_, end_) over it. Tail only moves the start of the range, so a path and its tails share
 * one list, which is not changed after parsing.
 */
#include "Common/BaseComponents/FileSystem/PolyPath.h"

#include <cassert>

namespace poly {

PolyPath::PolyPath() : body_(new Body) {}

PolyPath::PolyPath(const wchar_t* text) : PolyPath(std::wstring(text ? text : L"")) {}

PolyPath::PolyPath(const std::wstring& text) : body_(new Body) {
    std::wstring::size_type start = 0;
    // For "a//b/" the stops are 1, 2, 4 and 5, and the empty parts at 2 and 5 are skipped, leaving
    // "a" and "b". Each pass moves start beyond stop, so the loop ends even when no separator is
    // left.
    while (start <= text.size()) {
        std::wstring::size_type stop = text.find_first_of(L"/\\", start);
        if (stop == std::wstring::npos) stop = text.size();
        if (stop > start) body_->components.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    end_ = body_->components.size();
}

PolyPath::PolyPath(const boost::intrusive_ptr<Body>& body, std::size_t first, std::size_t end)
    : body_(body), first_(first), end_(end) {}

PolyPath::const_iterator PolyPath::begin() const {
    return body_->components.begin() + first_;
}

PolyPath::const_iterator PolyPath::end() const {
    return body_->components.begin() + end_;
}

const std::wstring& PolyPath::Front() const {
    assert(!Empty());
    return body_->components[first_];
}

const std::wstring& PolyPath::Back() const {
    assert(!Empty());
    return body_->components[end_ - 1];
}

PolyPath PolyPath::Tail() const {
    if (Empty()) return *this;
    return PolyPath(body_, first_ + 1, end_);
}

std::wstring PolyPath::Join(const std::wstring& separator) const {
    std::wstring joined;
    for (std::size_t i = first_; i < end_; ++i) {
        if (i != first_) joined += separator;
        joined += body_->components[i];
    }
    return joined;
}

} // namespace poly
