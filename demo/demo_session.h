// Demos as files on a desktop: where a recording is written, how a demo is
// played without touching the player's table, and which demos are kept.
#pragma once

#include <string>

#include "demo/demo.h"

namespace demo {

// Reads and checks a demo file; on failure says why, with the byte offset.
bool LoadDemoFile(const std::string& path, Demo* demo, std::string* why);

// Writes `bytes` to `path` whole or not at all (a new file beside it, then
// renamed over it). On failure says why.
bool SaveDemoFile(const std::string& path, const std::string& bytes, std::string* why);

// A folder of its own for a playback: it holds the table the demo's game
// read at start and a copy of the music, and becomes the working folder, so
// nothing the replayed game saves reaches the player's own files. Removed
// when the object goes.
class PlaybackFolder {
 public:
  PlaybackFolder() = default;
  PlaybackFolder(const PlaybackFolder&) = delete;
  PlaybackFolder& operator=(const PlaybackFolder&) = delete;
  ~PlaybackFolder();
  // `musicFrom` is the folder whose "Music.mid" is copied, when there is one.
  bool Enter(const Header& header, const std::string& musicFrom, std::string* why);

 private:
  std::string path_;
  std::string left_;
};

// Now, in UTC, as a demo's header gives it (2026-12-15T20:04:11Z).
std::string UtcNow();

// The name of a recorded game in the demos folder: the date and time it
// ended and its best round's score.
std::string DemoFileName(const std::vector<Round>& rounds);

// Keeps the newest `keep` demos of the folder and any whose round is on the
// table; removes the rest. Files that are not demos are never touched.
void PruneDemos(const std::string& folder, const Table& table, std::size_t keep);

}  // namespace demo
