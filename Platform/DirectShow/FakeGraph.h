#pragma once
// A filter graph for tests and hosts without a decoder. A test (or host) adds the video
// renderer filter, names the type of the movie's frames, "renders" a file (the filter is
// connected with that type) and queues frames and events. Run starts a streaming thread of the
// graph's own that delivers the queued frames to the filter in order, as a decoder would; the
// events wait for GetEvent. The calls a player makes are written to the graph's log, and Stop
// and the position query can be made to fail.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/DirectShow/BaseVideoRenderer.h"
#include "Platform/DirectShow/DShow.h"

namespace platform {

// A frame's bytes as a sample.
class FakeMediaSample : public IMediaSample {
public:
    explicit FakeMediaSample(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    HRESULT QueryInterface(const IID& iid, void** object) override;
    std::uint32_t AddRef() override { return ++references_; }
    std::uint32_t Release() override { return --references_; }
    HRESULT GetPointer(std::uint8_t** buffer) override;
    std::int32_t GetSize() override { return static_cast<std::int32_t>(bytes_.size()); }
    std::int32_t GetActualDataLength() override { return GetSize(); }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t references_ = 1;
};

class FakeFilterGraph final : public IGraphBuilder,
                              public IMediaControl,
                              public IMediaEventEx,
                              public IMediaPosition {
public:
    // A new graph with one reference, the caller's.
    static FakeFilterGraph* Create();

    // ---- What a test sets and reads ----
    // The type RenderFile connects the video renderer with.
    void SetVideoType(const CMediaType& type);
    // A frame for the streaming thread (delivered in order once the graph runs).
    void QueueFrame(std::vector<std::uint8_t> bytes);
    void QueueEvent(std::int32_t code, LONG_PTR param1 = 0, LONG_PTR param2 = 0);
    // The next `times` calls fail with the result: "Stop", "QueryInterface(IMediaPosition)",
    // "GetEvent", "put_CurrentPosition", "Run".
    void Fail(const std::string& call, HRESULT result, int times = 1);
    // Waits until that many frames were delivered in all (false after the timeout).
    bool WaitForFrames(int frames, int timeoutMs = 5000);
    int FramesDelivered() const;
    // The results DoRenderSample gave, in order.
    std::vector<HRESULT> SampleResults() const;
    std::vector<std::string> Log() const;
    bool IsRunning() const;
    std::uint32_t References() const { return references_; }
    // Graphs alive in the process.
    static int LiveGraphs();

    // ---- IUnknown ----
    HRESULT QueryInterface(const IID& iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    // ---- IGraphBuilder ----
    HRESULT AddFilter(IBaseFilter* filter, const wchar_t* name) override;
    HRESULT RemoveFilter(IBaseFilter* filter) override;
    HRESULT RenderFile(const wchar_t* file, const wchar_t* playList) override;

    // ---- IMediaControl ----
    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;

    // ---- IMediaEventEx ----
    HRESULT GetEvent(std::int32_t* code, LONG_PTR* param1, LONG_PTR* param2,
                     std::int32_t timeout) override;
    HRESULT FreeEventParams(std::int32_t code, LONG_PTR param1, LONG_PTR param2) override;
    HRESULT SetNotifyWindow(OAHWND window, std::int32_t message, LONG_PTR instance) override;

    // ---- IMediaPosition ----
    HRESULT get_Duration(REFTIME* length) override;
    HRESULT put_CurrentPosition(REFTIME time) override;
    HRESULT get_CurrentPosition(REFTIME* time) override;

private:
    struct Event {
        std::int32_t code;
        LONG_PTR param1;
        LONG_PTR param2;
    };

    FakeFilterGraph();
    ~FakeFilterGraph();
    void Note(const std::string& line);
    HRESULT Planned(const std::string& call);
    void Stream();
    void StopStreaming();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<std::uint32_t> references_{1};
    std::vector<IBaseFilter*> filters_;
    CMediaType videoType_;
    std::deque<std::vector<std::uint8_t>> frames_;
    std::deque<Event> events_;
    std::map<std::string, std::pair<HRESULT, int>> failures_;
    std::vector<std::string> log_;
    std::vector<HRESULT> sampleResults_;
    int delivered_ = 0;
    // The streaming thread lives while running; paused, it holds the frames back.
    bool running_ = false;
    bool paused_ = false;
    REFTIME position_ = 0.0;
    std::thread streaming_;
};

} // namespace platform
