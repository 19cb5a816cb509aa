// Recording a game as a demo, and playing one back.
//
// The recorder sits between the layer and its host: it keeps every value the
// host hands the layer (the clock's readings, the keys' states, the events,
// the joystick, the screen's size) in the order the layer asked for them.
// Playing a demo hands the layer those values again in that order, so the
// game takes the same path on any host, by construction. Every 30 frames and
// at the end a check records the window's pixels and the game's standing;
// playback compares each one and stops at the first difference.
//
// The recorder is a seam (platform/hosts/seam.h) wrapped around the one the
// services call: a program installs it in main, tells it how to read the
// game's standing, and chooses before WinMain whether to record or to play;
// the host it links goes on showing the window and playing the sound either
// way. A program that installs nothing runs on its host alone.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "demo/format/demo_file.h"
#include "demo/format/demo_summary.h"
#include "platform/win32.h"

namespace demo {

// Puts the recorder between the services and the host. Only the first call
// installs it; until then recording and playing do nothing.
void InstallRecorder();

// Called each time the program gives the host the processor (the host's
// Idle), inside the recorder's account of that moment: a program that hands
// its recording on as the game goes (the web page) does it from here. Null
// calls nothing.
void SetIdleHook(void (*hook)());

// The game's standing, as a check sees it.
struct GameFacts {
  int score = 0;
  int lives = 0;
  int baseHitPoints = 0;
  bool roundOver = false;  // the end-of-round pause, after victory or defeat
  bool inRound = false;    // a round is played: neither the title screen nor the end-of-round pause
  Table table{};           // the five best scores as the game holds them
};
// How the checks read the game's standing; the program hands the game's own
// reader over. Without one (a test of the layer alone) it is all zeros.
void SetGameFacts(GameFacts (*read)());

struct RecordSettings {
  std::string game;      // version
  std::string build;     // "linux", "web" or "headless"
  std::string recorded;  // when, ISO 8601 in UTC
  // The language of the pictures the game is played with, "fa" or "en".
  std::string language = "fa";
  // The score table's session the game is played in (its seed is the first
  // reading of the clock: InstallClockShift), or empty.
  std::string session;
};
// Starts recording everything from this call on; ends any earlier recording
// or playback.
void StartRecording(const RecordSettings& settings);
bool Recording();
// The demo of what was recorded: complete once the window has closed;
// before that, a demo that ends now (call it only while the message queue is
// idle, as a host's Idle is). Empty when nothing is being recorded.
std::string RecordedDemo();
// The rounds finished so far in the recording or the playback.
const std::vector<Round>& FinishedRounds();

// The speeds a paced playback offers, as multiples of the speed it was played at.
constexpr std::array<int, 4> playSpeeds{1, 2, 4, 8};
bool IsPlaySpeed(int speed);

struct PlaySettings {
  // Hand out each clock reading only when as much real time has passed since
  // the start as had passed when it was recorded, divided by the speed: the
  // demo plays at its own speed or faster. Off, it plays as fast as the game
  // runs. A paced playback has a person watching it, whose keys on the host
  // act on it and never reach the game: Esc stops it, 1, 2, 3 and 4 choose
  // the speeds of playSpeeds, N skips to the next round (SkipToNextRound).
  bool paced = false;
  // Draw only what a check will see; the game makes the same calls, and the
  // same random draws, either way.
  bool drawOnlyChecked = false;
  // One of playSpeeds; another value plays at 1.
  int speed = 1;
};
void StartPlayback(const Demo& demo, const PlaySettings& settings);
bool Playing();
// Asks a playback to end: the game is sent the close it would get from the
// window's close button.
void StopPlayback();

// The speed of a paced playback, changed from the next reading on; false for
// a speed that is not one of playSpeeds, which changes nothing.
bool SetPlaybackSpeed(int speed);
int PlaybackSpeed();
// Plays on to the first frame of the next round (a round that begins after
// the one under way, if any, has ended): the frames in between run unpaced,
// unheard and unseen, and every check on the way is still compared. The frame
// the round begins in is shown, and the playback is paced again from there.
// With no round left it runs so to the demo's end.
void SkipToNextRound();
bool SkippingToNextRound();

struct PlayResult : Summary {
  bool finished = false;    // played to the demo's end
  bool outOfSync = false;   // a check or the end differed
  std::uint32_t frame = 0;  // where it went out of sync
  std::string what;         // what differed: "pixels", "score", "lives", "base", "rounds", ...
};
PlayResult PlaybackResult();

// Frames run so far in the recording or the playback, and the clock's
// reading at which the last of them began.
std::uint32_t FramesRun();
DWORD LastFrameTick();

// Back to passing everything through, as if neither had started.
void StopAll();

}  // namespace demo
