// Saving and loading a mission's worth of units that each carry three queued orders, two of
// them aimed at another unit, against the same units without orders, through the same steps.
// Save: save records filled, then the list written; load: the list read, the records applied,
// links restored and the tick ended. Prints microseconds per unit for 5,000, 20,000 and 50,000
// units in both forms, how each grows from 5,000 (1: linear), and the ratio to the units without
// orders. The targets pair the units up: an archive reads a target where it first meets it, so
// a long chain of units aiming at the next would nest that deep on load.
#include <iomanip>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitWorld.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

using Objects = std::vector<objects::GameObjectPtr>;

const int kCounts[] = {5000, 20000, 50000};

enum Kind { Ordered, Plain };
enum Form { Binary, Xml };
enum Step { Save, Load };

Objects Make(Kind kind, int count) {
    Objects list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        const math::vec3 place{static_cast<float>(i % 1000), 0.0f, static_cast<float>(i / 1000)};
        list.push_back(unit_testing::UnitWorld::MakeTruck(place));
    }
    if (kind == Ordered) {
        using namespace objects;
        for (int i = 0; i < count; ++i) {
            GameObject& unit = *list[i];
            const GameObjectPtr& partner = list[(i ^ 1) < count ? (i ^ 1) : i];
            unit.MicroAICommands.push_back(
                new ChangeDislocationCommand(11, {{1.0f, 0.0f, 2.0f}, 0.0f}, order_types::kScript));
            unit.MicroAICommands.push_back(
                new AttackObjectCommand(14, {partner, {0.0f, 1.0f, 0.0f}}, order_types::kScript));
            unit.MicroAICommands.push_back(
                new FollowCommand(41, {partner, 10.0f}, order_types::kScript));
        }
    }
    return list;
}

// The orders' targets and the units' crews hold each other: queues go first, then the links.
void Drop(Objects& list) {
    for (const auto& object : list)
        object->MicroAICommands.clear();
    for (const auto& object : list)
        object->Deactivate();
    list.clear();
    managers::ObjectManager::Instance().Reset();
}

// Counts what a save writes and keeps none of it: a mission's XML of 50,000 manned units runs
// to gigabytes, whose copies in a growing string would be measured instead of the archive.
class CountingSink : public std::streambuf {
public:
    std::size_t Count() const { return count_; }

protected:
    std::streamsize xsputn(const char*, std::streamsize count) override {
        count_ += static_cast<std::size_t>(count);
        return count;
    }
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) ++count_;
        return traits_type::not_eof(c);
    }

private:
    std::size_t count_ = 0;
};

template <class Stream>
void WriteTo(Stream& out, Form form, const Objects& list) {
    if (form == Binary) {
        poly::BinaryOArchive archive(out);
        archive << boost::serialization::make_nvp("Objects", list);
    } else {
        poly::XmlOArchive archive(out);
        archive << boost::serialization::make_nvp("Objects", list);
    }
}

std::string Write(Form form, const Objects& list) {
    std::ostringstream out;
    WriteTo(out, form, list);
    return out.str();
}

std::size_t WriteAndCount(Form form, const Objects& list) {
    CountingSink sink;
    std::ostream out(&sink);
    WriteTo(out, form, list);
    return sink.Count();
}

Objects Read(Form form, const std::string& bytes) {
    Objects list;
    if (form == Binary) {
        poly::BinaryIArchive archive(bytes.data(), bytes.size());
        archive >> boost::serialization::make_nvp("Objects", list);
    } else {
        poly::XmlIArchive archive(bytes.data(), bytes.size());
        archive >> boost::serialization::make_nvp("Objects", list);
    }
    return list;
}

void BM_SaveLoad(benchmark::State& state, Kind kind, Form form, Step step) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Objects list = Make(kind, count);
        std::string bytes;
        if (step == Load) {
            for (const auto& object : list)
                object->FillSaveState();
            bytes = Write(form, list);
            Drop(list);
        }
        state.ResumeTiming();
        if (step == Save) {
            for (const auto& object : list)
                object->FillSaveState();
            benchmark::DoNotOptimize(WriteAndCount(form, list));
            for (const auto& object : list)
                object->ReleaseSaveState();
        } else {
            list = Read(form, bytes);
            for (const auto& object : list)
                object->RestoreFromSaveState();
            for (const auto& object : list) {
                object->RestoreLinks();
                object->EndTick();
            }
        }
        benchmark::DoNotOptimize(bytes.data());
        state.PauseTiming();
        Drop(list);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

const char* Name(Kind kind, Form form, Step step) {
    static const char* const names[2][2][2] = {
        {{"BM_OrderedSaveBinary", "BM_OrderedLoadBinary"},
         {"BM_OrderedSaveXml", "BM_OrderedLoadXml"}},
        {{"BM_PlainSaveBinary", "BM_PlainLoadBinary"}, {"BM_PlainSaveXml", "BM_PlainLoadXml"}}};
    return names[kind][form][step];
}

void Register() {
    for (Kind kind : {Ordered, Plain}) {
        for (Form form : {Binary, Xml}) {
            for (Step step : {Save, Load}) {
                auto* bench = benchmark::RegisterBenchmark(Name(kind, form, step), BM_SaveLoad,
                                                           kind, form, step);
                for (int count : kCounts)
                    bench->Arg(count);
                bench->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Made and taken down inside main, while the singletons it uses exist.
    const unit_testing::UnitWorld world;
    Register();
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        auto perObject = [&](const std::string& name, int count) -> double {
            const auto time = times.Time(name + "/" + std::to_string(count));
            return time ? *time / count / 1e3 : -1.0;
        };
        std::cout << "\nmicroseconds per unit (processor time); Ordered: three queued orders each\n"
                  << std::setw(24) << "step";
        for (int count : kCounts)
            std::cout << std::setw(10) << count;
        std::cout << std::setw(10) << "20k/5k" << std::setw(10) << "50k/5k"
                  << "   ordered/plain at 5k, 20k, 50k\n";
        for (Form form : {Binary, Xml}) {
            for (Step step : {Save, Load}) {
                const std::string ordered = Name(Ordered, form, step);
                const std::string plain = Name(Plain, form, step);
                for (const std::string& name : {ordered, plain}) {
                    std::cout << std::setw(24) << name << std::fixed << std::setprecision(3);
                    for (int count : kCounts)
                        std::cout << std::setw(10) << perObject(name, count);
                    const double base = perObject(name, 5000);
                    std::cout << std::setw(10) << perObject(name, 20000) / base << std::setw(10)
                              << perObject(name, 50000) / base;
                    if (name == ordered) {
                        std::cout << "   ";
                        for (int count : kCounts)
                            std::cout << std::setw(8)
                                      << perObject(ordered, count) / perObject(plain, count);
                    }
                    std::cout << "\n";
                }
            }
        }
    });
}
