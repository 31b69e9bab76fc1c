#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/Engine/ManagedResource.h"
#include "Common/Engine/MeshSubset.h"

namespace render {

// Where a back end keeps a mesh's buffers.
enum MeshLocation : std::int32_t {
    LocationDynamic = 1,
    LocationManaged = 2,
    LocationSystemMemory = 3,
};

// What an owner says of the mesh it wants.
struct MeshParams {
    std::uint32_t VertexFormat = 0;
    std::int32_t Stride = 0;
    std::int32_t VertexCount = 0;
    std::int32_t IndexCount = 0;
    // A geometry::PrimitiveType.
    std::int32_t PrimitiveType = 0;
    std::int32_t Location = LocationManaged;
};

// Locked vertices: where they are, how many, and the bytes of one.
struct VertexLock {
    void* Data = nullptr;
    std::int32_t Count = 0;
    std::int32_t Stride = 0;
};

// Locked 16-bit indices.
struct IndexLock {
    std::uint16_t* Data = nullptr;
    std::int32_t Count = 0;
};

class RenderMesh;

// The CPU-side owner of a render mesh: describes it, and fills it whenever it is made anew.
class MeshOwnerProxy {
public:
    virtual ~MeshOwnerProxy() = default;
    // Copies the owner's vertices and indices into the render mesh.
    virtual void FillMesh(RenderMesh& mesh) = 0;
    virtual MeshParams GetMeshParams() const = 0;
};

// A mesh as the render queue sees it.
class MeshInterface {
public:
    virtual ~MeshInterface() = default;
    // Binds the buffers for drawing the subset.
    virtual void SetStreams(const MeshSubset& subset) = 0;
    virtual void Draw(const MeshSubset& subset) = 0;
    virtual std::int32_t GetVertexCount() const = 0;
    virtual std::int32_t GetIndexCount() const = 0;
    virtual std::int32_t GetPrimitiveType() const = 0;
    // The subset that covers the whole mesh.
    virtual MeshSubset GetWholeSubset() const = 0;
};

// A back end's copy of a piece of geometry (vertices and 16-bit indices), filled by its owner.
// It leaves its back end's mesh registry when it goes. The counted base comes first, at the
// object's own address: the last release deletes through it, and an optimiser that guesses the
// object is a bare counted one then still frees the address that was allocated.
class RenderMesh : public common::basic_counted, public MeshInterface, public BasicManagedResource {
public:
    explicit RenderMesh(MeshOwnerProxy* owner = nullptr) : owner_(owner) {}

    // Asks the owner for the mesh parameters and allocates the buffers.
    virtual void Prepare() = 0;
    // offset 0 and count 0 lock every vertex.
    virtual VertexLock LockVertices(std::int32_t offset, std::int32_t count) = 0;
    virtual void UnlockVertices() = 0;
    virtual IndexLock LockIndices(std::int32_t offset, std::int32_t count) = 0;
    virtual void UnlockIndices() = 0;
    // The primitive type is kept when 0.
    virtual void SetFormat(std::uint32_t vertexFormat, std::int32_t stride,
                           std::int32_t primitiveType) = 0;

    // A render mesh has no name.
    std::wstring GetName() const override { return std::wstring(); }
    bool HasName() const override { return false; }

    // The owner that describes and fills the mesh, or none once it went: a render mesh is
    // counted and may outlive it (in a render queue), and a later Prepare must not reach it.
    MeshOwnerProxy* GetOwner() const { return owner_; }
    void DetachOwner() { owner_ = nullptr; }

private:
    MeshOwnerProxy* owner_;
};

using RenderMeshPtr = boost::intrusive_ptr<RenderMesh>;

} // namespace render
