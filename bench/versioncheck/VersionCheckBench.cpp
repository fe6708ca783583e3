// Request building and reply parsing, beside json-c's bare parse of the same reply.
#include "updater/versioncheck/VersionCheckOutcome.h"
#include "updater/versioncheck/VersionCheckRequest.h"
#include "updater/versioncheck/VersionReplyParser.h"

#include <benchmark/benchmark.h>
#include <json-c/json.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// The slashes stay escaped as \/ because the literals are raw, so a JSON parser has to unescape
// them. The parse benchmarks share this text, which keeps their ratio a comparison over the same
// bytes.
const std::string kReply =
    R"({ "ErrCode": 0, "Flags": 1, "NewVer": "2.2.1700.400", "CSoftID": 2, "InstallType": 1, )"
    R"("DownloadUrl": "https:\/\/dl.orvbrowser.example\/mac\/OrvBrowser_2.2.1700.400.dmg", )"
    R"("Desp": "https:\/\/www.orvbrowser.example\/notes\/2.2.1700.400.html", "Size": "31457280", )"
    R"("Hash": "5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03", )"
    R"("Sign": "MEUCIQDx", "File": "OrvBrowser_2.2.1700.400.dmg" })";

void BM_BuildRequest(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            orv::VersionCheckRequest::text(100608, "2.1.1620.400", "20480512"));
    }
}
BENCHMARK(BM_BuildRequest);

void BM_ParseReply(benchmark::State& state) {
    // Built once before the loop, so copying the reply is not part of the measured time.
    const std::optional<std::string> text = kReply;
    for (auto _ : state) {
        benchmark::DoNotOptimize(orv::VersionReplyParser::parseStringValue(text));
    }
}
BENCHMARK(BM_ParseReply);

void BM_Outcome(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(orv::VersionCheckOutcome::record(false, true, 200, kReply));
    }
}
BENCHMARK(BM_Outcome);

void BM_BareJsonC(benchmark::State& state) {
    for (auto _ : state) {
        json_object* root = json_tokener_parse(kReply.c_str());
        benchmark::DoNotOptimize(root);
        // Drops the only reference and frees the tree; without it each iteration would leak one.
        // The baseline therefore includes building and freeing.
        json_object_put(root);
    }
}
BENCHMARK(BM_BareJsonC);

// Keeps each run's time per iteration so that the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Skips aggregates such as mean or stddev. With repetitions, each later run overwrites
            // the earlier one, so the last is kept.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                // Time per iteration in the run's time unit; both parse benchmarks use the default
                // unit, so it cancels out in the ratio.
                seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }
    void printRatio() const {
        const auto parse = seconds_.find("BM_ParseReply");
        const auto bare = seconds_.find("BM_BareJsonC");
        // A benchmark filter can leave out either side; then no ratio is printed. Times of 3000
        // and 2000 give 1.50.
        if (parse != seconds_.end() && bare != seconds_.end() && bare->second > 0) {
            std::printf("ratio parse/bare-json-c: %.2f\n", parse->second / bare->second);
        }
    }

  private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so anything left over ends the program
    // with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printRatio();
    return 0;
}
