#pragma once
#include <gtest/gtest.h>

#include "Common/GUI/Support/RecordingRenderer.h"

namespace gui_test {

// A fresh window manager over a recording renderer for every test.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    RecordingRenderer* renderer_ = nullptr;
};

} // namespace gui_test
