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

#include "bench/Ratios.h"
#include "engine/GameEngine.h"
#include "engine/Hooks.h"
#include "game/GameState.h"
#include "game/Rounds.h"
#include "platform/headless/headless.h"
#include "platform/resource_module.h"
#include "platform/win32.h"
#include "sprites/AlienSprite.h"
#include "sprites/Sprite.h"

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 700;

// The sprites of the busy frame besides the ship and the base.
constexpr int kAliens = 20;
constexpr int kBombs = 30;
constexpr int kMissiles = 10;
constexpr int kExplosions = 8;

// The game as the engine starts it: window made, pictures loaded, attract mode.
void StartGame() {
  static bool started = false;
  if (started) return;
  started = true;
  headless::Reset();
  ConfigureGame(ModuleHandle(executableResources));
  engine->CreateMainWindow(SW_SHOWNORMAL);
}

void RunFrame() {
  ReadKeyboard();
  engine->ReadJoystick();
  StepGame();
}

// Forgets what the headless host records (sounds, MCI commands), which would
// otherwise grow with every frame.
void ForgetRecords() {
  headless::ClearSounds();
  headless::ClearMciCommands();
}

void EnterAttractMode() {
  StartGame();
  headless::ReleaseAllKeys();
  attractMode = 1;
  BeginRound();
}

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

Sprite* Explosion(Bitmap* picture, int x, int y) {
  Sprite* explosion = new Sprite(picture, screenRect, EdgeStop);
  explosion->SetFrameCount(8, TRUE);
  explosion->MoveTo(x, y);
  return explosion;
}

// A play round in full swing, built through the game's own code: Enter starts
// the round (ship and base), then aliens, their bombs, missiles and
// explosions. The same seed every time gives the same frame every time.
void BuildBusyRound() {
  crt::srand(20261215);
  headless::SetKey(VK_RETURN, true);
  attractMode = 1;
  ReadKeyboard();
  headless::SetKey(VK_RETURN, false);

  std::vector<AlienSprite*> aliens;
  for (int i = 0; i < kAliens; ++i) {
    SpawnAlien();
    aliens.push_back(static_cast<AlienSprite*>(engine->sprites.back()));
  }
  for (int i = 0; i < kBombs; ++i) {
    Sprite* bomb = aliens[i % kAliens]->SpawnChild();
    // Spread down the sky rather than all in the aliens' bellies.
    bomb->MoveTo(bomb->position.left, 120 + (i * 97) % 480);
    engine->InsertSprite(bomb);
  }
  for (int i = 0; i < kMissiles; ++i) {
    Sprite* missile = new Sprite(shipMissileBitmap, screenRect, EdgeVanish);
    missile->MoveTo(60 + i * 95, 300 + (i * 53) % 300);
    missile->SetVelocity(0, -20);
    engine->InsertSprite(missile);
  }
  for (int i = 0; i < kExplosions; ++i) {
    Bitmap* picture = i % 2 ? smallBlastBitmap : largeBlastBitmap;
    engine->InsertSprite(Explosion(picture, 80 + i * 110, 200 + (i * 71) % 400));
  }
  ForgetRecords();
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
