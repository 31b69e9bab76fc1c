#pragma once
#include <string>

namespace common {

// Whoever shows the progress of long operations (in the game a GUI progress bar).
class BasicProgress {
public:
    virtual ~BasicProgress() = default;
    virtual void SetRange(double minimum, double maximum) = 0;
    // 0 and 100 unless the sink has a range of its own.
    virtual void GetRange(double& minimum, double& maximum);
    virtual void SetText(const std::wstring& text) = 0;
    virtual bool SetPos(double position) = 0;
    virtual void Reset() = 0;
    virtual void Start(const std::wstring& text) = 0;
};

// The process-wide forwarder: long operations report their progress here without knowing
// who shows it. Without a sink every report is dropped and the queries give neutral answers
// (range 0..100, positions accepted). The console tool never sets a sink.
class Progress {
public:
    static Progress& Instance();

    // The sink is not owned; it must outlive its use here or be removed with nullptr.
    void SetSink(BasicProgress* sink) { sink_ = sink; }
    BasicProgress* GetSink() const { return sink_; }

    void SetRange(double minimum, double maximum);
    void GetRange(double& minimum, double& maximum);
    void SetText(const std::wstring& text);
    bool SetPos(double position);
    void Reset();
    void Start(const std::wstring& text);

private:
    BasicProgress* sink_ = nullptr;
};

} // namespace common
