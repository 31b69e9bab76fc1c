/*
 * Surrounds each test with a new recording renderer and a reset window manager. The manager is a
 * singleton, so its state would otherwise carry over between tests.
 */
#include "Common/GUI/Support/GuiTestFixture.h"

#include <memory>

#include "Common/Engine/RendererFactory.h"
#include "Common/GUI/WindowManager.h"

namespace gui_test {

void GuiTest::SetUp() {
    auto renderer = std::make_unique<RecordingRenderer>();
    // The pointer is taken before ownership moves to InstallRenderer.
    renderer_ = renderer.get();
    InstallRenderer(std::move(renderer));
    gui::WindowManager& manager = gui::WindowManager::Instance();
    manager.Reset();
    manager.GetBatches().Clear();
}

void GuiTest::TearDown() {
    gui::WindowManager& manager = gui::WindowManager::Instance();
    manager.Reset();
    // The batches' meshes and instances belong to this renderer's registries.
    manager.GetBatches().Clear();
    DeleteRenderer();
    renderer_ = nullptr;
}

} // namespace gui_test
