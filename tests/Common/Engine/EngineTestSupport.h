#pragma once
// What the engine's tests share: the process-wide console renderer for one test, the debugger
// output collected, a disk folder as a file-system context, recording fakes of an effect and a
// render mesh, and an effect implementation that keeps the parameters set on it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/EffectImpl.h"
#include "Common/Engine/RenderMesh.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/Texture.h"
#include "Platform/Win32/DebugOutput.h"
#include "Support/TempDir.h"

namespace engine_test {

// A texture description with the fields the texture tests vary.
inline render::TextureDesc TextureDescOf(std::int32_t type, std::int32_t usage, std::int32_t width,
                                         std::int32_t height, std::int32_t depth,
                                         std::int32_t levels, std::int32_t format) {
    render::TextureDesc desc;
    desc.Type = type;
    desc.Usage = usage;
    desc.Width = width;
    desc.Height = height;
    desc.Depth = depth;
    desc.MipLevels = levels;
    desc.Format = format;
    return desc;
}

// The console renderer as the process-wide one while the object lives.
class ProcessRenderer {
public:
    ProcessRenderer()
        : renderer_(
              static_cast<render::ConsoleRenderer*>(CreateRenderer(render::ConsoleRendererKind))) {}
    // A console renderer of the test's own kind (recording what reaches it), taken over.
    explicit ProcessRenderer(render::ConsoleRenderer* renderer)
        : renderer_(static_cast<render::ConsoleRenderer*>(
              InstallRenderer(std::unique_ptr<render::Renderer>(renderer)))) {}
    ~ProcessRenderer() { DeleteRenderer(); }
    ProcessRenderer(const ProcessRenderer&) = delete;
    ProcessRenderer& operator=(const ProcessRenderer&) = delete;

    render::ConsoleRenderer& operator*() const { return *renderer_; }
    render::ConsoleRenderer* operator->() const { return renderer_; }

private:
    render::ConsoleRenderer* renderer_;
};

// Collects what is written to the debugger output while the object lives.
class DebugOutputCapture : public platform::DebugOutputSink {
public:
    DebugOutputCapture() { platform::SetDebugOutputSink(this); }
    ~DebugOutputCapture() override { platform::SetDebugOutputSink(nullptr); }
    void Write(const std::wstring& text) override { text_ += text; }
    const std::wstring& Text() const { return text_; }

private:
    std::wstring text_;
};

// A temporary disk folder and its file-system context.
class DiskFolder {
public:
    DiskFolder()
        : context_(poly::CreateDiskContext(common::FromUtf8(dir_.Path().string()) + L"/")) {}

    const poly::PolyContext& Context() const { return context_; }
    void Write(const std::string& name, const std::string& bytes) const {
        testing_support::WriteFileBytes(dir_ / name, bytes);
    }
    std::string Read(const std::string& name) const {
        return testing_support::ReadFileBytes(dir_ / name);
    }

private:
    testing_support::TempDir dir_;
    poly::PolyContext context_;
};

// What the recording fakes saw, in order.
using Journal = std::vector<std::string>;

// An effect implementation that writes each drawing call to a journal, followed by its name
// when it has one.
class RecordingEffectImpl : public render::EffectImpl {
public:
    RecordingEffectImpl(Journal& journal, std::int32_t passes, const std::wstring& name = L"")
        : journal_(journal), passes_(passes) {
        SetName(name);
    }
    void Load(const std::wstring& name) override { SetName(name); }
    std::int32_t Begin() override {
        Note("Begin");
        return passes_;
    }
    void BeginPass(std::int32_t pass) override { Note("BeginPass " + std::to_string(pass)); }
    void EndPass() override { Note("EndPass"); }
    void End() override { Note("End"); }

private:
    void Note(const std::string& call) {
        journal_.push_back(GetName().empty() ? call : call + " " + common::ToUtf8(GetName()));
    }

    Journal& journal_;
    std::int32_t passes_;
};

// An effect implementation that hands out a handle per name and keeps the last value set on
// each, by name.
class ParameterRecorder : public render::EffectImpl {
public:
    void Load(const std::wstring& name) override { SetName(name); }
    std::int32_t Begin() override {
        calls.push_back("Begin");
        return 1;
    }
    render::EffectHandle GetParameterByName(const std::wstring& name) override {
        return Handle("parameter " + common::ToUtf8(name));
    }
    render::EffectHandle GetTechniqueByName(const std::wstring& name) override {
        return Handle("technique " + common::ToUtf8(name));
    }
    void SetTechnique(render::EffectHandle technique) override {
        calls.push_back("technique " + std::to_string(technique));
    }
    void SetVector(render::EffectHandle parameter, const math::vec4& value) override {
        vectors[names_.at(parameter)] = value;
        calls.push_back("set " + names_.at(parameter));
    }
    void SetVector3(render::EffectHandle parameter, const math::vec3& value) override {
        vectors3[names_.at(parameter)] = value;
        calls.push_back("set " + names_.at(parameter));
    }
    void SetMatrix(render::EffectHandle parameter, const math::mat4x4& value) override {
        matrices[names_.at(parameter)] = value;
        calls.push_back("set " + names_.at(parameter));
    }
    void SetTexture(render::EffectHandle parameter, render::TexturePtr value) override {
        textures[names_.at(parameter)] = value;
        calls.push_back("set " + names_.at(parameter));
    }
    void SetVectorArray(render::EffectHandle parameter, const math::vec4* values,
                        std::int32_t count) override {
        vectorArrays[names_.at(parameter)].assign(values, values + count);
        calls.push_back("set " + names_.at(parameter));
    }
    void SetFloat(render::EffectHandle parameter, float value) override {
        floats[names_.at(parameter)] = value;
        calls.push_back("set " + names_.at(parameter));
    }

    std::vector<std::string> calls;
    std::map<std::string, math::vec4> vectors;
    std::map<std::string, math::vec3> vectors3;
    std::map<std::string, math::mat4x4> matrices;
    std::map<std::string, render::TexturePtr> textures;
    std::map<std::string, std::vector<math::vec4>> vectorArrays;
    std::map<std::string, float> floats;

private:
    render::EffectHandle Handle(const std::string& name) {
        const auto handle = static_cast<render::EffectHandle>(names_.size() + 100);
        names_[handle] = name;
        return handle;
    }
    std::map<render::EffectHandle, std::string> names_;
};

// A render mesh of a given vertex count that writes its streams and draws to a journal.
class RecordingMesh : public render::RenderMesh {
public:
    RecordingMesh(Journal& journal, std::string name, std::int32_t vertices = 3)
        : journal_(journal), name_(std::move(name)), vertices_(vertices) {}
    void SetStreams(const render::MeshSubset&) override { journal_.push_back("Streams " + name_); }
    void Draw(const render::MeshSubset&) override { journal_.push_back("Draw " + name_); }
    std::int32_t GetVertexCount() const override { return vertices_; }
    std::int32_t GetIndexCount() const override { return 0; }
    std::int32_t GetPrimitiveType() const override { return geometry::TriangleList; }
    render::MeshSubset GetWholeSubset() const override {
        return render::MakeWholeSubset(geometry::TriangleList, vertices_, 0);
    }
    void Prepare() override {}
    render::VertexLock LockVertices(std::int32_t, std::int32_t) override { return {}; }
    void UnlockVertices() override {}
    render::IndexLock LockIndices(std::int32_t, std::int32_t) override { return {}; }
    void UnlockIndices() override {}
    void SetFormat(std::uint32_t, std::int32_t, std::int32_t) override {}

private:
    Journal& journal_;
    std::string name_;
    std::int32_t vertices_;
};

} // namespace engine_test
