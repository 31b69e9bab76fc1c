/*
 * Cuts a mesh on the ground plane: each triangle is flattened to X/Z, combined with the clip
 * polygon, and the pieces are turned back into full vertices by their weights on the triangle's
 * corners. Cut first loads the corners, positions and determinant of one triangle into members,
 * which NewVertex, AddTriangle and AddPieces then read, so these helpers work only on the triangle
 * loaded last. The result grows in a mesh of its own and is swapped in at the end.
 */
#include "Common/BaseComponents/Geometry/CutMesh.h"

#include <algorithm>
#include <limits>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/BaseComponents/Geometry/VertexCutHelper.h"

namespace geometry {

namespace {

// Vertices that 16-bit indices can number.
constexpr std::uint32_t kMaxVertices = 65536;

// Starts inside out, so the first Add sets all four limits. Bounds without points are apart from
// any finite ones, so an empty clip polygon leaves every usable triangle whole under Difference
// and none under Intersection.
struct Bounds {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    void Add(double x, double y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    bool IsApartFrom(const Bounds& o) const {
        // The comparisons are strict: boxes that merely touch are not apart and go through the
        // clipper.
        return maxX < o.minX || o.maxX < minX || maxY < o.minY || o.maxY < minY;
    }
};

// Builds the cut mesh triangle by triangle.
class MeshCutter {
public:
    // Keeps references to the source's vertices and the helper, so both must outlive the cutter
    // and the source must stay unchanged while Cut runs.
    MeshCutter(const Mesh& source, const VertexCutHelper& helper)
        : source_(source.GetVertexBuffer()), helper_(helper),
          result_(source.GetVertexBuffer().GetFVF(), TriangleList, 0) {}

    void Cut(ClipOperation operation, const IndexBuffer& indices, const ClipPolygon& clip) {
        Bounds clipBounds;
        for (const PolygonContour& contour : clip.Contours) {
            for (const PolygonVertex& v : contour.Vertices)
                clipBounds.Add(v.x, v.y);
        }
        const std::uint32_t vertexCount = source_.GetSize();
        ClipPolygon subject;
        PolygonTriangles pieces;
        for (std::uint32_t i = 0; i + 2 < indices.GetSize(); i += 3) {
            const std::uint16_t corner[3] = {indices[i], indices[i + 1], indices[i + 2]};
            if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount)
                continue;
            for (int k = 0; k < 3; ++k) {
                // These pointers lead into the source's buffer. New vertices go to the result's
                // buffer, so adding them does not disturb the corners.
                vertex_[k] = source_.GetVertex(corner[k]);
                position_[k] = helper_.GetPosition(vertex_[k]);
            }
            const math::vec3 &p0 = position_[0], &p1 = position_[1], &p2 = position_[2];
            // Twice the triangle's area on the ground plane, negative when it turns
            // counter-clockwise with x to the right and z up.
            determinant_ = (double(p1.z) - p0.z) * (double(p2.x) - p0.x) -
                           (double(p2.z) - p0.z) * (double(p1.x) - p0.x);
            // Vertical or collapsed triangles end here, which also protects the divisions by
            // determinant_ in AddPieces. For (x, z) corners (0, 0), (4, 0), (0, 3) the value is
            // -12, twice the area of 6.
            if (determinant_ == 0.0) continue;

            Bounds bounds;
            for (const math::vec3& p : position_)
                bounds.Add(p.x, p.z);
            if (bounds.IsApartFrom(clipBounds)) {
                // Nothing of the polygon over this triangle: it stays whole or goes.
                if (operation == ClipOperation::Difference) AddWholeTriangle();
                // ExclusiveOr and Union go on to the clipper even when the bounds are apart, since
                // the clip polygon's own area belongs to their result.
                if (operation == ClipOperation::Difference ||
                    operation == ClipOperation::Intersection)
                    continue;
            }
            TriangleToPolygon(subject, p0, p1, p2);
            ClipToTriangles(operation, subject, clip, pieces);
            AddPieces(pieces);
        }
        result_.UpdateSubset();
    }

    Mesh& GetResult() { return result_; }

private:
    std::uint16_t NewVertex(float w0, float w1, float w2) {
        VertexBuffer& vertices = result_.GetVertexBuffer();
        // Tested before growing: index 65535 is the last that fits, and the next would wrap to 0
        // in the cast below.
        if (vertices.GetSize() >= kMaxVertices) {
            throw COMMON_FAILURE(L"The cut mesh needs more than %u vertices") % kMaxVertices;
        }
        const std::uint32_t index = vertices.Grow(1);
        helper_.BuildVertex(vertices.GetVertex(index), vertex_[0], vertex_[1], vertex_[2], w0, w1,
                            w2);
        return static_cast<std::uint16_t>(index);
    }

    // Corners given counter-clockwise; the triangle keeps the turn of its source.
    void AddTriangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        // A negative determinant means the source turns counter-clockwise, like the clipper's
        // triangles. Otherwise swapping two corners reverses the turn: (0, 0), (0, 3), (4, 0)
        // gives +12 and takes the second branch.
        if (determinant_ < 0.0) {
            result_.GetIndexBuffer().AddTriangle(a, b, c);
        } else {
            result_.GetIndexBuffer().AddTriangle(a, c, b);
        }
    }

    // The corners are already in source order, so they bypass AddTriangle, which would reverse a
    // clockwise triangle. Nothing is shared with neighbours: each whole triangle costs three
    // vertices, so 21845 of them use 65535 of the 65536 available.
    void AddWholeTriangle() {
        const std::uint16_t a = NewVertex(1, 0, 0);
        const std::uint16_t b = NewVertex(0, 1, 0);
        const std::uint16_t c = NewVertex(0, 0, 1);
        result_.GetIndexBuffer().AddTriangle(a, b, c);
    }

    void AddPieces(const PolygonTriangles& pieces) {
        const math::vec3 &p0 = position_[0], &p1 = position_[1], &p2 = position_[2];
        // Maps the clipper's vertex numbers to those of the result mesh, for the current triangle
        // only.
        numbers_.clear();
        for (const PolygonVertex& v : pieces.Vertices) {
            // The point's weights on the triangle's corners, on the ground plane.
            const double w1 =
                ((v.y - p0.z) * (double(p2.x) - p0.x) - (double(p2.z) - p0.z) * (v.x - p0.x)) /
                determinant_;
            // For (x, z) corners (0, 0), (4, 0), (0, 3) and the point (1, 1.5), w1 is -3 / -12 =
            // 0.25 and w2 is -6 / -12 = 0.5, which leaves 0.25 for the first corner.
            const double w2 =
                ((double(p1.z) - p0.z) * (v.x - p0.x) - (v.y - p0.z) * (double(p1.x) - p0.x)) /
                determinant_;
            numbers_.push_back(NewVertex(static_cast<float>(1.0 - w1 - w2), static_cast<float>(w1),
                                         static_cast<float>(w2)));
        }
        for (const TriangleIndices& t : pieces.Triangles)
            AddTriangle(numbers_[t[0]], numbers_[t[1]], numbers_[t[2]]);
    }

    const VertexBuffer& source_;
    const VertexCutHelper& helper_;
    Mesh result_;
    const std::uint8_t* vertex_[3] = {};
    math::vec3 position_[3];
    double determinant_ = 0.0;
    std::vector<std::uint16_t> numbers_;
};

} // namespace

void CutMesh(ClipOperation operation, Mesh& mesh, const ClipPolygon& clip,
             const VertexCutHelper& helper) {
    MeshCutter cutter(mesh, helper);
    cutter.Cut(operation, mesh.GetIndexBuffer(), clip);
    // Reached only when every triangle has been cut. An exception from Cut passes this line by,
    // and until here the cutter still reads the mesh's own buffers.
    mesh.Swap(cutter.GetResult());
}

} // namespace geometry
