#pragma once
// What the Direct3D back end's tests share: a capable fake adapter, a focused window, effect
// files below "Effects/" in the file-system root, a clock that records its sleeps and an
// initialised renderer.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/FontTestSupport.h"
#include "Common/Engine/RenderWindow.h"
#include "Common/Engine/d3dRenderer.h"
#include "Platform/Win32/Clock.h"
#include "Support/TempDir.h"
#include "tests/Platform/Direct3D9/FakeD3DTestSupport.h"

namespace d3d_test {

// The process log sent to a file of the test's own folder; Lines() gives what was written.
class LogCapture {
public:
    LogCapture() : path_((dir_.Path() / "test.log").string()) {
        debug::LogFile& log = debug::LogFile::Instance();
        log.SetFlags(debug::LogFile::FileOutput);
        log.Open(common::FromAnsi(path_));
    }
    ~LogCapture() { debug::LogFile::Instance().close(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const {
        debug::LogFile::Instance().flush();
        std::ifstream in(path_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    testing_support::TempDir dir_;
    std::string path_;
};

// A clock that never waits: sleeps are counted.
class SleepRecorder : public platform::Clock {
public:
    SleepRecorder() { platform::SetClock(this); }
    ~SleepRecorder() override { platform::SetClock(nullptr); }
    std::int64_t PerformanceCounter() override { return 0; }
    std::int64_t PerformanceFrequency() override { return 1000; }
    std::uint32_t TimeGetTime() override { return 0; }
    void Sleep(std::uint32_t milliseconds) override { Sleeps.push_back(milliseconds); }

    std::vector<std::uint32_t> Sleeps;
};

// A minimal effect with one technique of two passes that set a few states.
inline const char* const kColoringEffect = R"(
float4x4 matWorld;
float4x4 matViewProj;
float4 vColor;
float4 avParams;
technique TechColor {
    pass P0 { ZEnable = true; CullMode = None; AlphaBlendEnable = false; }
    pass P1 { ZWriteEnable = false; }
}
)";

// The text drawer's effect: one pass drawing screen-space glyphs of the font texture.
inline const char* const kTextEffect = R"(
texture tFontTexture;
float4 TLParameters;
technique TechText {
    pass P0 { ZEnable = false; AlphaBlendEnable = true; }
}
)";

inline render::DisplaySettings WindowedSettings() {
    render::DisplaySettings settings;
    settings.Width = 640;
    settings.Height = 480;
    settings.BackBufferFormat = 3; // X8R8G8B8
    settings.DepthStencilFormat = 42;
    settings.Windowed = 1;
    return settings;
}

class D3DRendererTest : public fake_d3d_test::FakeD3DTest {
protected:
    void SetUp() override {
        FakeD3DTest::SetUp();
        poly::CreateFileSystem();
        WriteEffect("Coloring.fx", kColoringEffect);
        WriteEffect("auxtext.fx", kTextEffect);
        // The renderer's default font, loaded when its default resources are made.
        testing_support::WriteFileBytes(dir_ / "Fonts/Default.fnt",
                                        engine_test::FontBytes(engine_test::MakeTestFont()));
        const poly::MountEntry mounts[] = {{L"Effects/", L"Effects/"}, {L"Fonts/", L"Fonts/"}};
        poly::MountList(std::begin(mounts), std::end(mounts),
                        common::FromUtf8(dir_.Path().string()) + L"/");
        windowRecord_.Name = L"Main";
        platform::SetFocus(&windowRecord_);
        settings_ = WindowedSettings();
    }
    void TearDown() override {
        renderer_.reset();
        poly::CreateFileSystem();
        FakeD3DTest::TearDown();
    }

    void WriteEffect(const std::string& name, const std::string& text) {
        testing_support::WriteFileBytes(dir_ / ("Effects/" + name), text);
    }
    render::d3dRender::d3dRenderer& Init() {
        renderer_ = std::make_unique<render::d3dRender::d3dRenderer>();
        renderer_->Init(&window_, settings_);
        return *renderer_;
    }
    platform::FakeDevice9& Device() {
        return *static_cast<platform::FakeDevice9*>(renderer_->GetDevice());
    }

    testing_support::TempDir dir_;
    SleepRecorder clock_;
    platform::WindowRecord windowRecord_;
    render::RenderWindow window_{&windowRecord_};
    render::DisplaySettings settings_;
    std::unique_ptr<render::d3dRender::d3dRenderer> renderer_;
};

// Lines of a journal that start with the text.
inline std::vector<std::string> Starting(const std::vector<std::string>& journal,
                                         const std::string& start) {
    std::vector<std::string> found;
    for (const std::string& line : journal) {
        if (line.compare(0, start.size(), start) == 0) found.push_back(line);
    }
    return found;
}

} // namespace d3d_test
