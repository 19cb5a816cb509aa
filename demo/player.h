// Playing a demo file, the one way every program does it: read and check the
// file, give the replay a folder of its own, run the game under the playback,
// and tell how it ended ("out of sync at frame 212 (pixels)", "stopped at
// frame 90").
//
// Settings that change how the demo is handed out (its pace and speed, what
// is drawn) are PlaySettings; a program's controls while it plays (from its
// idle hook, or a page's buttons) are methods here.
#pragma once

#include <functional>
#include <string>

#include "demo/demo.h"

namespace demo {

class Player {
 public:
  enum class Ending {
    Unreadable,  // not a demo this version can play: nothing ran
    NoFolder,    // the replay's folder could not be made: nothing ran
    InSync,      // played to its end, every check matched
    OutOfSync,   // a check or the end differed
    Stopped,     // ended early by the person watching: Esc, the window's close or Stop
    Unfinished,  // the game ended first, by itself
  };

  Player() = default;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // `musicFrom` is the folder whose "Music.mid" the replay hears, or empty.
  // `game` runs the program once, from WinMain to its end, and returns its
  // exit code. The recorder must be installed.
  Ending Play(const std::string& path, const std::string& musicFrom, const PlaySettings& settings,
              const std::function<int()>& game);

  // While it plays: the speed (one of playSpeeds; false for another, which
  // changes nothing), on to the next round's first frame, and the end.
  bool SetSpeed(int speed) { return SetPlaybackSpeed(speed); }
  int Speed() const { return PlaybackSpeed(); }
  void NextRound() { SkipToNextRound(); }
  bool SkippingToNextRound() const { return demo::SkippingToNextRound(); }
  void Stop() { StopPlayback(); }

  // Why it did not play, or how it went out of sync or ended early; empty in sync.
  const std::string& Failure() const { return failure_; }
  // The demo's header, once it was read.
  const Header& DemoHeader() const { return demo_.header; }
  const PlayResult& Result() const { return result_; }
  int GameExitCode() const { return gameExitCode_; }
  // The summary line (SummaryJson) of what was played.
  std::string SummaryLine() const;

 private:
  Demo demo_;
  PlayResult result_;
  int gameExitCode_ = 0;
  std::string failure_;
};

}  // namespace demo
