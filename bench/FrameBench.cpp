// One frame of the game on the headless host: ReadKeyboard, the joystick poll
// and StepGame, with the scene painted off-screen and copied to the window.
//
// Measured in attract mode and in a busy play frame, against the physical
// floor of every frame: filling the 1000 x 700 32-bit back buffer (memset) and
// copying it to the window (memcpy).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/GameFrames.h"
#include "bench/Ratios.h"
#include "engine/GameEngine.h"
#include "game/GameState.h"
#include "platform/hosts/headless/headless.h"

namespace {

using bench::BuildBusyRound;
using bench::EnterAttractMode;
using bench::ForgetRecords;
using bench::kHeight;
using bench::kWidth;
using bench::RunFrame;
using bench::StartGame;

void AttractFrame(benchmark::State& state) {
  EnterAttractMode();
  // Let the aliens spread out and drop their first bombs.
  for (int i = 0; i < 60; ++i) RunFrame();
  for (auto _ : state) {
    RunFrame();
    benchmark::ClobberMemory();
  }
  state.counters["sprites"] = static_cast<double>(engine->sprites.size());
}

void BusyFrame(benchmark::State& state) {
  StartGame();
  headless::ReleaseAllKeys();
  std::size_t sprites = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BuildBusyRound();
    sprites = engine->sprites.size();
    state.ResumeTiming();
    RunFrame();
    benchmark::ClobberMemory();
  }
  state.counters["sprites"] = static_cast<double>(sprites);
  ForgetRecords();
}

// What no frame can avoid: every byte of the back buffer written, then copied
// to the window.
void FloorFrame(benchmark::State& state) {
  std::vector<std::uint32_t> backBuffer(kWidth * kHeight), window(kWidth * kHeight);
  const std::size_t bytes = backBuffer.size() * sizeof(std::uint32_t);
  for (auto _ : state) {
    std::memset(backBuffer.data(), 0, bytes);
    benchmark::ClobberMemory();
    std::memcpy(window.data(), backBuffer.data(), bytes);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  bench::Fastest(benchmark::RegisterBenchmark("Frame/Attract", AttractFrame));
  bench::Fastest(benchmark::RegisterBenchmark("Frame/BusyPlay", BusyFrame));
  bench::Fastest(benchmark::RegisterBenchmark("Floor/memset+memcpy", FloorFrame));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const std::vector<bench::Ratio> ratios = {
      {"attract frame / floor", "Frame/Attract", "Floor/memset+memcpy", 2.5},
      {"busy play frame / floor", "Frame/BusyPlay", "Floor/memset+memcpy", 2.5},
  };
  bench::PrintRatios("One frame, ours / memset+memcpy of the frame (goal: at most the figure given)",
                     reporter, ratios);
  return 0;
}
