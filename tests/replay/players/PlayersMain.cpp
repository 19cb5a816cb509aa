// vantorel-players: records a demo of the game played by a look-ahead player
// or by a script with a person's delays, for comparing their plausibility
// figures with real play.
//
//   vantorel-players look-ahead|human-like --seed S --frames N --record FILE.vdemo
//                    [--every K] [--lose-from F]
//
// The seed is the game's start tick, and the human-like script's delays are
// drawn from it too. --every sets how many frames the look-ahead player plays
// between two looks ahead (5); from frame --lose-from on it keeps the policy
// that does worst, so that a short run ends its round. Run it in a folder
// with the game's Music.mid.
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "programs/vantorel-replay/DemoRun.h"
#include "programs/vantorel-replay/FigureWatch.h"
#include "programs/vantorel-replay/Replay.h"
#include "tests/replay/players/HumanLikePlayer.h"
#include "tests/replay/players/LookAheadPlayer.h"

namespace {

constexpr const char* usage =
    "usage: vantorel-players look-ahead|human-like --seed S --frames N --record FILE.vdemo [--every K] "
    "[--lose-from F]\n";

std::optional<std::uint64_t> Number(const std::string& text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int Refuse(const std::string& why) {
  std::cerr << "vantorel-players: " << why << "\n" << usage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Refuse("which player?");
  const std::string which = argv[1];
  if (which != "look-ahead" && which != "human-like") return Refuse("no player " + which);
  std::optional<std::uint64_t> seed, frames, every = 5, loseFrom = std::numeric_limits<int>::max();
  std::string record;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const std::string value = argv[i + 1];
    if (option == "--seed") {
      seed = Number(value);
    } else if (option == "--frames") {
      frames = Number(value);
    } else if (option == "--every") {
      every = Number(value);
    } else if (option == "--lose-from") {
      loseFrom = Number(value);
    } else if (option == "--record") {
      record = std::filesystem::absolute(value).string();
    } else {
      return Refuse("unknown argument " + option);
    }
  }
  if (argc % 2 != 0) return Refuse("an option lacks its value");
  if (!seed || !frames || *frames < 1 || *frames > 10'000'000 || !every || *every < 1 || !loseFrom ||
      *loseFrom > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) || record.empty())
    return Refuse("--seed, --frames and --record are needed, and --every is at least 1");

  const pid_t parent = getpid();
  replay::StartRecordingRun();
  replay::ReplayOutcome outcome;
  {
    replay::FigureWatch watch;
    std::unique_ptr<replay::InputSource> player;
    if (which == "look-ahead")
      player = std::make_unique<players::LookAheadPlayer>(
          static_cast<int>(*frames), 40, static_cast<int>(*every), static_cast<int>(*loseFrom));
    else
      player = std::make_unique<players::HumanLikePlayer>(*seed, &watch);
    replay::ReplaySettings settings;
    settings.startTick = static_cast<DWORD>(*seed);
    settings.frames = static_cast<int>(*frames);
    settings.input = player.get();
    outcome = replay::RunReplay(settings);
  }
  // A look ahead ends inside the game; one that came out of it has nothing to say.
  if (getpid() != parent) _exit(1);
  std::string why;
  if (outcome.failure.empty() && !replay::FinishRecording(record, &why)) outcome.failure = why;
  if (outcome.failure.empty()) return 0;
  std::cerr << "vantorel-players: " << outcome.failure << "\n";
  return 1;
}
