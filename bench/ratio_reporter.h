// Console output of Google Benchmark, followed by the speed ratios between
// benchmarks of the same run, since only ratios mean much on a busy machine.
// With --benchmark_repetitions each side takes its fastest repetition: other
// work on the machine only ever slows a run down, and with
// --benchmark_enable_random_interleaving both sides meet the same spells.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tavlo::bench {

// The name Google Benchmark prints for a benchmark registered with UseRealTime().
inline std::string Named(const std::string& name) { return name + "/real_time"; }

struct Ratio {
    std::string label;
    std::string slower;  // benchmark names as printed
    std::string faster;
    double linearAt = 0;    // when set, also show the speed-up as a share of this
    double fasterWork = 1;  // the work of the faster benchmark, in units of the slower's
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
                const double seconds =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
                const auto [at, added] = seconds_.emplace(run.benchmark_name(), seconds);
                if (!added) {
                    at->second = std::min(at->second, seconds);
                }
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatios measured in this run:\n");
        for (const Ratio& r : ratios_) {
            const auto slow = seconds_.find(r.slower);
            const auto fast = seconds_.find(r.faster);
            if (slow == seconds_.end() || fast == seconds_.end() || fast->second <= 0) {
                continue;
            }
            const double speedup = slow->second / fast->second * r.fasterWork;
            if (r.linearAt > 0) {
                std::printf("  %-58s %7.2fx  (%.2f of linear)\n", r.label.c_str(), speedup,
                            speedup / r.linearAt);
            } else {
                std::printf("  %-58s %7.2fx\n", r.label.c_str(), speedup);
            }
        }
        std::fflush(stdout);
    }

private:
    std::vector<Ratio> ratios_;
    std::map<std::string, double> seconds_;
};

}  // namespace tavlo::bench
