#include "Common/BaseComponents/Math/BasicFunc.h"

#include <algorithm>

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Math/ColorAsVector.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace math {
namespace {

// The arithmetic the curves need, component by component for colours.
float Plus(float a, float b) {
    return a + b;
}
color4 Plus(const color4& a, const color4& b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
float Minus(float a, float b) {
    return a - b;
}
color4 Minus(const color4& a, const color4& b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
}
float Times(float a, float s) {
    return a * s;
}
color4 Times(const color4& a, float s) {
    return {a.r * s, a.g * s, a.b * s, a.a * s};
}

// y0 + (x - x0) / (x1 - x0) x (y1 - y0); a segment of no width (two nodes at one x) gives
// its far end instead of dividing by zero.
template <class T>
T Interpolate(const typename BasicFunc<T>::Node& a, const typename BasicFunc<T>::Node& b, float x) {
    if (b.x == a.x) return b.y;
    return Plus(a.y, Times(Minus(b.y, a.y), (x - a.x) / (b.x - a.x)));
}

// The same held to the segment: its end values beyond its ends.
template <class T>
T OnSegment(const typename BasicFunc<T>::Node& a, const typename BasicFunc<T>::Node& b, float x) {
    if (x <= a.x) return a.y;
    if (x >= b.x) return b.y;
    return Interpolate<T>(a, b, x);
}

using boost::serialization::make_nvp;

// A value under "y": floats as they are, colours as a four-float vector.
template <class Archive>
void SerializeValue(Archive& ar, float& value) {
    ar& make_nvp("y", value);
}

template <class Archive>
void SerializeValue(Archive& ar, color4& value) {
    SerializeColorAsVector(ar, "y", value);
}

} // namespace

// ---- BasicFunc ----

template <class T>
BasicFunc<T>::BasicFunc() : BasicFunc(T(), T()) {}

template <class T>
BasicFunc<T>::BasicFunc(const T& from, const T& to) : nodes_{Node(0.0f, from), Node(1.0f, to)} {}

template <class T>
BasicFunc<T>::~BasicFunc() = default;

template <class T>
T BasicFunc<T>::Reserved1(float, float) const {
    return T();
}

template <class T>
T BasicFunc<T>::Integrate(float, float) const {
    return T();
}

template <class T>
void BasicFunc<T>::SetNodes(const Nodes& nodes) {
    nodes_ = nodes;
    ResetCursor();
}

template <class T>
void BasicFunc<T>::AddNode(float x, const T& y) {
    const auto at =
        std::find_if(nodes_.begin(), nodes_.end(), [x](const Node& node) { return node.x > x; });
    nodes_.insert(at, Node(x, y));
    ResetCursor();
}

template <class T>
void BasicFunc<T>::ResetCursor() {
    previous_ = 0;
    current_ = 1;
}

template <class T>
template <class Archive>
void BasicFunc<T>::Node::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("x", x);
    SerializeValue(ar, y);
}

template <class T>
template <class Archive>
void BasicFunc<T>::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("Nodes", nodes_);
    if constexpr (Archive::is_loading::value) ResetCursor();
}

// ---- LinearFunc ----

template <class T>
T LinearFunc<T>::Evaluate(float x) const {
    const auto& nodes = this->nodes_;
    if (nodes.empty()) return T();
    if (x < nodes.front().x) return nodes.front().y;
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        if (nodes[i].x > x) return Interpolate<T>(nodes[i - 1], nodes[i], x);
    }
    return nodes.back().y;
}

template <class T>
T LinearFunc<T>::EvaluateNext(float x) {
    const auto& nodes = this->nodes_;
    if (nodes.empty()) return T();
    std::size_t& current = this->current_;
    std::size_t& previous = this->previous_;
    if (current >= nodes.size() || x < nodes[previous].x) {
        previous = 0;
        current = 1;
    }
    // Before the first node the curve holds its first value, as Evaluate gives it, rather
    // than running the first segment on backwards.
    if (x < nodes.front().x) return nodes.front().y;
    while (current < nodes.size() && x > nodes[current].x) {
        previous = current;
        ++current;
    }
    if (current >= nodes.size()) return nodes.back().y;
    return Interpolate<T>(nodes[previous], nodes[current], x);
}

template <class T>
T LinearFunc<T>::Integrate(float a, float b) const {
    const auto& nodes = this->nodes_;
    T area = T();
    for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
        const auto& from = nodes[k];
        const auto& to = nodes[k + 1];
        const float start = std::max(a, from.x);
        const float end = std::min(b, to.x);
        // Segments wholly outside [a, b] overlap it by a negative length: they add nothing.
        if (end - start > EPSILON) {
            const T sum = Plus(OnSegment<T>(from, to, start), OnSegment<T>(from, to, end));
            area = Plus(area, Times(sum, 0.5f * (end - start)));
        }
        if (to.x >= b) break;
    }
    return area;
}

template <class T>
template <class Archive>
void LinearFunc<T>::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("BasicFunc", boost::serialization::base_object<BasicFunc<T>>(*this));
}

template class BasicFunc<float>;
template class BasicFunc<color4>;
template class LinearFunc<float>;
template class LinearFunc<color4>;

} // namespace math

HV3_INSTANTIATE_SERIALIZE(math::BasicFunc<float>::Node)
HV3_INSTANTIATE_SERIALIZE(math::BasicFunc<math::color4>::Node)
HV3_INSTANTIATE_SERIALIZE(math::BasicFunc<float>)
HV3_INSTANTIATE_SERIALIZE(math::BasicFunc<math::color4>)
HV3_INSTANTIATE_SERIALIZE(math::LinearFunc<float>)
HV3_INSTANTIATE_SERIALIZE(math::LinearFunc<math::color4>)
