#include "Common/BaseComponents/Geometry/PolygonTriangulation.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

// Ear clipping over a circular list of the outline's points, into which each hole has been
// joined by a bridge (Eberly's method: from the hole's leftmost point to a visible point of
// the outline). When no ear is found the list is cleaned of collinear and repeated points,
// then small self-intersections are cut off, and last the rest is split in two along a valid
// diagonal. Orientation tests are exact: coordinates are integers and the products are taken
// in 128 bits.
namespace geometry {

namespace {

using Wide = __int128;

struct Node {
    std::uint32_t index;
    std::int64_t x;
    std::int64_t y;
    Node* prev = nullptr;
    Node* next = nullptr;
};

// Twice the signed area of p, q, r, negative when they turn the way the outline runs.
Wide Area(const Node* p, const Node* q, const Node* r) {
    return Wide(q->y - p->y) * (r->x - q->x) - Wide(q->x - p->x) * (r->y - q->y);
}

bool Equals(const Node* a, const Node* b) {
    return a->x == b->x && a->y == b->y;
}

int Sign(Wide value) {
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

bool PointInTriangle(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by,
                     std::int64_t cx, std::int64_t cy, std::int64_t px, std::int64_t py) {
    return Wide(cx - px) * (ay - py) >= Wide(ax - px) * (cy - py) &&
           Wide(ax - px) * (by - py) >= Wide(bx - px) * (ay - py) &&
           Wide(bx - px) * (cy - py) >= Wide(cx - px) * (by - py);
}

// The same with a corner off the grid (the crossing of a ray with an edge).
bool PointInTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px,
                     double py) {
    return (cx - px) * (ay - py) >= (ax - px) * (cy - py) &&
           (ax - px) * (by - py) >= (bx - px) * (ay - py) &&
           (bx - px) * (cy - py) >= (cx - px) * (by - py);
}

// q lies on segment p-r, the three being collinear.
bool OnSegment(const Node* p, const Node* q, const Node* r) {
    return q->x <= std::max(p->x, r->x) && q->x >= std::min(p->x, r->x) &&
           q->y <= std::max(p->y, r->y) && q->y >= std::min(p->y, r->y);
}

bool Intersects(const Node* p1, const Node* q1, const Node* p2, const Node* q2) {
    const int o1 = Sign(Area(p1, q1, p2));
    const int o2 = Sign(Area(p1, q1, q2));
    const int o3 = Sign(Area(p2, q2, p1));
    const int o4 = Sign(Area(p2, q2, q1));
    if (o1 != o2 && o3 != o4) return true;
    if (o1 == 0 && OnSegment(p1, p2, q1)) return true;
    if (o2 == 0 && OnSegment(p1, q2, q1)) return true;
    if (o3 == 0 && OnSegment(p2, p1, q2)) return true;
    if (o4 == 0 && OnSegment(p2, q1, q2)) return true;
    return false;
}

// The diagonal a-b crosses an edge of the polygon (edges at a or b aside).
bool IntersectsPolygon(const Node* a, const Node* b) {
    const Node* p = a;
    do {
        if (p->index != a->index && p->next->index != a->index && p->index != b->index &&
            p->next->index != b->index && Intersects(p, p->next, a, b))
            return true;
        p = p->next;
    } while (p != a);
    return false;
}

// The diagonal a-b leaves a into the polygon's inside.
bool LocallyInside(const Node* a, const Node* b) {
    return Area(a->prev, a, a->next) < 0 ? Area(a, b, a->next) >= 0 && Area(a, a->prev, b) >= 0
                                         : Area(a, b, a->prev) < 0 || Area(a, a->next, b) < 0;
}

// The middle of a-b lies inside the polygon.
bool MiddleInside(const Node* a, const Node* b) {
    const Node* p = a;
    bool inside = false;
    const long double px = (static_cast<long double>(a->x) + b->x) / 2;
    const long double py = (static_cast<long double>(a->y) + b->y) / 2;
    do {
        if (((p->y > py) != (p->next->y > py)) && p->next->y != p->y &&
            px < static_cast<long double>(p->next->x - p->x) * (py - p->y) /
                         static_cast<long double>(p->next->y - p->y) +
                     p->x)
            inside = !inside;
        p = p->next;
    } while (p != a);
    return inside;
}

bool IsValidDiagonal(const Node* a, const Node* b) {
    return a->next->index != b->index && a->prev->index != b->index && !IntersectsPolygon(a, b) &&
           ((LocallyInside(a, b) && LocallyInside(b, a) && MiddleInside(a, b) &&
             (Area(a->prev, a, b->prev) != 0 || Area(a, b->prev, b) != 0)) ||
            (Equals(a, b) && Area(a->prev, a, a->next) > 0 && Area(b->prev, b, b->next) > 0));
}

// dy1 / dx1 < dy2 / dx2, as doubles would compare them (a vertical edge's slope is infinite,
// its sign that of dy).
bool SlopeLess(Wide dy1, Wide dx1, Wide dy2, Wide dx2) {
    const double s1 = dx1 == 0 ? (dy1 >= 0 ? HUGE_VAL : -HUGE_VAL) : double(dy1) / double(dx1);
    const double s2 = dx2 == 0 ? (dy2 >= 0 ? HUGE_VAL : -HUGE_VAL) : double(dy2) / double(dx2);
    return s1 < s2;
}

// The sector at m contains the sector at p (both at the same place).
bool SectorContainsSector(const Node* m, const Node* p) {
    return Area(m->prev, m, p->prev) < 0 && Area(p->next, m, m->next) < 0;
}

class Triangulator {
public:
    explicit Triangulator(std::vector<TriangleIndices>& out) : out_(out) {}

    void Run(const std::vector<GridRing>& rings);

private:
    Node* Insert(std::uint32_t index, const GridPoint& point, Node* last) {
        nodes_.push_back(Node{index, point.x, point.y});
        Node* p = &nodes_.back();
        if (last == nullptr) {
            p->prev = p;
            p->next = p;
        } else {
            p->next = last->next;
            p->prev = last;
            last->next->prev = p;
            last->next = p;
        }
        return p;
    }

    static void Remove(Node* p) {
        p->next->prev = p->prev;
        p->prev->next = p->next;
    }

    // A circular list of the ring, turned to run the outline's way (clockwise = true) or
    // the other.
    Node* LinkedList(const GridRing& ring, std::uint32_t firstIndex, bool clockwise);
    Node* FilterPoints(Node* start, Node* end = nullptr);
    void EarcutLinked(Node* ear, int pass);
    bool IsEar(const Node* ear) const;
    Node* CureLocalIntersections(Node* start);
    void SplitEarcut(Node* start);
    Node* EliminateHole(Node* hole, Node* outer);
    Node* FindHoleBridge(const Node* hole, Node* outer);
    Node* SplitPolygon(Node* a, Node* b);
    void Emit(const Node* a, const Node* b, const Node* c);

    std::vector<TriangleIndices>& out_;
    std::deque<Node> nodes_; // stable addresses as nodes are added
};

Node* Triangulator::LinkedList(const GridRing& ring, std::uint32_t firstIndex, bool clockwise) {
    Wide sum = 0;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        sum += Wide(ring[j].x - ring[i].x) * (ring[i].y + ring[j].y);
    }
    Node* last = nullptr;
    const auto count = static_cast<std::uint32_t>(ring.size());
    if (clockwise == (sum > 0)) {
        for (std::uint32_t i = 0; i < count; ++i)
            last = Insert(firstIndex + i, ring[i], last);
    } else {
        for (std::uint32_t i = count; i-- > 0;)
            last = Insert(firstIndex + i, ring[i], last);
    }
    if (last != nullptr && Equals(last, last->next)) {
        Remove(last);
        last = last->next;
    }
    return last;
}

Node* Triangulator::FilterPoints(Node* start, Node* end) {
    if (start == nullptr) return start;
    if (end == nullptr) end = start;
    Node* p = start;
    bool again;
    do {
        again = false;
        if (Equals(p, p->next) || Area(p->prev, p, p->next) == 0) {
            Remove(p);
            p = end = p->prev;
            if (p == p->next) break;
            again = true;
        } else {
            p = p->next;
        }
    } while (again || p != end);
    return end;
}

void Triangulator::Emit(const Node* a, const Node* b, const Node* c) {
    const Wide turn = Wide(b->x - a->x) * (c->y - a->y) - Wide(b->y - a->y) * (c->x - a->x);
    if (turn == 0) return; // nothing to draw
    if (turn > 0) {
        out_.push_back({a->index, b->index, c->index});
    } else {
        out_.push_back({a->index, c->index, b->index});
    }
}

bool Triangulator::IsEar(const Node* ear) const {
    const Node* a = ear->prev;
    const Node* b = ear;
    const Node* c = ear->next;
    if (Area(a, b, c) >= 0) return false; // reflex
    const std::int64_t x0 = std::min({a->x, b->x, c->x}), x1 = std::max({a->x, b->x, c->x});
    const std::int64_t y0 = std::min({a->y, b->y, c->y}), y1 = std::max({a->y, b->y, c->y});
    for (const Node* p = c->next; p != a; p = p->next) {
        if (p->x >= x0 && p->x <= x1 && p->y >= y0 && p->y <= y1 &&
            !(p->x == a->x && p->y == a->y) &&
            PointInTriangle(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y) &&
            Area(p->prev, p, p->next) >= 0)
            return false;
    }
    return true;
}

void Triangulator::EarcutLinked(Node* ear, int pass) {
    if (ear == nullptr) return;
    Node* stop = ear;
    while (ear->prev != ear->next) {
        Node* prev = ear->prev;
        Node* next = ear->next;
        if (IsEar(ear)) {
            Emit(prev, ear, next);
            Remove(ear);
            // Skipping the next point makes fewer slivers.
            ear = next->next;
            stop = next->next;
            continue;
        }
        ear = next;
        if (ear == stop) {
            if (pass == 0) {
                EarcutLinked(FilterPoints(ear), 1);
            } else if (pass == 1) {
                EarcutLinked(CureLocalIntersections(FilterPoints(ear)), 2);
            } else {
                SplitEarcut(ear);
            }
            break;
        }
    }
}

Node* Triangulator::CureLocalIntersections(Node* start) {
    Node* p = start;
    do {
        Node* a = p->prev;
        Node* b = p->next->next;
        if (!Equals(a, b) && Intersects(a, p, p->next, b) && LocallyInside(a, b) &&
            LocallyInside(b, a)) {
            Emit(a, p, b);
            Remove(p);
            Remove(p->next);
            p = start = b;
        }
        p = p->next;
    } while (p != start);
    return FilterPoints(p);
}

void Triangulator::SplitEarcut(Node* start) {
    Node* a = start;
    do {
        for (Node* b = a->next->next; b != a->prev; b = b->next) {
            if (a->index != b->index && IsValidDiagonal(a, b)) {
                Node* c = SplitPolygon(a, b);
                a = FilterPoints(a, a->next);
                c = FilterPoints(c, c->next);
                EarcutLinked(a, 0);
                EarcutLinked(c, 0);
                return;
            }
        }
        a = a->next;
    } while (a != start);
}

Node* Triangulator::SplitPolygon(Node* a, Node* b) {
    nodes_.push_back(Node{a->index, a->x, a->y});
    Node* a2 = &nodes_.back();
    nodes_.push_back(Node{b->index, b->x, b->y});
    Node* b2 = &nodes_.back();
    Node* an = a->next;
    Node* bp = b->prev;
    a->next = b;
    b->prev = a;
    a2->next = an;
    an->prev = a2;
    b2->next = a2;
    a2->prev = b2;
    bp->next = b2;
    b2->prev = bp;
    return b2;
}

Node* Triangulator::FindHoleBridge(const Node* hole, Node* outer) {
    Node* p = outer;
    const std::int64_t hx = hole->x, hy = hole->y;
    double qx = -std::numeric_limits<double>::infinity();
    Node* m = nullptr;
    // The nearest edge to the left of the hole's leftmost point, on a ray along -x; its end
    // further left is the first candidate. A hole touching the outline at a point of both
    // is joined there.
    if (Equals(hole, p)) return p;
    do {
        if (Equals(hole, p->next)) return p->next;
        if (hy <= p->y && hy >= p->next->y && p->next->y != p->y) {
            const double x = p->x + static_cast<double>(hy - p->y) * (p->next->x - p->x) /
                                        static_cast<double>(p->next->y - p->y);
            if (x <= hx && x > qx) {
                qx = x;
                m = p->x < p->next->x ? p : p->next;
                if (x == hx) return m; // the hole touches the edge
            }
        }
        p = p->next;
    } while (p != outer);
    if (m == nullptr) return nullptr;

    // Outline points inside the triangle of the hole point, the crossing and the candidate
    // would block the view: take the one at the smallest angle to the ray instead.
    const Node* stop = m;
    const std::int64_t mx = m->x, my = m->y;
    double tanMin = std::numeric_limits<double>::infinity();
    p = m;
    do {
        if (hx >= p->x && p->x >= mx && hx != p->x &&
            PointInTriangle(hy < my ? double(hx) : qx, double(hy), double(mx), double(my),
                            hy < my ? qx : double(hx), double(hy), double(p->x), double(p->y))) {
            const double tan = std::fabs(double(hy - p->y)) / double(hx - p->x);
            if (LocallyInside(p, hole) &&
                (tan < tanMin || (tan == tanMin &&
                                  (p->x > m->x || (p->x == m->x && SectorContainsSector(m, p)))))) {
                m = p;
                tanMin = tan;
            }
        }
        p = p->next;
    } while (p != stop);
    return m;
}

Node* Triangulator::EliminateHole(Node* hole, Node* outer) {
    Node* bridge = FindHoleBridge(hole, outer);
    if (bridge == nullptr) return outer;
    Node* bridgeReverse = SplitPolygon(bridge, hole);
    FilterPoints(bridgeReverse, bridgeReverse->next);
    return FilterPoints(bridge, bridge->next);
}

void Triangulator::Run(const std::vector<GridRing>& rings) {
    if (rings.empty() || rings[0].size() < 3) return;
    std::uint32_t next = static_cast<std::uint32_t>(rings[0].size());
    Node* outer = LinkedList(rings[0], 0, true);
    if (outer == nullptr || outer->next == outer->prev) return;

    std::vector<Node*> holes;
    for (std::size_t r = 1; r < rings.size(); ++r) {
        const GridRing& ring = rings[r];
        const std::uint32_t first = next;
        next += static_cast<std::uint32_t>(ring.size());
        if (ring.size() < 3) continue;
        Node* list = LinkedList(ring, first, false);
        Node* leftmost = list;
        Node* p = list;
        do {
            if (p->x < leftmost->x || (p->x == leftmost->x && p->y < leftmost->y)) leftmost = p;
            p = p->next;
        } while (p != list);
        holes.push_back(leftmost);
    }
    // Left to right; holes whose leftmost points meet are taken in turn about that point, so
    // that each is bridged where they meet.
    std::stable_sort(holes.begin(), holes.end(), [](const Node* a, const Node* b) {
        if (a->x != b->x) return a->x < b->x;
        if (a->y != b->y) return a->y < b->y;
        // Slopes of the edges leaving the point, compared without division.
        const Wide ax = a->next->x - a->x, ay = a->next->y - a->y;
        const Wide bx = b->next->x - b->x, by = b->next->y - b->y;
        return SlopeLess(ay, ax, by, bx);
    });
    for (Node* hole : holes)
        outer = EliminateHole(hole, outer);
    EarcutLinked(outer, 0);
}

} // namespace

void TriangulatePolygon(const std::vector<GridRing>& rings,
                        std::vector<TriangleIndices>& triangles) {
    Triangulator(triangles).Run(rings);
}

} // namespace geometry
