#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "Common/BaseComponents/Common/Timer.h"
#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/Engine/CursorDesc.h"
#include "Common/Engine/d3dCursor.h"
#include "Common/Engine/d3dSoftwareCursorEffect.h"

namespace render {
namespace d3dRender {

class d3dRenderer;

// The Direct3D renderer's cursors by id: the current one shows as the device's hardware cursor
// on its own clock; any registered one can be drawn in software as a queued quad.
class CursorSet {
public:
    static constexpr std::int32_t kNoCursor = -1;

    explicit CursorSet(d3dRenderer& renderer);
    ~CursorSet();
    CursorSet(const CursorSet&) = delete;
    CursorSet& operator=(const CursorSet&) = delete;

    // A still cursor below two frames, an animated one otherwise, loaded unless the renderer's
    // resources are released. An id already registered is logged and refused.
    bool RegisterCursor(std::int32_t id, const CursorDesc& desc);
    // An unknown id is logged and refused; the current cursor may go.
    bool UnregisterCursor(std::int32_t id);
    // Returns the id that was current. -1 makes none current; another unknown id changes
    // nothing.
    std::int32_t SetCursor(std::int32_t id);
    // Updates the current cursor; x = -1 leaves the hardware cursor where it is.
    void SetCursorPosition(std::int32_t x, std::int32_t y);
    bool HasCursor() const { return current_ != nullptr; }
    // Queues the cursor as a quad with its hot spot at (x, y), animated from the time the id
    // was first drawn.
    void UpdateCursor(std::int32_t id, std::int32_t x, std::int32_t y, float time);

    // Every cursor lets go of its surfaces, and loads them again after the reset.
    void OnLostDevice();
    void OnResetDevice();
    // Deletes every cursor and the software-cursor instance.
    void Clear();

    d3dBaseCursor* Find(std::int32_t id) const;
    std::int32_t GetCurrentId() const { return currentId_; }
    const d3dSoftwareCursorInstance* GetSoftwareInstance() const { return instance_.get(); }
    const geometry::Mesh& GetQuad() const { return quad_; }

private:
    // The clock's game time after an update.
    float Now();

    std::unique_ptr<d3dSoftwareCursorInstance> instance_;
    geometry::Mesh quad_;
    d3dRenderer& renderer_;
    std::int32_t currentId_ = kNoCursor;
    d3dBaseCursor* current_ = nullptr;
    std::map<std::int32_t, std::unique_ptr<d3dBaseCursor>> cursors_;
    common::Timer clock_;
    std::int32_t softwareId_ = kNoCursor;
    float softwareStart_ = 0.0f;
};

} // namespace d3dRender
} // namespace render
