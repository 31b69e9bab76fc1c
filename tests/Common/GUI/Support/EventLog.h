/*
 * Lets a test check the order of notifications across several windows, since all of them append to
 * one vector that the test owns. The windows hold that vector by reference, so it must outlive
 * them. Apart from Close, the overrides record the event without calling the base class.
 */
#pragma once
#include <string>
#include <vector>

#include "Common/GUI/Window.h"

namespace gui_test {

// A window that writes its notifications to a shared log as "<name>:<event>".
class LoggingWindow : public gui::Window {
public:
    LoggingWindow(std::vector<std::string>& log, std::string name)
        : log_(log), name_(std::move(name)) {}

    void OnFocusLost() override { Add("focus-lost"); }
    void OnFocusGained() override { Add("focus-gained"); }
    void OnCaptureLost() override { Add("capture-lost"); }
    void OnHover(bool entered) override { Add(entered ? "hover-in" : "hover-out"); }
    void OnActivated() override { Add("activated"); }
    void OnDeactivating() override { Add("deactivating"); }
    void OnDeactivated() override { Add("deactivated"); }
    // The entry is written before the base class closes the window, so it precedes anything that
    // closing logs.
    void Close() override {
        Add("close");
        gui::Window::Close();
    }
    void OnTimer(const gui::Message& message) override {
        // A message without timer data is logged as timer -1.
        const auto* data = dynamic_cast<const gui::TimerData*>(message.Data.get());
        Add("timer " + std::to_string(data != nullptr ? data->TimerId : -1));
    }
    void OnMouseMove(const gui::Message&) override { Add("move"); }

    const std::string& Name() const { return name_; }

private:
    void Add(const std::string& event) { log_.push_back(name_ + ":" + event); }
    std::vector<std::string>& log_;
    std::string name_;
};

} // namespace gui_test
