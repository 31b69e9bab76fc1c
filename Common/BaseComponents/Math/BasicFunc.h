#pragma once
#include <cstddef>
#include <vector>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Math/Color.h"

namespace math {

// An animated value: a piecewise-linear curve of nodes (x, y) in ascending x, normally over a
// normalised time 0..1. The base keeps the nodes and the cursor of sequential evaluation;
// LinearFunc interpolates. Defined for float and color4.
//
// Archive form: "Nodes", a collection of nodes "x" then "y" (a colour as "X", "Y", "Z", "W").
template <class T>
class BasicFunc {
public:
    struct Node {
        float x = 0.0f;
        T y = T();

        Node() = default;
        Node(float x_, const T& y_) : x(x_), y(y_) {}

        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };
    using Nodes = std::vector<Node>;

    // The constant zero: nodes (0, 0) and (1, 0).
    BasicFunc();
    // Nodes (0, from) and (1, to); the cursor at the second.
    BasicFunc(const T& from, const T& to);
    BasicFunc(const BasicFunc& other) = default;
    BasicFunc& operator=(const BasicFunc& other) = default;
    virtual ~BasicFunc();

    // The value at x. A curve without nodes is zero everywhere.
    virtual T Evaluate(float x) const = 0;
    // Zero, in every class.
    virtual T Reserved1(float a, float b) const;
    // The value at x for x increasing between calls: the cursor moves on from the previous
    // call, and starts over when x goes back.
    virtual T EvaluateNext(float x) = 0;
    // The area under the curve over [a, b] within the nodes' range; zero in the base.
    virtual T Integrate(float a, float b) const;

    const Nodes& GetNodes() const { return nodes_; }
    // Changing the nodes puts the cursor back at the start.
    void SetNodes(const Nodes& nodes);
    // Inserts the node before the first with a greater x; the cursor starts over.
    void AddNode(float x, const T& y);
    void ResetCursor();

protected:
    Nodes nodes_;
    // Indices into the nodes: the cursor's segment runs from previous to current.
    std::size_t current_ = 1;
    std::size_t previous_ = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The curve interpolated linearly between its nodes, constant beyond the first and last.
//
// Archive form: its base part under "BasicFunc".
template <class T>
class LinearFunc : public BasicFunc<T> {
public:
    LinearFunc() = default;
    LinearFunc(const T& from, const T& to) : BasicFunc<T>(from, to) {}

    T Evaluate(float x) const override;
    T EvaluateNext(float x) override;
    // Trapezoids over the parts of [a, b] that each segment covers.
    T Integrate(float a, float b) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

extern template class BasicFunc<float>;
extern template class BasicFunc<color4>;
extern template class LinearFunc<float>;
extern template class LinearFunc<color4>;

} // namespace math
