/*
 * Owns the registered cursors by id and serves two separate uses of them. SetCursor and
 * SetCursorPosition work on one current cursor and move the device's own pointer, while
 * UpdateCursor draws any registered cursor as a textured quad, with its own id and start time.
 * Around a device loss the cursors stay registered: OnLostDevice releases their surfaces and
 * OnResetDevice loads them again.
 */
#include "Common/Engine/CursorSet.h"

#include <cstring>

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/Engine/SharedEffect.h"
#include "Common/Engine/d3dRenderer.h"

namespace render {
namespace d3dRender {

namespace {

constexpr std::uint32_t kCursorQuadFVF = 0x102; // position and one texture coordinate pair

} // namespace

CursorSet::CursorSet(d3dRenderer& renderer)
    : quad_(kCursorQuadFVF, geometry::TriangleList, 4), renderer_(renderer), clock_(true) {
    geometry::VertexBuffer& vertices = quad_.GetVertexBuffer();
    vertices.Grow(4);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        vertices.SetPosition(i, math::vec3(corners[i][0], corners[i][1], 0.0f));
        // The position takes three floats, 12 bytes, so the texture pair starts at offset 12. It
        // equals the corner, so the unit square spans the texture range 0 to 1.
        std::memcpy(vertices.GetVertex(i) + 12, corners[i], sizeof corners[i]);
    }
    // Two triangles share the edge between corners 0 and 2.
    const std::uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    quad_.GetIndexBuffer().Append(indices, 6, 0);
    quad_.UpdateSubset();
}

CursorSet::~CursorSet() {
    Clear();
}

float CursorSet::Now() {
    clock_.Update();
    return clock_.GetGameTime();
}

d3dBaseCursor* CursorSet::Find(std::int32_t id) const {
    const auto found = cursors_.find(id);
    return found != cursors_.end() ? found->second.get() : nullptr;
}

bool CursorSet::RegisterCursor(std::int32_t id, const CursorDesc& desc) {
    if (cursors_.count(id) != 0) {
        debug::Log(boost::wformat(L"CursorId %d already registered") % id);
        return false;
    }
    std::unique_ptr<d3dBaseCursor> cursor;
    if (desc.AnimationFrames < 2) {
        cursor = std::make_unique<d3dCursor>(renderer_, desc);
    } else {
        cursor = std::make_unique<d3dAnimatedCursor>(renderer_, desc);
    }
    // While the device's resources are released nothing can be loaded; OnResetDevice does it
    // later. Loading before the insertion means that a cursor whose Load throws is not registered.
    if (!renderer_.AreResourcesReleased()) cursor->Load();
    cursors_.emplace(id, std::move(cursor));
    return true;
}

bool CursorSet::UnregisterCursor(std::int32_t id) {
    const auto found = cursors_.find(id);
    if (found == cursors_.end()) {
        debug::Log(boost::wformat(L"CursorId %d already unregistered") % id);
        return false;
    }
    // current_ is a bare pointer into the map, so it must be cleared before the entry is erased.
    if (id == currentId_) {
        currentId_ = kNoCursor;
        current_ = nullptr;
    }
    cursors_.erase(found);
    return true;
}

std::int32_t CursorSet::SetCursor(std::int32_t id) {
    const std::int32_t previous = currentId_;
    if (id == currentId_) return previous;
    if (d3dBaseCursor* cursor = Find(id)) {
        currentId_ = id;
        current_ = cursor;
    } else if (id == kNoCursor) {
        currentId_ = kNoCursor;
        current_ = nullptr;
    }
    if (current_ != nullptr) current_->Activate(Now());
    return previous;
}

void CursorSet::SetCursorPosition(std::int32_t x, std::int32_t y) {
    if (current_ == nullptr) return;
    current_->Update(Now());
    // An x of -1 advances the animation without moving the pointer.
    if (x != -1 && renderer_.GetDevice() != nullptr)
        renderer_.GetDevice()->SetCursorPosition(x, y, 0);
}

void CursorSet::UpdateCursor(std::int32_t id, std::int32_t x, std::int32_t y, float time) {
    // A change of id restarts the animation, as frames are chosen by the time since
    // softwareStart_.
    if (id != softwareId_) {
        softwareId_ = id;
        softwareStart_ = time;
    }
    const d3dBaseCursor* cursor = Find(id);
    if (cursor == nullptr) {
        // Forgetting the id makes the animation start afresh once the cursor can be found.
        softwareId_ = kNoCursor;
        return;
    }
    if (!instance_) {
        instance_ = std::make_unique<d3dSoftwareCursorInstance>(
            SharedEffect<d3dSoftwareCursorEffect>(renderer_));
    }
    cursor->GetFrame(instance_->Texture, instance_->TextureRect, time - softwareStart_);
    // Whole pixels, wide enough that no description can overflow them.
    const std::int64_t left = std::int64_t(x) - cursor->GetHotSpotX();
    const std::int64_t top = std::int64_t(y) - cursor->GetHotSpotY();
    // Left, top, right and bottom: x 100 with hot spot 4 and size 32 spans 96 to 128.
    instance_->ScreenRect = math::vec4(static_cast<float>(left), static_cast<float>(top),
                                       static_cast<float>(left + cursor->GetSize()),
                                       static_cast<float>(top + cursor->GetSize()));
    renderer_.DrawGeometryMesh(quad_, *instance_);
}

void CursorSet::OnLostDevice() {
    // The software-cursor instance holds no device object and stays: a quad queued before the
    // loss still names it until the frame is drawn.
    for (auto& entry : cursors_)
        entry.second->ReleaseSurfaces();
}

void CursorSet::OnResetDevice() {
    for (auto& entry : cursors_)
        entry.second->Load();
    // The surfaces were just loaded anew, so the current cursor has to be activated again.
    if (current_ != nullptr) current_->Activate(Now());
}

void CursorSet::Clear() {
    instance_.reset();
    current_ = nullptr;
    currentId_ = kNoCursor;
    cursors_.clear();
}

} // namespace d3dRender
} // namespace render
