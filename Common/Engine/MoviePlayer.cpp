/*
 * Controls a movie whose filter graph the host has built. AttachGraph takes references to the
 * graph and its interfaces, HandleMessage turns key presses and graph events into a stop or a
 * rewind, and Release gives the references back. The filter pointer carries no reference of its
 * own and is valid only while the graph is held.
 */
#include "Common/Engine/MoviePlayer.h"

#include "Common/Engine/RenderVideoFilter.h"

namespace render {

MoviePlayerDS::MoviePlayerDS() = default;

MoviePlayerDS::~MoviePlayerDS() {
    Release();
}

platform::HRESULT MoviePlayerDS::CreateVideoFilter(RenderVideoFilter** filter) {
    if (filter == nullptr) return platform::E_FAIL_;
    *filter = nullptr;
    platform::HRESULT result = platform::S_OK_;
    auto* made = new RenderVideoFilter(&result);
    if (platform::FAILED_(result)) {
        // A filter without its drawing parts would take frames it cannot show.
        made->Release();
        return result;
    }
    *filter = made;
    return result;
}

void MoviePlayerDS::AttachGraph(platform::IGraphBuilder* graph, RenderVideoFilter* filter,
                                State state) {
    // Runs even for a null graph, which therefore just ends the current movie and leaves the state
    // at NoMovie.
    Release();
    if (graph == nullptr) return;
    graph->AddRef();
    graph_ = graph;
    graph->QueryInterface(platform::IID_IMediaControl_, reinterpret_cast<void**>(&control_));
    graph->QueryInterface(platform::IID_IMediaEventEx_, reinterpret_cast<void**>(&events_));
    filter_ = filter;
    state_ = state;
}

bool MoviePlayerDS::Stop() {
    if (!IsPlaying()) return false;
    word_ = 0;
    // Without a control interface only the state changes. When the graph refuses, the state stays
    // as it was, so a later call can try again.
    if (control_ != nullptr && platform::FAILED_(control_->Stop())) return false;
    state_ = Stopped;
    return true;
}

void MoviePlayerDS::Release() {
    skipped_ = false;
    word_ = 0;
    if (control_ != nullptr) control_->Stop();
    if (events_ != nullptr) {
        // Notifications are switched off before the interface goes, so the graph posts no further
        // messages for a movie already let go.
        events_->SetNotifyWindow(0, 0, 0);
        events_->Release();
        events_ = nullptr;
    }
    if (control_ != nullptr) {
        control_->Release();
        control_ = nullptr;
    }
    if (graph_ != nullptr) {
        graph_->Release();
        graph_ = nullptr;
    }
    filter_ = nullptr;
    state_ = NoMovie;
}

void MoviePlayerDS::OnDeviceLost() {
    // The state and the graph are left alone: a running movie still counts as running while the
    // device is lost.
    if (filter_ != nullptr) filter_->SetDrawing(false);
}

void MoviePlayerDS::OnDeviceReset() {
    if (filter_ != nullptr) filter_->SetDrawing(true);
}

bool MoviePlayerDS::HandleMessage(const platform::MSG& message) {
    if (!IsPlaying()) return false;
    if (message.message == platform::WM_KEYDOWN_ && (options_ & KeySkip) != 0 &&
        (message.wParam == platform::VK_SPACE_ || message.wParam == platform::VK_ESCAPE_)) {
        // Set before Stop, so the skip is remembered even if the graph refuses to stop.
        skipped_ = true;
        Stop();
        return true;
    }
    if (message.message == kGraphNotify) return OnGraphEvents();
    return false;
}

bool MoviePlayerDS::OnGraphEvents() {
    if (events_ == nullptr) return false;
    // One message may stand for several queued events. The zero timeout makes GetEvent fail at
    // once when the queue is empty, which ends the loop without a completion.
    for (;;) {
        std::int32_t code = 0;
        platform::LONG_PTR first = 0;
        platform::LONG_PTR second = 0;
        if (platform::FAILED_(events_->GetEvent(&code, &first, &second, 0))) return false;
        // Each event's parameters must be freed, including those of the completion event, hence
        // before the code is tested.
        events_->FreeEventParams(code, first, second);
        if (code == platform::EC_COMPLETE_) break;
    }
    if ((options_ & Loop) == 0) {
        Stop();
        return true;
    }
    platform::IMediaPosition* position = nullptr;
    if (graph_ == nullptr ||
        platform::FAILED_(graph_->QueryInterface(platform::IID_IMediaPosition_,
                                                 reinterpret_cast<void**>(&position))) ||
        position == nullptr) {
        return true;
    }
    // Only the position goes back to the start; the state is untouched, so the movie still counts
    // as playing.
    position->put_CurrentPosition(0.0);
    position->Release();
    return false;
}

} // namespace render
