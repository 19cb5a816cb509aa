// One frame of the game (the step, DrawScene off-screen and the copy to the
// window), timed without a benchmark library so the same program builds
// natively and to WebAssembly; tools/web-bench.sh runs both and compares.
// Prints microseconds per frame, the fastest of several repetitions.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench/GameFrames.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRepetitions = 7;
constexpr int kFrames = 200;

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double AttractFrame() {
  bench::EnterAttractMode();
  for (int i = 0; i < 60; ++i) bench::RunFrame();  // aliens spread out, first bombs
  double fastest = 1e30;
  for (int r = 0; r < kRepetitions; ++r) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kFrames; ++i) bench::RunFrame();
    fastest = std::min(fastest, Microseconds(Clock::now() - start) / kFrames);
    bench::ForgetRecords();
  }
  return fastest;
}

double BusyFrame() {
  double fastest = 1e30;
  for (int r = 0; r < kRepetitions; ++r) {
    Clock::duration total{};
    for (int i = 0; i < kFrames / 4; ++i) {
      bench::BuildBusyRound();
      const Clock::time_point start = Clock::now();
      bench::RunFrame();
      total += Clock::now() - start;
    }
    fastest = std::min(fastest, Microseconds(total) / (kFrames / 4));
  }
  return fastest;
}

}  // namespace

int main() {
  bench::StartGame();
  const double attract = AttractFrame();
  const double busy = BusyFrame();
  std::printf("attract %.1f\nbusy %.1f\n", attract, busy);
  return 0;
}
