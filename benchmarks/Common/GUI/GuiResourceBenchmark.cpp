// Costs of GUI resource files as dialogs grow: dialogs of 1,000 and 10,000 controls of every
// resource class in turn.
// - Load/xml, Load/binary: the dialog read from its file (the file made once beforehand);
// - Create: every control of the dialog made under one parent window, then closed again;
// - CreatePlain, the reference: as many plain windows of the window core made and closed the
//   same way, each of the control's rectangle and style (the least any control costs).
// The counter "per_control" is the time per control: about constant while a cost grows
// linearly; the lines printed last give it and its growth from 1,000 to 10,000 controls, and
// Create against CreatePlain. Aim: Create grows no more than CreatePlain.
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/Engine/FontResource.h"
#include "Common/Engine/FontTable.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GUI/GuiArchiveTypes.h"
#include "Common/GUI/Resources/ButtonResources.h"
#include "Common/GUI/Resources/ListResources.h"
#include "Common/GUI/Resources/PictureResources.h"
#include "Common/GUI/Resources/ProgressBarResource.h"
#include "Common/GUI/Resources/ScrollResources.h"
#include "Common/GUI/Resources/SelectorResources.h"
#include "Common/GUI/Resources/WindowResources.h"
#include "Common/GUI/Window.h"
#include "Common/GUI/WindowManager.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

using benchmarks::RatioReporter;

// One control of the class the index picks, with a few values of its own.
std::unique_ptr<gui::ControlResource> MixedControl(std::int32_t i) {
    // The index modulo 18 picks the class, so the mix hardly depends on the dialog's size: 1,000 =
    // 55 * 18 + 10 gives the first ten classes 56 controls each and the other eight 55, and 10,000
    // gives 556 and 555. That keeps the cost per control comparable between the two sizes.
    std::unique_ptr<gui::ControlResource> control;
    switch (i % 18) {
        case 0:
            control = std::make_unique<gui::ControlResource>();
            break;
        case 1:
            control = std::make_unique<gui::PictureResource>();
            break;
        case 2: {
            auto composite = std::make_unique<gui::CompositePictureResource>();
            // Resources with a list of their own get a few default entries, so that the nested
            // elements are part of the measured work too.
            composite->List.resize(2);
            control = std::move(composite);
            break;
        }
        case 3: {
            auto label = std::make_unique<gui::LabelResource>();
            // The index makes each caption different: "Label 3", "Label 21" and so on.
            label->Caption = L"Label " + std::to_wstring(i);
            control = std::move(label);
            break;
        }
        case 4:
            control = std::make_unique<gui::ProgressBarResource>();
            break;
        case 5:
            control = std::make_unique<gui::ButtonResource>();
            break;
        case 6:
            control = std::make_unique<gui::ScrollListResource>();
            break;
        case 7:
            control = std::make_unique<gui::SliderResource>();
            break;
        case 8:
            control = std::make_unique<gui::ScrollBarResource>();
            break;
        case 9:
            control = std::make_unique<gui::ListBoxResource>();
            break;
        case 10:
            control = std::make_unique<gui::EditBoxResource>();
            break;
        case 11:
            control = std::make_unique<gui::ComboBoxResource>();
            break;
        case 12: {
            auto multi = std::make_unique<gui::MultiButtonResource>();
            multi->Items.resize(3);
            control = std::move(multi);
            break;
        }
        case 13: {
            auto check = std::make_unique<gui::CheckControlResource>();
            check->Items.resize(2);
            control = std::move(check);
            break;
        }
        case 14:
            control = std::make_unique<gui::SelectorListResource>();
            break;
        case 15:
            control = std::make_unique<gui::SelectorBaseResource>();
            break;
        case 16: {
            auto colors = std::make_unique<gui::ColorSelectorResource>();
            colors->Items.resize(4);
            control = std::move(colors);
            break;
        }
        // Reached for remainder 17 only. As the default it also ensures that control is set before
        // the common fields below are written through it.
        default: {
            auto texts = std::make_unique<gui::TextSelectorResource>();
            texts->Items.resize(4);
            control = std::move(texts);
            break;
        }
    }
    // Controls stand in 100 columns 10 apart, each 8 wide: control 237 gets x = 370 and spans 370
    // to 378. The last column ends at 998, inside the 1,024 wide parent; controls whose indices
    // differ by a multiple of 100 share a place.
    const float x = static_cast<float>(i % 100) * 10;
    control->Rectangle = gui::Rect(x, 0, x + 8, 8);
    control->Style = gui::StyleVisible | gui::StyleChild;
    // The index doubles as the id, so ids are unique within a dialog.
    control->ControlId = static_cast<std::uint32_t>(i);
    return control;
}

std::unique_ptr<gui::DialogResource> MixedDialog(std::int32_t count) {
    // The dialog owns its controls and keeps them in index order; the same count gives the same
    // dialog in every benchmark.
    auto dialog = std::make_unique<gui::DialogResource>();
    for (std::int32_t i = 0; i < count; ++i)
        dialog->Controls.push_back(MixedControl(i));
    return dialog;
}

template <class Archive>
std::string SaveFile(const gui::DialogResource& dialog) {
    std::ostringstream out;
    {
        // The inner block destroys the archive before the string is taken, so anything it writes
        // on destruction is included.
        Archive archive(out);
        gui::SaveDialog(archive, "Dialog", dialog);
    }
    return out.str();
}

void PerControl(benchmark::State& state) {
    // The flags turn the count into time / (iterations * count). With 1,000 controls, 10
    // iterations taking 0.02 s give 0.02 / 10,000 = 2 microseconds per control.
    state.counters["per_control"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class OArchive, class IArchive>
void BM_Load(benchmark::State& state) {
    // Comes before both saving and loading, since the dialog holds its controls through the base
    // class and the archives have to deal with the derived ones.
    gui::RegisterArchiveTypes();
    const std::string file =
        SaveFile<OArchive>(*MixedDialog(static_cast<std::int32_t>(state.range(0))));
    for (auto _ : state) {
        // The archive reads from the string's own memory, so file has to outlive it. The name
        // "Dialog" matches the one SaveFile wrote.
        IArchive archive(file.data(), file.size());
        // The loaded dialog is destroyed at the end of each iteration, so freeing its controls is
        // part of the measured time.
        auto dialog = gui::LoadDialog(archive, "Dialog");
        benchmark::DoNotOptimize(dialog.get());
    }
    PerControl(state);
}

void BM_Create(benchmark::State& state) {
    if (::GetRenderer() == nullptr) CreateRenderer(render::ConsoleRendererKind);
    // A font with a single 8 by 16 glyph is entered as "Default" before the controls are made.
    // This and building the dialog stay outside the timed loop.
    render::FontResource font = render::FontResource::MakeEmpty();
    font.Glyphs = {math::vec4(0, 0, 8, 16)};
    font.Tables.resize(1);
    font.SizeFactor = 1.0f;
    ::GetRenderer()->GetFontTable().GetEntries().emplace(L"Default",
                                                         render::FontEntry(std::move(font)));
    const auto dialog = MixedDialog(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        gui::Window parent;
        parent.Create(gui::StyleVisible, gui::Rect(0, 0, 1024, 768), nullptr, 0);
        // Selectors do not delete themselves when closed.
        std::vector<gui::Window*> kept;
        for (const auto& control : dialog->Controls) {
            // The resource is only read here, so one dialog serves every iteration.
            gui::Window* window = control->CreateControl(&parent);
            // Ownership is sorted out before closing, because a window that deletes itself can no
            // longer be asked afterwards. A null result is skipped.
            if (window != nullptr && !window->GetAutoDelete()) kept.push_back(window);
        }
        // Closing comes before the deletes below, so that the parent does not meet freed children
        // while it closes.
        parent.Close();
        for (gui::Window* window : kept)
            delete window;
    }
    // The window manager is shared by all runs in the process, so it is reset once the loop is
    // over.
    gui::WindowManager::Instance().Reset();
    PerControl(state);
}

void BM_CreatePlain(benchmark::State& state) {
    // Serves only as the source of styles, rectangles and ids, so that the windows match those of
    // BM_Create in number and place.
    const auto dialog = MixedDialog(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        gui::Window parent;
        parent.Create(gui::StyleVisible, gui::Rect(0, 0, 1024, 768), nullptr, 0);
        for (const auto& control : dialog->Controls) {
            auto* window = new gui::Window();
            window->Create(control->Style, control->Rectangle, &parent,
                           static_cast<std::int32_t>(control->ControlId));
            // With this set, closing the parent frees the window, which is why the new above has
            // no delete. Without it each iteration would leak every window it made.
            window->SetAutoDelete(true);
        }
        parent.Close();
    }
    gui::WindowManager::Instance().Reset();
    PerControl(state);
}

// main looks the times up by these names with the argument appended, as in "BM_Load/xml/1000"; a
// changed name or argument has to be changed there too.
BENCHMARK_TEMPLATE(BM_Load, poly::XmlOArchive, poly::XmlIArchive)
    ->Name("BM_Load/xml")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Load, poly::BinaryOArchive, poly::BinaryIArchive)
    ->Name("BM_Load/binary")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Create)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreatePlain)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

// The lambda gets the reporter with the collected times and prints the summary from them.
int main(int argc, char** argv) {
    RatioReporter reporter;
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const RatioReporter& times) {
        std::cout << "\nper control, and growth from 1,000 to 10,000 controls (1 = linear):\n";
        for (const char* name : {"BM_Load/xml", "BM_Load/binary", "BM_Create", "BM_CreatePlain"}) {
            const auto small = times.Time(std::string(name) + "/1000");
            const auto large = times.Time(std::string(name) + "/10000");
            // A run without a time, for example one left out by a filter, drops its line instead
            // of being dereferenced.
            if (!small || !large) continue;
            // Each time is divided by its own control count before comparing: 2,000,000 ns for
            // 1,000 controls and 30,000,000 ns for 10,000 give 2,000 and 3,000 ns per control, a
            // growth of 1.5.
            std::cout << "  " << name << ": " << *small / 1000 << " ns, " << *large / 10000
                      << " ns; growth " << (*large / 10000) / (*small / 1000) << "\n";
        }
        // Both runs of a pair have the same number of controls, so their times compare directly
        // without dividing by it.
        for (const char* count : {"1000", "10000"}) {
            times.PrintRatio(std::string("Create against CreatePlain, ") + count + " controls",
                             std::string("BM_Create/") + count,
                             std::string("BM_CreatePlain/") + count);
        }
    });
}
