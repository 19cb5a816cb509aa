// What demos cost: recording while the game plays, and verifying a recorded
// game, beside replaying the same game from its keys.
//
// The game is ten minutes (18,000 frames) of seeded random play. Verifying
// it must run at least 300 times faster than it was played; recording must
// take at most 0.1 % of a core while playing (its one real cost is the hash
// of the window's pixels once a second) and at most 50 KB a minute.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Ratios.h"
#include "demo/format/demo_file.h"
#include "programs/vantorel-replay/DemoRun.h"
#include "programs/vantorel-replay/Soak.h"

namespace {

constexpr int tenMinutes = 18000;
constexpr double frameSeconds = 0.033;

std::filesystem::path Folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantorel-demo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::perror("mkdtemp");
    return std::filesystem::path(pattern);
  }();
  return folder;
}

replay::SoakSettings TenMinutes() {
  replay::SoakSettings soak;
  soak.seed = 11;
  soak.startTick = 11;
  soak.frames = tenMinutes;
  return soak;
}

std::string Demo() {
  static const std::string path = [] {
    const std::string file = (Folder() / "ten-minutes.vdemo").string();
    replay::StartRecordingRun();
    replay::RunSoak(TenMinutes());
    std::string why;
    if (!replay::FinishRecording(file, &why)) std::fprintf(stderr, "cannot record: %s\n", why.c_str());
    return file;
  }();
  return path;
}

void PlainReplay(benchmark::State& state) {
  for (auto _ : state) replay::RunSoak(TenMinutes());
}

void RecordedReplay(benchmark::State& state) {
  for (auto _ : state) {
    replay::StartRecordingRun();
    replay::RunSoak(TenMinutes());
    std::string why;
    replay::FinishRecording((Folder() / "again.vdemo").string(), &why);
  }
}

void Verify(benchmark::State& state) {
  replay::DemoSettings settings;
  settings.path = Demo();
  settings.verify = true;
  for (auto _ : state) {
    const replay::DemoOutcome outcome = replay::PlayDemo(settings);
    if (outcome.exitCode != 0) state.SkipWithError(outcome.failure.c_str());
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(settings.path));
}

// The check taken once a second of play.
void HashWindow(benchmark::State& state) {
  std::vector<std::uint32_t> pixels(1000 * 700, 0x102030);
  for (std::size_t i = 0; i < pixels.size(); i += 7) pixels[i] = static_cast<std::uint32_t>(i);
  for (auto _ : state) benchmark::DoNotOptimize(demo::HashPixels(pixels.data(), pixels.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (chdir(Folder().c_str()) != 0) return 1;
  bench::Fastest(
      benchmark::RegisterBenchmark("Demo/PlainReplay", PlainReplay)->Unit(benchmark::kMillisecond));
  bench::Fastest(
      benchmark::RegisterBenchmark("Demo/RecordedReplay", RecordedReplay)->Unit(benchmark::kMillisecond));
  bench::Fastest(benchmark::RegisterBenchmark("Demo/Verify", Verify)->Unit(benchmark::kMillisecond));
  bench::Fastest(benchmark::RegisterBenchmark("Demo/HashWindow", HashWindow));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double played = tenMinutes * frameSeconds;
  const double verify = reporter.Nanoseconds("Demo/Verify") / 1e9;
  const double plain = reporter.Nanoseconds("Demo/PlainReplay") / 1e9;
  const double hash = reporter.Nanoseconds("Demo/HashWindow") / 1e9;
  const auto size = std::filesystem::file_size(Demo());
  std::printf("\nDemos of ten minutes of play (goals in brackets)\n");
  if (verify > 0)
    std::printf("  verify: %.3f s, %.0f times real time [>= 300], %.1f times the plain replay's speed\n",
                verify, played / verify, plain > 0 ? plain / verify : 0.0);
  if (hash > 0)
    std::printf("  recording's check once a second: %.3f ms, %.3f %% of a core [<= 0.1 %%]\n", hash * 1e3,
                hash * 100 / (frameSeconds * demo::checkEvery));
  std::printf("  size: %.1f KB, %.1f KB a minute [<= 50]\n", size / 1e3, size / 1e3 / (played / 60));
  std::filesystem::remove_all(Folder());
  return 0;
}
