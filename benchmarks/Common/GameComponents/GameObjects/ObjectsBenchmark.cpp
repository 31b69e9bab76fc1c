// A mission's worth of triggers owned by two players, through every step of saving and
// loading: created, save records filled, written in both archive forms, read, restored and
// reset. Prints microseconds per object per step for 5,000, 20,000 and 50,000 triggers, how
// each step grows from 5,000 (20k/5k and 50k/5k: 1 for a step that stays linear), and the
// binary write against writing as many plain records of the same numbers.
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/DescRegistration.h"
#include "Common/GameComponents/GameObjects/Descs/TriggerDesc.h"
#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Support/TempDir.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

namespace fs = std::filesystem;
using Objects = std::vector<objects::GameObjectPtr>;

const wchar_t* const kTriggerDesc = L"Triggers/mark.dsc";
const int kCounts[] = {5000, 20000, 50000};

// A data tree in a fresh temporary folder with the trigger desc under "Descs/".
class BenchmarkWorld {
public:
    BenchmarkWorld() {
        fs::create_directories(dir_ / "Media/Descs/Triggers");
        objects::RegisterDescArchiveTypes();
        objects::RegisterDescClasses();
        objects::RegisterArchiveTypes();
        poly::InitFileSystem();
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        common::FromUtf8(dir_.Path().string()) + L"/");
        DescManager::Instance().Init(true);
        descs::SaveDescXml(new objects::TriggerDesc, kTriggerDesc,
                           DescManager::Instance().GetDescsFolder());
    }
    ~BenchmarkWorld() {
        managers::ObjectManager::Instance().Reset();
        DescManager::Instance().ReleaseAll();
    }

private:
    testing_support::TempDir dir_;
};

// Two players of two alliances, the first current.
void AddPlayers() {
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    manager.Reset();
    for (std::int32_t id : {1, 2}) {
        boost::intrusive_ptr<objects::Player> player(new objects::Player);
        player->Id = id;
        player->AllianceId = id;
        manager.AddPlayer(player);
    }
    manager.SetCurrentPlayer(manager.GetPlayer(1));
}

Objects CreateTriggers(int count) {
    Objects list;
    list.reserve(count);
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    for (int i = 0; i < count; ++i) {
        objects::Transformation place;
        place.SetPosition({static_cast<float>(i % 1000), 0.0f, static_cast<float>(i / 1000)});
        objects::GameObjectPtr trigger = objects::CreateGameObject(kTriggerDesc, place);
        trigger->SetPlayer(manager.GetPlayer(1 + i % 2));
        list.push_back(std::move(trigger));
    }
    return list;
}

void Fill(const Objects& list) {
    for (const auto& object : list)
        object->FillSaveState();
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
template <class OArchive>
const std::string& Write(const Objects& list) {
    Sink().Bytes().clear();
    std::ostream out(&Sink());
    {
        OArchive archive(out);
        archive << boost::serialization::make_nvp("Objects", list);
    }
    return Sink().Bytes();
}

template <class IArchive>
Objects Read(const std::string& bytes) {
    Objects list;
    IArchive archive(bytes.data(), bytes.size());
    archive >> boost::serialization::make_nvp("Objects", list);
    return list;
}

void Restore(const Objects& list) {
    for (const auto& object : list)
        object->RestoreFromSaveState();
    for (const auto& object : list) {
        object->RestoreLinks();
        object->EndTick();
    }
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
        AddPlayers();
        Objects list;
        std::string bytes;
        if (step != Create) list = CreateTriggers(count);
        if (step > FillStep) Fill(list);
        if (step == ReadBinary || step == ReadXml || step == RestoreStep || step == Reset) {
            bytes = step == ReadXml ? Write<poly::XmlOArchive>(list)
                                    : Write<poly::BinaryOArchive>(list);
            managers::ObjectManager::Instance().Reset();
            list.clear();
            AddPlayers();
        }
        if (step == RestoreStep || step == Reset) {
            list = Read<poly::BinaryIArchive>(bytes);
            if (step == Reset) Restore(list);
        }
        state.ResumeTiming();
        switch (step) {
            case Create:
                list = CreateTriggers(count);
                break;
            case FillStep:
                Fill(list);
                break;
            case WriteBinary:
                benchmark::DoNotOptimize(Write<poly::BinaryOArchive>(list).data());
                break;
            case WriteXml:
                benchmark::DoNotOptimize(Write<poly::XmlOArchive>(list).data());
                break;
            case ReadBinary:
                list = Read<poly::BinaryIArchive>(bytes);
                break;
            case ReadXml:
                list = Read<poly::XmlIArchive>(bytes);
                break;
            case RestoreStep:
                Restore(list);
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
        records[i].DescName = kTriggerDesc;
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
        bench->Unit(benchmark::kMillisecond)->MinTime(0.5);
    }
    auto* plain = benchmark::RegisterBenchmark("BM_WritePlain", BM_WritePlain);
    for (int count : kCounts)
        plain->Arg(count);
    plain->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

} // namespace

int main(int argc, char** argv) {
    // Made and taken down inside main, while the singletons it uses exist.
    const BenchmarkWorld world;
    Sink();
    RegisterSteps();
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::cout << "\nmicroseconds per trigger per step (processor time)\n"
                  << std::setw(12) << "step";
        for (int count : kCounts)
            std::cout << std::setw(10) << count;
        std::cout << std::setw(10) << "20k/5k" << std::setw(10) << "50k/5k\n";
        auto perObject = [&](const std::string& name, int count) -> double {
            const auto time = times.Time(name + "/" + std::to_string(count));
            return time ? *time / count / 1e3 : -1.0;
        };
        for (const char* step : kStepNames) {
            const std::string name = std::string("BM_") + step;
            std::cout << std::setw(12) << step << std::fixed << std::setprecision(3);
            for (int count : kCounts)
                std::cout << std::setw(10) << perObject(name, count);
            const double base = perObject(name, 5000);
            std::cout << std::setw(10) << perObject(name, 20000) / base << std::setw(10)
                      << perObject(name, 50000) / base << "\n";
        }
        for (int count : kCounts) {
            const double plain = perObject("BM_WritePlain", count);
            std::cout << "binary write of " << count << " triggers against as many plain records: "
                      << perObject("BM_WriteBinary", count) / plain << " (plain " << plain
                      << " us each)\n";
        }
    });
}
