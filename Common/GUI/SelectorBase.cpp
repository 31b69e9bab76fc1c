#include "Common/GUI/SelectorBase.h"

#include "Common/GUI/WindowManager.h"

namespace gui {

namespace {

const MessageMapEntry kSelectorBaseMap[] = {
    {MsgLeftDown, 0, 0, Handler(&SelectorBase::OnMouseDown)},
    {0, 0, 0, nullptr},
};

} // namespace

const ClassInfo SelectorBase::kClassInfo = {&Window::kClassInfo, kSelectorBaseMap};

SelectorBase::SelectorBase() {
    list_.SetOwner(this);
}

const ClassInfo* SelectorBase::GetClassInfo() const {
    return &kClassInfo;
}

math::vec2 SelectorBase::GetItemSize(std::int32_t) const {
    return math::vec2(GetClientWidth(), GetClientHeight());
}

void SelectorBase::DrawItem(std::int32_t, const Rect&, float, std::int32_t) const {}

void SelectorBase::Draw(float depthScale) {
    DrawTexture(depthScale);
    if (selected_ == -1) return;
    DrawItem(selected_, ClientToScreen(Rect(0.0f, 0.0f, GetClientWidth(), GetClientHeight())),
             static_cast<float>(GetZOrder()) * depthScale, 0);
}

void SelectorBase::CopyProperties(Window* source) {
    Window::CopyProperties(source);
    auto* selector = dynamic_cast<SelectorBase*>(source);
    if (selector == nullptr) return;
    if (selector != this) {
        list_.CopyProperties(&selector->list_);
        WindowManager::Instance().ReplaceWindow(&selector->list_, &list_);
        selector->list_.SetHandle(0);
        selected_ = selector->selected_;
        itemInterval_ = selector->itemInterval_;
    }
    list_.SetOwner(this);
}

// The list is a part of the selector, never given AutoDelete (the resources apply it with
// AutoDelete::No and CopyProperties does not copy the flag), so its Close never deletes it. An
// optimising gcc inlines Close here and, unable to see that, warns of the delete of a member.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
void SelectorBase::ReleaseResources() {
    list_.Close();
}
#pragma GCC diagnostic pop

void SelectorBase::OnMouseDown(const Message&) {
    if (list_.IsVisible()) {
        list_.ShowByCode(1);
    } else {
        list_.ShowByCode(2);
        list_.Activate();
    }
    list_.SetFirst(0);
    list_.Layout();
}

void SelectorBase::Select(std::int32_t index) {
    selected_ = index;
    list_.ShowByCode(1);
    list_.SetFirst(0);
    list_.Layout();
    NotifyParent(20, nullptr);
}

} // namespace gui
