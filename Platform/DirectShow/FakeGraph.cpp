/*
 * Feeds queued frames to a video renderer from one worker thread. Callers fill the queues and
 * planned failures under mutex_; Run sets the flags and starts Stream, which sleeps on changed_
 * until a frame may go out or running_ is cleared. A delivery stores its result, raises the count
 * and wakes WaitForFrames. mutex_ is not recursive, so Planned and Note, which lock it themselves,
 * must be called before a method takes it. The renderer has to be added before RenderFile, which
 * looks for it among the filters.
 */
#include "Platform/DirectShow/FakeGraph.h"

#include <chrono>
#include <sstream>

namespace platform {
namespace {

std::atomic<int>& LiveFakeGraphs() {
    static std::atomic<int> live{0};
    return live;
}

} // namespace

// ---- Samples ----

HRESULT FakeMediaSample::QueryInterface(const IID&, void** object) {
    if (object != nullptr) *object = nullptr;
    return E_NOINTERFACE_;
}

// The pointer leads into the sample's own vector and holds only while the sample lives. A frame of
// zero bytes still succeeds, with a null buffer.
HRESULT FakeMediaSample::GetPointer(std::uint8_t** buffer) {
    if (buffer == nullptr) return E_POINTER_;
    *buffer = bytes_.empty() ? nullptr : bytes_.data();
    return S_OK_;
}

// ---- The graph ----

FakeFilterGraph* FakeFilterGraph::Create() {
    return new FakeFilterGraph();
}

FakeFilterGraph::FakeFilterGraph() {
    ++LiveFakeGraphs();
}

FakeFilterGraph::~FakeFilterGraph() {
    // The thread must be gone first: it reads filters_ and calls a renderer whose reference is
    // dropped below.
    StopStreaming();
    for (IBaseFilter* filter : filters_)
        filter->Release();
    --LiveFakeGraphs();
}

int FakeFilterGraph::LiveGraphs() {
    return LiveFakeGraphs();
}

void FakeFilterGraph::Note(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(line);
}

HRESULT FakeFilterGraph::Planned(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = failures_.find(call);
    if (found == failures_.end()) return S_OK_;
    // The result is read before the count drops. After Fail("Stop", E_FAIL_, 2) the count goes 2,
    // 1, 0, so two Stop calls fail, the entry is erased and the third gets S_OK_.
    const HRESULT result = found->second.first;
    if (--found->second.second <= 0) failures_.erase(found);
    return result;
}

void FakeFilterGraph::SetVideoType(const CMediaType& type) {
    std::lock_guard<std::mutex> lock(mutex_);
    videoType_ = type;
}

void FakeFilterGraph::QueueFrame(std::vector<std::uint8_t> bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.push_back(std::move(bytes));
    }
    changed_.notify_all();
}

void FakeFilterGraph::QueueEvent(std::int32_t code, LONG_PTR param1, LONG_PTR param2) {
    std::lock_guard<std::mutex> lock(mutex_);
    // No notify is needed: nothing waits for events, GetEvent just looks at the queue.
    events_.push_back({code, param1, param2});
}

void FakeFilterGraph::Fail(const std::string& call, HRESULT result, int times) {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_[call] = {result, times};
}

bool FakeFilterGraph::WaitForFrames(int frames, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // delivered_ is never reset, so this is a running total: after 3 frames, waiting for 2 more
    // takes WaitForFrames(5).
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return delivered_ >= frames; });
}

int FakeFilterGraph::FramesDelivered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return delivered_;
}

std::vector<HRESULT> FakeFilterGraph::SampleResults() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sampleResults_;
}

std::vector<std::string> FakeFilterGraph::Log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

bool FakeFilterGraph::IsRunning() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ && !paused_;
}

HRESULT FakeFilterGraph::QueryInterface(const IID& iid, void** object) {
    if (object == nullptr) return E_POINTER_;
    *object = nullptr;
    // Each interface is a base with its own address, so the cast must match the id. IUnknown goes
    // out as the IGraphBuilder pointer, so repeated queries give the same identity.
    if (iid == IID_IUnknown_ || iid == IID_IGraphBuilder_) {
        *object = static_cast<IGraphBuilder*>(this);
    } else if (iid == IID_IMediaControl_) {
        *object = static_cast<IMediaControl*>(this);
    } else if (iid == IID_IMediaEventEx_) {
        *object = static_cast<IMediaEventEx*>(this);
    } else if (iid == IID_IMediaPosition_) {
        const HRESULT planned = Planned("QueryInterface(IMediaPosition)");
        Note("QueryInterface(IMediaPosition)");
        if (FAILED_(planned)) return planned;
        *object = static_cast<IMediaPosition*>(this);
    } else {
        return E_NOINTERFACE_;
    }
    AddRef();
    return S_OK_;
}

std::uint32_t FakeFilterGraph::AddRef() {
    return ++references_;
}

std::uint32_t FakeFilterGraph::Release() {
    const std::uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT FakeFilterGraph::AddFilter(IBaseFilter* filter, const wchar_t*) {
    if (filter == nullptr) return E_POINTER_;
    // This reference is the graph's own; RemoveFilter or the destructor gives it back. A filter
    // added twice is listed twice and holds two.
    filter->AddRef();
    std::lock_guard<std::mutex> lock(mutex_);
    filters_.push_back(filter);
    return S_OK_;
}

HRESULT FakeFilterGraph::RemoveFilter(IBaseFilter* filter) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = filters_.begin(); it != filters_.end(); ++it) {
        if (*it != filter) continue;
        filters_.erase(it);
        filter->Release();
        return S_OK_;
    }
    return E_INVALIDARG_;
}

HRESULT FakeFilterGraph::RenderFile(const wchar_t*, const wchar_t*) {
    CBaseVideoRenderer* renderer = nullptr;
    CMediaType type;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (IBaseFilter* filter : filters_) {
            renderer = dynamic_cast<CBaseVideoRenderer*>(filter);
            if (renderer != nullptr) break;
        }
        type = videoType_;
    }
    if (renderer == nullptr) return VFW_E_NOT_CONNECTED_;
    // Called with mutex_ free, so the renderer may use the graph's locking methods while it
    // connects.
    return renderer->ReceiveConnection(type);
}

HRESULT FakeFilterGraph::Run() {
    const HRESULT planned = Planned("Run");
    Note("Run()");
    if (FAILED_(planned)) return planned;
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = true;
    paused_ = false;
    // After Pause the thread still exists and only needs waking; once Stop has joined it, a new
    // one is started.
    if (!streaming_.joinable()) streaming_ = std::thread([this] { Stream(); });
    changed_.notify_all();
    return S_OK_;
}

HRESULT FakeFilterGraph::Pause() {
    Note("Pause()");
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = true;
    return S_OK_;
}

HRESULT FakeFilterGraph::Stop() {
    const HRESULT planned = Planned("Stop");
    Note("Stop()");
    if (FAILED_(planned)) return planned;
    StopStreaming();
    return S_OK_;
}

void FakeFilterGraph::StopStreaming() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
    }
    changed_.notify_all();
    // The streaming thread may only end itself by returning.
    if (streaming_.joinable() && streaming_.get_id() != std::this_thread::get_id()) {
        // Joined with mutex_ free, because Stream must take it again to see running_ false. A
        // Receive in progress is waited for.
        streaming_.join();
    }
}

void FakeFilterGraph::Stream() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Stopping wins over waiting frames: they stay in frames_ and go out after the next Run.
        changed_.wait(lock, [&] { return !running_ || (!paused_ && !frames_.empty()); });
        if (!running_) return;
        // The sample lives on this stack for one pass and its Release only counts, so the renderer
        // must not keep it past Receive.
        FakeMediaSample sample(std::move(frames_.front()));
        frames_.pop_front();
        CBaseVideoRenderer* renderer = nullptr;
        for (IBaseFilter* filter : filters_) {
            renderer = dynamic_cast<CBaseVideoRenderer*>(filter);
            if (renderer != nullptr) break;
        }
        // Receive may take long or call back into the graph, which would deadlock on a held
        // mutex_.
        lock.unlock();
        const HRESULT result = renderer != nullptr ? renderer->Receive(&sample) : E_FAIL_;
        lock.lock();
        // Result and count change under one lock, so a waiter that sees the count finds the result
        // too. Without a renderer the frame still counts, with E_FAIL_.
        sampleResults_.push_back(result);
        ++delivered_;
        changed_.notify_all();
    }
}

HRESULT FakeFilterGraph::GetEvent(std::int32_t* code, LONG_PTR* param1, LONG_PTR* param2,
                                  std::int32_t timeout) {
    const HRESULT planned = Planned("GetEvent");
    Note("GetEvent(" + std::to_string(timeout) + ")");
    if (FAILED_(planned)) return planned;
    if (code == nullptr || param1 == nullptr || param2 == nullptr) return E_POINTER_;
    std::lock_guard<std::mutex> lock(mutex_);
    // The timeout is only logged: an empty queue ends the call at once with E_ABORT_.
    if (events_.empty()) return E_ABORT_;
    const Event event = events_.front();
    events_.pop_front();
    *code = event.code;
    *param1 = event.param1;
    *param2 = event.param2;
    return S_OK_;
}

HRESULT FakeFilterGraph::FreeEventParams(std::int32_t code, LONG_PTR, LONG_PTR) {
    Note("FreeEventParams(" + std::to_string(code) + ")");
    return S_OK_;
}

HRESULT FakeFilterGraph::SetNotifyWindow(OAHWND window, std::int32_t message, LONG_PTR instance) {
    Note("SetNotifyWindow(" + std::to_string(window) + ", " + std::to_string(message) + ", " +
         std::to_string(instance) + ")");
    return S_OK_;
}

HRESULT FakeFilterGraph::get_Duration(REFTIME* length) {
    if (length == nullptr) return E_POINTER_;
    *length = 0.0;
    return S_OK_;
}

HRESULT FakeFilterGraph::put_CurrentPosition(REFTIME time) {
    const HRESULT planned = Planned("put_CurrentPosition");
    std::ostringstream text;
    // The stream drops trailing zeros: 1.5 is logged as put_CurrentPosition(1.5), where
    // std::to_string would write 1.500000.
    text << "put_CurrentPosition(" << time << ")";
    Note(text.str());
    if (FAILED_(planned)) return planned;
    std::lock_guard<std::mutex> lock(mutex_);
    position_ = time;
    return S_OK_;
}

HRESULT FakeFilterGraph::get_CurrentPosition(REFTIME* time) {
    if (time == nullptr) return E_POINTER_;
    std::lock_guard<std::mutex> lock(mutex_);
    *time = position_;
    return S_OK_;
}

} // namespace platform
