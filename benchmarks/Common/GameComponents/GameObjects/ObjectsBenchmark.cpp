// A mission's worth of triggers owned by two players, through every step of saving and
// loading: created, save records filled, written in both archive forms, read, restored and
// reset. Prints microseconds per object per step for 5,000, 20,000 and 50,000 triggers, how
// each step grows from 5,000 (20k/5k and 50k/5k: 1 for a step that stays linear), and the
// binary write against writing as many plain records of the same numbers.
#include <iostream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Support/ObjectLists.h"
#include "benchmarks/Support/PerObjectTable.h"
#include "benchmarks/Support/Smoke.h"

namespace {

using benchmarks::ArchiveForm;
using benchmarks::ObjectList;
using object_testing::ObjectWorld;

const std::vector<int> kCounts = {5000, 20000, 50000};

ObjectList CreateTriggers(int count) {
    ObjectList list;
    list.reserve(count);
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    for (int i = 0; i < count; ++i) {
        objects::Transformation place;
        place.SetPosition({static_cast<float>(i % 1000), 0.0f, static_cast<float>(i / 1000)});
        objects::GameObjectPtr trigger = objects::CreateGameObject(ObjectWorld::kTrigger, place);
        trigger->SetPlayer(manager.GetPlayer(1 + i % 2));
        list.push_back(std::move(trigger));
    }
    return list;
}

// Where written archives go: a buffer reserved once for the largest run, as a file's stream
// would take the bytes, so a growing string's copies are not counted as writing.
class ReservedSink : public std::streambuf {
public:
    // Every page touched once here, not by the first large write.
    ReservedSink() {
        bytes_.resize(512u << 20);
        bytes_.clear();
    }
    std::string& Bytes() { return bytes_; }

protected:
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        bytes_.append(data, static_cast<std::size_t>(count));
        return count;
    }
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            bytes_.push_back(static_cast<char>(c));
        return traits_type::not_eof(c);
    }

private:
    std::string bytes_;
};

ReservedSink& Sink() {
    static ReservedSink sink;
    return sink;
}

// The archive's bytes, in the sink until the next write.
const std::string& Write(ArchiveForm form, const ObjectList& list) {
    Sink().Bytes().clear();
    std::ostream out(&Sink());
    benchmarks::WriteObjects(form, list, out);
    return Sink().Bytes();
}

// The numbers of a trigger's record without the object: what writing costs without classes,
// pointers and save records.
struct PlainRecord {
    std::wstring Name;
    std::wstring DescName;
    std::int32_t Id = 0;
    std::int32_t PlayerId = 0;
    std::uint32_t Flags = 0;
    float Health = 0.0f;
    float Fuel = 0.0f;
    std::int32_t Ammo = 0;
    std::uint32_t AvailableOrders = 0;
    std::uint32_t EnabledOrders = 0;
    float Matrix[12] = {};
    std::int32_t Epoch = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        using boost::serialization::make_nvp;
        ar& make_nvp("Name", Name);
        ar& make_nvp("DescName", DescName);
        ar& make_nvp("Id", Id);
        ar& make_nvp("PlayerId", PlayerId);
        ar& make_nvp("Flags", Flags);
        ar& make_nvp("Health", Health);
        ar& make_nvp("Fuel", Fuel);
        ar& make_nvp("Ammo", Ammo);
        ar& make_nvp("AvailableOrders", AvailableOrders);
        ar& make_nvp("EnabledOrders", EnabledOrders);
        ar& make_nvp("Matrix", Matrix);
        ar& make_nvp("Epoch", Epoch);
    }
};

enum Step { Create, FillStep, WriteBinary, WriteXml, ReadBinary, ReadXml, RestoreStep, Reset };
const char* const kStepNames[] = {"Create",     "Fill",    "WriteBinary", "WriteXml",
                                  "ReadBinary", "ReadXml", "Restore",     "Reset"};

// One iteration runs one step over `count` triggers; what the step starts from is made with
// the clock stopped.
void BM_Step(benchmark::State& state, Step step) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        managers::ObjectManager::Instance().Reset();
        benchmarks::AddRivalPlayers();
        ObjectList list;
        std::string bytes;
        if (step != Create) list = CreateTriggers(count);
        if (step > FillStep) benchmarks::FillSaveStates(list);
        if (step == ReadBinary || step == ReadXml || step == RestoreStep || step == Reset) {
            bytes = Write(step == ReadXml ? ArchiveForm::Xml : ArchiveForm::Binary, list);
            managers::ObjectManager::Instance().Reset();
            list.clear();
            benchmarks::AddRivalPlayers();
        }
        if (step == RestoreStep || step == Reset) {
            list = benchmarks::ReadObjects(ArchiveForm::Binary, bytes);
            if (step == Reset) benchmarks::RestoreObjects(list);
        }
        state.ResumeTiming();
        switch (step) {
            case Create:
                list = CreateTriggers(count);
                break;
            case FillStep:
                benchmarks::FillSaveStates(list);
                break;
            case WriteBinary:
                benchmark::DoNotOptimize(Write(ArchiveForm::Binary, list).data());
                break;
            case WriteXml:
                benchmark::DoNotOptimize(Write(ArchiveForm::Xml, list).data());
                break;
            case ReadBinary:
                list = benchmarks::ReadObjects(ArchiveForm::Binary, bytes);
                break;
            case ReadXml:
                list = benchmarks::ReadObjects(ArchiveForm::Xml, bytes);
                break;
            case RestoreStep:
                benchmarks::RestoreObjects(list);
                break;
            case Reset:
                managers::ObjectManager::Instance().Reset();
                list.clear();
                break;
        }
        state.PauseTiming();
        managers::ObjectManager::Instance().Reset();
        list.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_WritePlain(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<PlainRecord> records(count);
    for (int i = 0; i < count; ++i) {
        records[i].Name = L"Trigger";
        records[i].DescName = ObjectWorld::kTrigger;
        records[i].Id = i + 1;
        records[i].PlayerId = 1 + i % 2;
    }
    for (auto _ : state) {
        Sink().Bytes().clear();
        std::ostream out(&Sink());
        {
            poly::BinaryOArchive archive(out);
            archive << boost::serialization::make_nvp("Records", records);
        }
        benchmark::DoNotOptimize(Sink().Bytes().data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void RegisterSteps() {
    for (int step = Create; step <= Reset; ++step) {
        auto* bench = benchmark::RegisterBenchmark(("BM_" + std::string(kStepNames[step])).c_str(),
                                                   BM_Step, static_cast<Step>(step));
        for (int count : kCounts)
            bench->Arg(count);
        bench->Unit(benchmark::kMillisecond)->MinTime(benchmarks::MinTime(0.5));
    }
    auto* plain = benchmark::RegisterBenchmark("BM_WritePlain", BM_WritePlain);
    for (int count : kCounts)
        plain->Arg(count);
    plain->Unit(benchmark::kMillisecond)->MinTime(benchmarks::MinTime(0.5));
}

} // namespace

int main(int argc, char** argv) {
    // Made and taken down inside main, while the singletons it uses exist.
    const ObjectWorld world;
    objects::RegisterArchiveTypes();
    Sink();
    RegisterSteps();
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::vector<std::string> names;
        for (const char* step : kStepNames)
            names.push_back(std::string("BM_") + step);
        benchmarks::PrintPerObjectTable(times, "microseconds per trigger per step (processor time)",
                                        benchmarks::PlainRows(names), kCounts);
        for (int count : kCounts) {
            const auto binary = benchmarks::MicrosecondsPerObject(times, "BM_WriteBinary", count);
            const auto plain = benchmarks::MicrosecondsPerObject(times, "BM_WritePlain", count);
            if (!binary || !plain) continue;
            std::cout << "binary write of " << count
                      << " triggers against as many plain records: " << *binary / *plain
                      << " (plain " << *plain << " us each)\n";
        }
    });
}
