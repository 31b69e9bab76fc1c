/*
 * Passes each progress report to the sink set at the time of the call, and answers in its place
 * when there is none.
 */
#include "Common/BaseComponents/Common/Progress.h"

#include "Common/BaseComponents/Common/Singleton.h"

namespace common {

void BasicProgress::GetRange(double& minimum, double& maximum) {
    minimum = 0.0;
    maximum = 100.0;
}

Progress& Progress::Instance() {
    return Singleton<Progress>::Instance();
}

void Progress::SetRange(double minimum, double maximum) {
    if (sink_ != nullptr) sink_->SetRange(minimum, maximum);
}

void Progress::GetRange(double& minimum, double& maximum) {
    if (sink_ != nullptr) {
        sink_->GetRange(minimum, maximum);
        return;
    }
    // The same range as BasicProgress gives by default, so both outputs are set without a sink
    // too.
    minimum = 0.0;
    maximum = 100.0;
}

void Progress::SetText(const std::wstring& text) {
    if (sink_ != nullptr) sink_->SetText(text);
}

bool Progress::SetPos(double position) {
    // Without a sink the position counts as accepted, so an operation that checks the answer runs
    // unchanged.
    return sink_ != nullptr ? sink_->SetPos(position) : true;
}

void Progress::Reset() {
    if (sink_ != nullptr) sink_->Reset();
}

void Progress::Start(const std::wstring& text) {
    if (sink_ != nullptr) sink_->Start(text);
}

} // namespace common
