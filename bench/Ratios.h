// Times of the benchmarks just run, and the ratios between pairs of them.
//
// Each benchmark's time is the processor time of its fastest repetition, per
// iteration: on a machine shared with other work the wall clock and the slower
// repetitions mostly measure the neighbours.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// A console reporter that also keeps the nanoseconds per iteration of each run.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only for a terminal, so a log or a pipe gets plain text.
  RecordingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Single repetitions, or the "min" statistic of Fastest() when only
      // aggregates are reported.
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min") continue;
      const double ns = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      auto [slot, added] = nanoseconds_.emplace(run.run_name.str(), ns);
      if (!added && ns < slot->second) slot->second = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Nanoseconds per iteration, or a negative number when the benchmark did not run.
  double Nanoseconds(const std::string& name) const {
    auto found = nanoseconds_.find(name);
    return found == nanoseconds_.end() ? -1 : found->second;
  }

 private:
  std::map<std::string, double> nanoseconds_;
};

// Adds the fastest repetition to the statistics a benchmark reports.
inline benchmark::internal::Benchmark* Fastest(benchmark::internal::Benchmark* benchmark) {
  return benchmark->ComputeStatistics("min", [](const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
  });
}

struct Ratio {
  std::string label;
  std::string ours;
  std::string reference;
  double goal;  // the ratio must not exceed this; 0 for none
};

inline std::string Duration(double ns) {
  char text[32];
  if (ns >= 1e6)
    std::snprintf(text, sizeof text, "%.3f ms", ns / 1e6);
  else
    std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
  return text;
}

// Prints one line per ratio whose two benchmarks both ran; returns whether
// every goal among them was met.
inline bool PrintRatios(const char* title, const RecordingReporter& reporter,
                        const std::vector<Ratio>& ratios) {
  bool allMet = true;
  bool any = false;
  for (const Ratio& ratio : ratios) {
    const double ours = reporter.Nanoseconds(ratio.ours);
    const double reference = reporter.Nanoseconds(ratio.reference);
    if (ours < 0 || reference <= 0) continue;
    if (!any) std::printf("\n%s\n", title);
    any = true;
    const double value = ours / reference;
    std::printf("  %-44s %11s / %11s = %6.2f", ratio.label.c_str(), Duration(ours).c_str(),
                Duration(reference).c_str(), value);
    if (ratio.goal > 0) {
      const bool met = value <= ratio.goal;
      allMet = allMet && met;
      std::printf("   goal <= %.2f: %s", ratio.goal, met ? "met" : "MISSED");
    }
    std::printf("\n");
  }
  return allMet;
}

}  // namespace bench
