/*
 * Checks the two text steps that narrow a benchmark run to a quick one: choosing one case per
 * benchmark from a listing with one name per line, and turning chosen names into a regular
 * expression that matches nothing else. Both tests are tables of inputs and expected results, and
 * neither runs a benchmark.
 */
#include "benchmarks/Support/Smoke.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

struct SmallestCase {
    const char* what;
    std::string listed;
    std::vector<std::string> expected;
};

TEST(BenchmarkSmoke, TakesTheSmallestCaseOfEachBenchmarkInTheOrderListed) {
    // Sizes have to compare as numbers: as text, "4/16" would come before "4/2" and "count:64"
    // before "count:8".
    const std::vector<SmallestCase> cases = {
        {"the smallest size, wherever it is listed", "BM_A/100\nBM_A/10\nBM_A/1000\n", {"BM_A/10"}},
        {"captured names are part of the benchmark; settings stay on the case",
         "BM_Load/xml/1000/iterations:1\nBM_Load/xml/10/iterations:1\n"
         "BM_Load/binary/10/iterations:1\n",
         {"BM_Load/xml/10/iterations:1", "BM_Load/binary/10/iterations:1"}},
        {"several arguments compare first to last",
         "BM_B/8/2\nBM_B/4/16\nBM_B/4/2\n",
         {"BM_B/4/2"}},
        {"named arguments and repetitions",
         "BM_C/count:64/repeats:2/real_time\n"
         "BM_C/count:8/repeats:2/real_time\n",
         {"BM_C/count:8/repeats:2/real_time"}},
        {"benchmarks without arguments each run",
         "XmlWrite/ours\nXmlWrite/native\nBareRun\n",
         {"XmlWrite/ours", "XmlWrite/native", "BareRun"}},
        {"no benchmark", "\n", {}},
    };
    for (const SmallestCase& c : cases)
        EXPECT_EQ(benchmarks::SmallestCaseOfEach(c.listed), c.expected) << c.what;
}

TEST(BenchmarkSmoke, TheFilterSelectsExactlyTheNamedCases) {
    // As the library reads a filter.
    const std::regex filter(benchmarks::ExactFilter({"BM_A/10", "BM_Load/x.ml/(1)+"}),
                            std::regex::extended);
    // regex_search accepts a match anywhere, so the filter itself must be anchored: BM_A/100 and
    // XBM_A/10 both contain BM_A/10. The BM_Load rows need the dot, brackets and plus taken
    // literally; as an operator, (1)+ would accept 11.
    const std::vector<std::pair<std::string, bool>> names = {
        {"BM_A/10", true},           {"BM_A/100", false},          {"XBM_A/10", false},
        {"BM_Load/x.ml/(1)+", true}, {"BM_Load/xxml/(1)+", false}, {"BM_Load/x.ml/11", false},
    };
    for (const auto& [name, selected] : names)
        EXPECT_EQ(std::regex_search(name, filter), selected) << name;
}

} // namespace
