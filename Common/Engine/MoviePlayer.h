#pragma once
#include <cstdint>

#include "Platform/DirectShow/DShow.h"
#include "Platform/Win32/Message.h"

namespace render {

class RenderVideoFilter;

// The movie player the renderer owns. A host that plays movies builds the filter graph around
// the filter of CreateVideoFilter, runs it and hands it over (AttachGraph); the player stops
// the movie on a key or at its end (or rewinds a looping one), and pauses the frame drawing
// while the device is lost.
class MoviePlayerDS {
public:
    enum State : std::int32_t {
        NoMovie = 0,
        Stopped = 1,
        Running = 2,
        Paused = 3,
    };
    enum Options : std::int32_t {
        Loop = 1,
        KeySkip = 2, // space or escape ends the movie
    };
    // The message the graph announces its events with.
    static constexpr std::uint32_t kGraphNotify = platform::WM_USER_ + 1;

    MoviePlayerDS();
    virtual ~MoviePlayerDS();
    MoviePlayerDS(const MoviePlayerDS&) = delete;
    MoviePlayerDS& operator=(const MoviePlayerDS&) = delete;

    // A skip key or the graph's notification while a movie plays; whether the message was
    // handled (a rewound looping movie answers false).
    virtual bool HandleMessage(const platform::MSG& message);
    // A new video filter in *filter (one reference, the caller's); E_FAIL for no out pointer or
    // a filter that could not be made (*filter stays null then).
    virtual platform::HRESULT CreateVideoFilter(RenderVideoFilter** filter);

    // Takes over a graph the host built and runs: holds its control and event interfaces and
    // remembers the filter (which the graph owns) for the device-loss hooks. A graph already
    // held is released first. State is Running or Paused.
    void AttachGraph(platform::IGraphBuilder* graph, RenderVideoFilter* filter, State state);
    // Stops a playing movie; true when it stopped (the graph may refuse).
    bool Stop();
    // Stops the movie, silences the graph's notifications and lets go of it: no movie.
    void Release();
    // Frame drawing stops while the device is lost and resumes after the reset.
    void OnDeviceLost();
    void OnDeviceReset();

    State GetState() const { return state_; }
    void SetState(State state) { state_ = state; }
    std::int32_t GetOptions() const { return options_; }
    void SetOptions(std::int32_t options) { options_ = options; }
    // Set when a key ended the movie.
    bool WasSkipped() const { return skipped_; }
    RenderVideoFilter* GetFilter() const { return filter_; }

private:
    bool IsPlaying() const { return state_ == Running || state_ == Paused; }
    bool OnGraphEvents();

    // Cleared at stop and release; nothing reads it.
    std::int32_t word_ = 0;
    std::int32_t options_ = KeySkip;
    RenderVideoFilter* filter_ = nullptr;
    platform::IGraphBuilder* graph_ = nullptr;
    platform::IMediaControl* control_ = nullptr;
    platform::IMediaEventEx* events_ = nullptr;
    State state_ = NoMovie;
    bool skipped_ = false;
};

} // namespace render
