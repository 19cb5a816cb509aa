// The game's frame on the headless host, set up for measuring: the game as
// the engine starts it, attract mode, and a busy play round built through the
// game's own code. Shared by the benchmarks of the native and the WebAssembly
// builds.
#pragma once

namespace bench {

constexpr int kWidth = 1000;
constexpr int kHeight = 700;

// ReadKeyboard, the joystick poll and StepGame: one frame, painted off-screen
// and copied to the window.
void RunFrame();
// Attract mode, from a started game.
void EnterAttractMode();
// A play round in full swing: ship, base, aliens, bombs, missiles and
// explosions. The same every time.
void BuildBusyRound();
// Starts the game once; later calls do nothing.
void StartGame();
// Forgets what the headless host records, which would otherwise grow with every frame.
void ForgetRecords();

}  // namespace bench
