/*
 * Takes one demo from file to verdict: loads it, enters a folder for the replay, runs the game
 * under playback, then turns the playback's result into an ending and a failure text.
 */
#include "demo/player.h"

#include "demo/demo_session.h"

namespace demo {

Player::Ending Player::Play(const std::string& path, const std::string& musicFrom,
                            const PlaySettings& settings, const std::function<int()>& game) {
  // The in-sync path writes no text, so an earlier call's failure has to be cleared here.
  failure_.clear();
  if (!LoadDemoFile(path, &demo_, &failure_)) return Ending::Unreadable;
  PlaybackFolder folder;
  if (!folder.Enter(demo_.header, musicFrom, &failure_)) return Ending::NoFolder;

  StartPlayback(demo_, settings);
  gameExitCode_ = game();
  result_ = PlaybackResult();
  StopAll();

  // The order of these tests ranks the endings: a mismatch outranks a stop, and a stop outranks an
  // unfinished demo.
  if (result_.outOfSync) {
    failure_ = "out of sync at frame " + std::to_string(result_.frame) + " (" + result_.what + ")";
    return Ending::OutOfSync;
  }
  if (result_.stopped) {
    failure_ = "stopped at frame " + std::to_string(result_.frames);
    return Ending::Stopped;
  }
  if (!result_.finished) {
    failure_ = "the game ended with exit code " + std::to_string(gameExitCode_) + " before the demo did";
    return Ending::Unfinished;
  }
  return Ending::InSync;
}

std::string Player::SummaryLine() const { return SummaryJson(demo_.header, result_); }

}  // namespace demo
