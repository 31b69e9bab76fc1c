/*
 * Prepares the shared window manager for a control's test once the base fixture has reset it, and
 * withdraws the colour instance before the base fixture deletes the renderer.
 */
#include "Common/GUI/Support/ControlFixture.h"

#include "Common/GUI/GuiEffects.h"
#include "Common/GUI/WindowManager.h"

namespace gui_test {

void ControlTest::SetUp() {
    GuiTest::SetUp();
    gui::WindowManager& manager = gui::WindowManager::Instance();
    manager.GetBatches().SetColorInstance(std::make_shared<gui::TextureEffectInstance>());
    InstallFixedFont(*renderer_);
    ASSERT_TRUE(parent_.Create(gui::StyleVisible, gui::Rect(0, 0, 400, 400), nullptr, 1));
    driver_.AdvanceTimers(0.001f);
}

void ControlTest::TearDown() {
    gui::WindowManager::Instance().GetBatches().SetColorInstance(nullptr);
    GuiTest::TearDown();
}

std::int32_t ControlTest::Advance(float seconds) {
    std::int32_t fired = 0;
    // Steps matter because one AdvanceTimers call fires a timer at most once. 0.25 runs as 0.1,
    // 0.1 and about 0.05; the 1e-4 limit ignores rounding remainders.
    while (seconds > 1e-4f) {
        const float step = seconds < 0.1f ? seconds : 0.1f;
        fired += driver_.AdvanceTimers(step);
        seconds -= step;
    }
    return fired;
}

} // namespace gui_test
