/*
 * Checks how a console mesh takes its layout from its owner, hands out ranges of its vertex and
 * index buffers, and refuses bad requests. Each test gives a ConsoleRenderer an Owner that answers
 * with fixed parameters, makes a mesh from it and calls Prepare before asking for counts or locks.
 * A lock is held until it is given back, and vertices and indices are locked independently of each
 * other.
 */
#include "Common/Engine/ConsoleMesh.h"

#include "Common/BaseComponents/Common/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Common/Engine/ConsoleRenderer.h"

namespace {

// Answers with the parameters it was built with. FillMesh leaves the buffers alone, since the
// tests look at ranges and counts and not at contents.
class Owner : public render::MeshOwnerProxy {
public:
    explicit Owner(render::MeshParams params) : params_(params) {}
    void FillMesh(render::RenderMesh&) override {}
    render::MeshParams GetMeshParams() const override { return params_; }

private:
    render::MeshParams params_;
};

render::MeshParams Params(int vertices, int indices, int type = geometry::TriangleList) {
    return {0x002, 12, vertices, indices, type, render::LocationManaged};
}

// Runs the call and returns the failure's text after its first ": ", so the expected texts leave
// out whatever stands before it. A call that does not fail gives "(no failure)", which matches
// none of them. The text must contain ": " and be plain ASCII, as it is narrowed character by
// character.
std::string FailureText(const std::function<void()>& call) {
    try {
        call();
    } catch (const common::failure& error) {
        const std::wstring text = error.GetText();
        return std::string(text.begin() + static_cast<std::ptrdiff_t>(text.find(L": ") + 2),
                           text.end());
    }
    return "(no failure)";
}

TEST(ConsoleMesh, PrepareAsksTheOwnerAndCoversTheWholeMesh) {
    render::ConsoleRenderer renderer;
    struct Case {
        int vertices, indices, type;
        render::MeshSubset subset;
    };
    // The third number of the subset is the primitive count. It comes from the indices if there
    // are any, and a remainder is dropped: 30 vertices make 10 triangles, but with 7 indices there
    // are 7 / 3 = 2. One vertex of a line list makes 0.
    for (const Case& c : {Case{30, 0, 4, {4, 0, 10, 0, 30}}, Case{30, 7, 4, {4, 0, 2, 0, 30}},
                          Case{1, 0, 2, {2, 0, 0, 0, 1}}, Case{9, 0, 3, {3, 0, 4, 0, 9}},
                          Case{5, 0, 1, {1, 0, 5, 0, 5}}}) {
        Owner owner(Params(c.vertices, c.indices, c.type));
        const render::RenderMeshPtr mesh = renderer.CreateRenderMesh(owner);
        mesh->Prepare();
        EXPECT_EQ(c.subset, mesh->GetWholeSubset()) << c.vertices << " " << c.indices;
        EXPECT_EQ(c.vertices, mesh->GetVertexCount());
        EXPECT_EQ(c.indices, mesh->GetIndexCount());
        EXPECT_EQ(c.type, mesh->GetPrimitiveType());
    }
}

TEST(ConsoleMesh, LocksCoverTheRequestedRange) {
    render::ConsoleRenderer renderer;
    Owner owner(Params(10, 6));
    const render::RenderMeshPtr mesh = renderer.CreateRenderMesh(owner);
    EXPECT_EQ(1u, renderer.GetMeshRegistry().GetUnnamed().size());
    mesh->Prepare();

    const render::VertexLock all = mesh->LockVertices(0, 0);
    EXPECT_EQ(10, all.Count);
    EXPECT_EQ(12, all.Stride);
    mesh->UnlockVertices();
    const render::VertexLock tail = mesh->LockVertices(4, 6);
    // Four vertices of 12 bytes put the second lock 48 bytes further on. Comparing with the
    // earlier pointer also needs the buffer to stay in place between locks.
    EXPECT_EQ(static_cast<std::uint8_t*>(all.Data) + 4 * 12, tail.Data) << "the offset is honoured";
    EXPECT_EQ(6, tail.Count);
    mesh->UnlockVertices();

    const render::IndexLock indices = mesh->LockIndices(0, 0);
    EXPECT_EQ(6, indices.Count);
    mesh->UnlockIndices();
    EXPECT_EQ(indices.Data + 2, mesh->LockIndices(2, 4).Data);
}

TEST(ConsoleMesh, BadLocksAreRefused) {
    render::ConsoleRenderer renderer;
    Owner owner(Params(10, 6));
    Owner empty(Params(0, 0));
    const render::RenderMeshPtr mesh = renderer.CreateRenderMesh(owner);
    const render::RenderMeshPtr none = renderer.CreateRenderMesh(empty);
    mesh->Prepare();
    none->Prepare();
    struct Case {
        std::function<void()> lock;
        const char* text;
    };
    // A count of 0 stands for the whole buffer only at offset 0; with offset 5 it is refused. The
    // range texts give the start and the end, so offset 8 with count 3 reads "8 to 11" against 10
    // vertices.
    const std::vector<Case> cases = {
        {[&] { none->LockVertices(0, 0); }, "No Vertex Buffer"},
        {[&] { none->LockIndices(0, 0); }, "No Index Buffer"},
        {[&] { mesh->LockVertices(5, 0); }, "trying to lock 0 vertices from offset specified"},
        {[&] { mesh->LockIndices(5, 0); }, "trying to lock 0 indices from offset specified"},
        {[&] { mesh->LockVertices(8, 3); }, "Vertices 8 to 11 lie past the end of the buffer"},
        {[&] { mesh->LockVertices(0, 11); }, "Vertices 0 to 11 lie past the end of the buffer"},
        {[&] { mesh->LockVertices(-1, 2); }, "Vertices -1 to 1 lie past the end of the buffer"},
        {[&] { mesh->LockIndices(6, 1); }, "Indices 6 to 7 lie past the end of the buffer"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, FailureText(c.lock));

    // This lock succeeds only if the refused ones above left nothing locked.
    mesh->LockVertices(0, 0);
    EXPECT_EQ("Vertices already locked", FailureText([&] { mesh->LockVertices(0, 0); }));
    mesh->LockIndices(0, 0);
    EXPECT_EQ("Indices already locked", FailureText([&] { mesh->LockIndices(0, 0); }));
}

TEST(ConsoleMesh, SetFormatKeepsThePrimitiveTypeForZero) {
    render::ConsoleRenderer renderer;
    Owner owner(Params(3, 0));
    const render::RenderMeshPtr mesh = renderer.CreateRenderMesh(owner);
    mesh->Prepare();
    mesh->SetFormat(0x042, 16, 0);
    // The format and stride are read through the concrete class; the cast holds because a
    // ConsoleRenderer made the mesh.
    auto& console = static_cast<render::ConsoleMesh&>(*mesh);
    EXPECT_EQ(0x042u, console.GetVertexFormat());
    EXPECT_EQ(16, console.GetStride());
    EXPECT_EQ(4, mesh->GetPrimitiveType());
    mesh->SetFormat(0x042, 16, 3);
    EXPECT_EQ(3, mesh->GetPrimitiveType());
}

} // namespace
