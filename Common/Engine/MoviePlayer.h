#pragma once
#include <cstdint>

namespace render {

// The video renderer filter that draws a movie's frames (made by a host that plays movies).
class RenderVideoFilter;

// The movie player the renderer owns. A host that plays movies builds and runs the filter
// graph and reports it playing (SetState); the renderer stops the movie at a crash and at its
// end, and pauses frame drawing while the device is lost.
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

    MoviePlayerDS();
    virtual ~MoviePlayerDS();
    MoviePlayerDS(const MoviePlayerDS&) = delete;
    MoviePlayerDS& operator=(const MoviePlayerDS&) = delete;

    // Stops a playing movie; true when it was stopped.
    bool Stop();
    // Stops the movie and forgets the graph: no movie afterwards.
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
    // Whether frames are drawn (cleared while the device is lost).
    bool IsDrawing() const { return drawing_; }

private:
    std::int32_t options_ = KeySkip;
    State state_ = NoMovie;
    bool skipped_ = false;
    bool drawing_ = true;
};

} // namespace render
