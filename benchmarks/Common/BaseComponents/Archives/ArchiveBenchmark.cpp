// Writes and reads 1,000,000 small records through our archives and through the library's
// own native archives in the same run, and prints how much slower ours are.
// Targets: binary within 1.2 times the native binary archives, XML within 1.3 times the
// library's XML archives. On a busy machine run it with --benchmark_repetitions=5: the ratios
// then compare the fastest run of each.
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "benchmarks/Support/RatioReporter.h"
#include "benchmarks/Support/Smoke.h"

namespace {

using boost::serialization::make_nvp;

// One serialize serves both directions, because & writes on an output archive and reads on an
// input one. The order of the fields is therefore part of the binary format. The names in make_nvp
// are what the XML archives use as tags.
struct SmallRecord {
    int Id = 0;
    float X = 0;
    float Y = 0;
    double Time = 0;
    bool Alive = false;
    std::string Name;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& make_nvp("Id", Id) & make_nvp("X", X) & make_nvp("Y", Y) & make_nvp("Time", Time);
        ar& make_nvp("Alive", Alive) & make_nvp("Name", Name);
    }
};

const std::size_t kRecords = benchmarks::Size(1000000, 10000);

// Built once, on the first call, and shared by every benchmark here, so our archives and the
// native ones handle identical data.
const std::vector<SmallRecord>& Records() {
    static const std::vector<SmallRecord> records = [] {
        std::vector<SmallRecord> result(kRecords);
        for (std::size_t i = 0; i < kRecords; ++i) {
            // Record 102, for example, has X 25.5, Y -34, Time about 10.2, Alive true and the name
            // "unit2". The cast in Y comes before the minus sign because i is unsigned and
            // negating it would wrap round to a huge number.
            result[i] = {static_cast<int>(i),
                         i * 0.25f,
                         -static_cast<float>(i) / 3,
                         i * 0.1,
                         i % 3 == 0,
                         "unit" + std::to_string(i % 100)};
        }
        return result;
    }();
    return records;
}

template <class OArchive>
std::string Write() {
    std::ostringstream out;
    {
        // The inner scope destroys the archive before the text is taken: an XML archive writes its
        // closing tag in its destructor, and without it the result would be incomplete.
        OArchive archive(out);
        archive << make_nvp("Records", Records());
    }
    return out.str();
}

// Each call starts from a new stream and an empty vector, so the time includes copying the bytes
// into the stream and growing the records. Both sides of a comparison pay this alike.
template <class IArchive>
std::vector<SmallRecord> Read(const std::string& bytes) {
    std::istringstream in(bytes);
    IArchive archive(in);
    std::vector<SmallRecord> records;
    archive >> make_nvp("Records", records);
    return records;
}

template <class OArchive>
void BM_Write(benchmark::State& state) {
    // Builds the shared records before the timed loop; otherwise the first benchmark to run would
    // be charged for making them.
    Records();
    for (auto _ : state)
        benchmark::DoNotOptimize(Write<OArchive>());
}

template <class OArchive, class IArchive>
void BM_Read(benchmark::State& state) {
    // The input is written once, outside the timed loop, by the output archive that matches
    // IArchive.
    const std::string bytes = Write<OArchive>();
    for (auto _ : state) {
        auto records = Read<IArchive>(bytes);
        // Reports an error when the count is wrong, so that a read that dropped records does not
        // pass for a fast one. Only the number is compared, not the field values.
        if (records.size() != kRecords) state.SkipWithError("records lost");
        benchmark::DoNotOptimize(records);
    }
}

// The names are keys as well as labels: main builds "<group>/ours" and "<group>/native" from its
// own table, so a renamed benchmark must be renamed there too. Both of a pair use the same unit.
BENCHMARK_TEMPLATE(BM_Write, poly::BinaryOArchive)
    ->Name("BinaryWrite/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Write, boost::archive::binary_oarchive)
    ->Name("BinaryWrite/native")
    ->Unit(benchmark::kMillisecond);
// Each reader is paired with the writer of its own family, so our format and the library's need
// not be able to read each other.
BENCHMARK_TEMPLATE(BM_Read, poly::BinaryOArchive, poly::BinaryIArchive)
    ->Name("BinaryRead/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Read, boost::archive::binary_oarchive, boost::archive::binary_iarchive)
    ->Name("BinaryRead/native")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Write, poly::XmlOArchive)
    ->Name("XmlWrite/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Write, boost::archive::xml_oarchive)
    ->Name("XmlWrite/native")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Read, poly::XmlOArchive, poly::XmlIArchive)
    ->Name("XmlRead/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Read, boost::archive::xml_oarchive, boost::archive::xml_iarchive)
    ->Name("XmlRead/native")
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmarks::RatioReporter reporter;
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::cout << "\nours / native (target):\n";
        // The first entry spells out its pair type because a list of bare braces gives the
        // compiler nothing to deduce from; the others convert to it. Each limit is the target for
        // ours divided by native: with 1.2, a native time of 100 ms allows ours 120 ms.
        for (const auto& [name, limit] : {std::pair<std::string, double>{"BinaryWrite", 1.2},
                                          {"BinaryRead", 1.2},
                                          {"XmlWrite", 1.3},
                                          {"XmlRead", 1.3}}) {
            times.PrintRatio(name, name + "/ours", name + "/native", limit);
        }
    });
}
