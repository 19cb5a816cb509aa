// vantorel-replay: runs the real game on the headless host from a start tick
// and a key script (or a seeded stream of random keys, for a soak), or from a
// demo, and writes what happened, frame by frame; verifies demos.
//
// Exit codes: 0 when every frame ran and the game closed normally (a demo:
// every check matched); 1 when the run failed or a demo went out of sync; 2
// for bad arguments, a malformed key script, or a file that is not a
// readable demo.
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "demo/format/demo_file.h"
#include "platform/resource_module.h"
#include "programs/vantorel-replay/DemoRun.h"
#include "programs/vantorel-replay/KeyScript.h"
#include "programs/vantorel-replay/Quote.h"
#include "programs/vantorel-replay/Replay.h"
#include "programs/vantorel-replay/ScriptFile.h"
#include "programs/vantorel-replay/Soak.h"

namespace {

constexpr const char* usage =
    "usage: vantorel-replay --start-tick T --frames N [--keys FILE] [--dump FILE] [--shot K:FILE.png]... "
    "[--dir DIR]\n"
    "       vantorel-replay --soak SEED --frames N [--start-tick T] [--max-sprites M] [--dump FILE] "
    "[--shot K:FILE.png]... [--dir DIR]\n"
    "       (either form may add --record FILE.vdemo [--session TOKEN] and --language fa|en)\n"
    "       vantorel-replay --demo FILE.vdemo [--dump FILE] [--shot K:FILE.png]...\n"
    "       vantorel-replay --verify FILE.vdemo\n"
    "       vantorel-replay --help\n";

// What --help adds to the usage.
constexpr const char* help =
    "\n"
    "Runs the real game on the headless host, frame by frame: from a start tick and\n"
    "a key script, from a seeded stream of random keys (a soak), or from a demo.\n"
    "\n"
    "  --start-tick T     the clock's reading at the first frame\n"
    "  --frames N         how many frames to run\n"
    "  --keys FILE        the key script (none: no key is ever held)\n"
    "  --soak SEED        random keys from this seed; --max-sprites M fails the run\n"
    "                     when the sprite list grows past M\n"
    "  --dump FILE        one line of JSON for each frame\n"
    "  --shot K:FILE.png  the window's pixels after frame K\n"
    "  --dir DIR          the game's folder (Music.mid, HiScores.dat)\n"
    "  --record FILE      also record the run as a demo\n"
    "  --session TOKEN    record it as played in the score table's session TOKEN\n"
    "                     (1 to 128 of A-Z a-z 0-9 . _ -); its seed is --start-tick\n"
    "  --language fa|en   the pictures' language of a recorded run\n"
    "  --demo FILE        play a demo, with the same dump a key script gives\n"
    "  --verify FILE      play a demo as fast as it goes and print its summary\n"
    "  --help             show this help and exit\n"
    "\n"
    "Exit status: 0 every frame ran (a demo: every check matched); 1 the run failed\n"
    "or the demo went out of sync; 2 bad arguments, a bad key script or a file\n"
    "that is not a readable demo.\n";

constexpr int exitFailed = 1;
// RunDemo compares the exit code of PlayDemo's outcome with this value, so the two must keep the
// same numbering.
constexpr int exitBadInput = 2;

// The options as given, before main acts on them. The optional members keep "not given" apart from
// a given 0, which is a valid start tick, seed or sprite limit. For the paths and the session an
// empty string means not given.
struct Arguments {
  std::optional<DWORD> startTick;
  std::optional<int> frames;
  std::optional<std::uint64_t> soakSeed;
  std::optional<std::size_t> maxSprites;
  std::string keysPath;
  std::string dumpPath;
  std::string dir;
  std::vector<replay::Shot> shots;
  std::string demoPath;  // --demo or --verify
  bool verify = false;
  std::string recordPath;
  std::string session;
  std::optional<std::string> language;  // "fa" when not given
};

// Reads a plain decimal number within lowest and highest, both included. A sign, a blank or
// trailing text gives nullopt, and so does a value too big for Number: from_chars reports the
// overflow before the range is looked at. "0" for --frames parses but falls below the lowest value
// of 1.
template <typename Number>
std::optional<Number> ParseNumber(const std::string& text, Number lowest, Number highest) {
  Number value{};
  const char* end = text.data() + text.size();
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  auto [stop, failure] = std::from_chars(text.data(), end, value);
  if (failure != std::errc{} || stop != end || value < lowest || value > highest) return std::nullopt;
  return value;
}

// Paths given on the command line are taken from where the tool was started,
// not from --dir.
std::string FromStartFolder(const std::string& path) { return std::filesystem::absolute(path).string(); }

// An argument as a message shows it: one line, whatever it holds.
std::string Shown(const std::string& text) { return replay::Quoted(text, 40); }

// One wording for a dump that cannot be opened and for one that fails at its close.
std::string CannotWriteDump(const std::string& path) { return "cannot write the dump " + Shown(path); }

// Thrown from within ParseArguments and caught in main, which prints the reason and the usage and
// exits with 2. At that point no output file has been opened.
struct BadArguments {
  std::string why;
};
// --help was given: nothing is run.
struct HelpAsked {};

// Works in two passes: the loop checks each option by itself, then the code after it checks which
// options go together. The order of options on the command line therefore does not matter for the
// combinations. When most options are repeated the last one wins, but shots add up and a second
// demo is refused.
Arguments ParseArguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Moves i onto the value, so the loop goes on after it. The next argument is taken whatever it
    // looks like: "--dump --soak" names a dump file called "--soak".
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw BadArguments{option + " needs a value"};
      return argv[++i];
    };
    // Returns the exception instead of throwing it, so that the throw stays visible at each
    // caller.
    auto bad = [&](const std::string& text) {
      return BadArguments{"bad value for " + option + ": " + Shown(text)};
    };

    // Ends the scan at once and skips the combination checks, so --help works without --frames. A
    // bad argument standing before it is still reported first.
    if (option == "--help" || option == "-h") {
      throw HelpAsked{};
    } else if (option == "--start-tick") {
      const std::string text = value();
      arguments.startTick = ParseNumber<DWORD>(text, 0, 0xFFFFFFFFu);
      if (!arguments.startTick) throw bad(text);
    } else if (option == "--frames") {
      const std::string text = value();
      arguments.frames = ParseNumber<int>(text, 1, INT_MAX);
      if (!arguments.frames) throw bad(text);
    } else if (option == "--soak") {
      const std::string text = value();
      arguments.soakSeed = ParseNumber<std::uint64_t>(text, 0, UINT64_MAX);
      if (!arguments.soakSeed) throw bad(text);
    } else if (option == "--max-sprites") {
      const std::string text = value();
      arguments.maxSprites = ParseNumber<std::size_t>(text, 0, SIZE_MAX);
      if (!arguments.maxSprites) throw bad(text);
    } else if (option == "--keys") {
      arguments.keysPath = value();
    } else if (option == "--dump") {
      arguments.dumpPath = value();
    } else if (option == "--dir") {
      arguments.dir = value();
    } else if (option == "--demo" || option == "--verify") {
      if (!arguments.demoPath.empty()) throw BadArguments{"--demo and --verify name one demo, once"};
      arguments.demoPath = value();
      arguments.verify = option == "--verify";
    } else if (option == "--record") {
      arguments.recordPath = value();
    } else if (option == "--session") {
      const std::string text = value();
      if (!demo::IsSessionToken(text)) throw bad(text);
      arguments.session = text;
    } else if (option == "--language") {
      const std::string text = value();
      // An unknown language has to stop here: main looks the same name up again and hands the
      // pointer on without a test.
      if (!ResourcesIn(text)) throw BadArguments{"--language takes fa or en, not " + Shown(text)};
      arguments.language = text;
    } else if (option == "--shot") {
      const std::string text = value();
      const std::size_t colon = text.find(':');
      // Only the first colon separates, so "12:a:b.png" means frame 12 and the path "a:b.png".
      // "12:" has no path and is refused here; ":a.png" has an empty number, which ParseNumber
      // refuses.
      if (colon == std::string::npos || colon + 1 == text.size()) throw bad(text);
      std::optional<int> frame = ParseNumber<int>(text.substr(0, colon), 1, INT_MAX);
      if (!frame) throw bad(text);
      arguments.shots.push_back(replay::Shot{*frame, text.substr(colon + 1)});
    } else {
      throw BadArguments{"unknown argument " + Shown(option)};
    }
  }

  if (!arguments.demoPath.empty()) {
    // A demo carries its own start, keys and length.
    const char* with = arguments.verify ? "--verify" : "--demo";
    if (arguments.frames || arguments.startTick || arguments.soakSeed || arguments.maxSprites ||
        !arguments.keysPath.empty() || !arguments.dir.empty() || !arguments.recordPath.empty() ||
        !arguments.session.empty() || arguments.language)
      throw BadArguments{
          std::string(with) +
          " takes no --frames, --start-tick, --soak, --keys, --dir, --record, --session or --language"};
    if (arguments.verify && (!arguments.dumpPath.empty() || !arguments.shots.empty()))
      throw BadArguments{"--verify takes no --dump or --shot; use --demo"};
    // Leaving here skips the checks of an ordinary run, so --frames is not demanded and the shots
    // are not compared with the demo's length at this point.
    return arguments;
  }
  if (!arguments.frames) throw BadArguments{"--frames is required"};
  // A session's seed is the server's: given, never the soak's by default.
  if (!arguments.session.empty() && (arguments.recordPath.empty() || !arguments.startTick))
    throw BadArguments{"--session goes with --record and --start-tick"};
  // Must come after the session check above: once the soak's default is filled in, a missing
  // --start-tick can no longer be noticed.
  if (arguments.soakSeed) {
    if (!arguments.keysPath.empty()) throw BadArguments{"--keys and --soak exclude each other"};
    // The cast keeps the low 32 bits of the seed: a seed of 4294967301 gives start tick 5, while
    // the soak itself still gets the full seed.
    if (!arguments.startTick) arguments.startTick = static_cast<DWORD>(*arguments.soakSeed);
  } else {
    if (!arguments.startTick) throw BadArguments{"--start-tick is required"};
    if (arguments.maxSprites) throw BadArguments{"--max-sprites goes with --soak"};
  }
  // A shot after the last frame would never be taken. With --frames 100, frame 100 is accepted and
  // 101 is refused.
  for (const replay::Shot& shot : arguments.shots) {
    if (shot.frame > *arguments.frames) {
      throw BadArguments{"--shot " + std::to_string(shot.frame) + " is after the last frame"};
    }
  }
  return arguments;
}

// Goes to the error stream, which keeps standard output for the help, the demo summary and the
// soak report.
void Complain(const std::string& message) { std::cerr << "vantorel-replay: " << message << "\n"; }

// Opens the dump when one is asked for; false (said) when it cannot be.
bool OpenDump(const std::string& path, std::ofstream* dump) {
  // Success without a file: the stream stays closed, and callers ask is_open() to learn whether a
  // dump is wanted.
  if (path.empty()) return true;
  dump->open(path, std::ios::binary | std::ios::trunc);
  if (*dump) return true;
  Complain(CannotWriteDump(path));
  return false;
}

// Plays or verifies a demo and returns the exit code of the program. The arguments are taken by
// reference because the paths of the shots are rewritten in place.
int RunDemo(Arguments& arguments) {
  replay::DemoSettings settings;
  settings.path = arguments.demoPath;
  settings.verify = arguments.verify;
  std::ofstream dump;
  if (!OpenDump(arguments.dumpPath, &dump)) return exitBadInput;
  if (dump.is_open()) settings.dump = &dump;
  for (replay::Shot& shot : arguments.shots) shot.path = FromStartFolder(shot.path);
  settings.shots = arguments.shots;
  replay::DemoOutcome outcome = replay::PlayDemo(settings);
  if (dump.is_open()) {
    dump.close();
    // Closing flushes what is still buffered, so a full disk may show only now. It turns a success
    // into a failure, but a demo that already failed keeps its own code and message.
    if (!dump && outcome.exitCode == 0) {
      outcome.exitCode = exitFailed;
      outcome.failure = CannotWriteDump(arguments.dumpPath);
    }
  }
  // The summary is printed for a failed verification too, ahead of the complaint.
  if (arguments.verify && !outcome.summary.empty()) std::cout << outcome.summary << std::endl;
  if (outcome.exitCode != 0) {
    // When the input itself was bad, the message starts with the demo's name; a run that failed is
    // reported without it.
    const std::string where = outcome.exitCode == exitBadInput ? Shown(arguments.demoPath) + ": " : "";
    Complain(where + outcome.failure);
  }
  return outcome.exitCode;
}

}  // namespace

// Parses the arguments, hands a demo to RunDemo, and otherwise prepares the script and the
// outputs, runs the game once and reports the first thing that matters. Everything that fails
// before the run exits with 2, and everything from the run on with 1.
int main(int argc, char** argv) {
  replay::InstallDemos();
  Arguments arguments;
  try {
    arguments = ParseArguments(argc, argv);
  } catch (const HelpAsked&) {
    std::cout << usage << help;
    return 0;
  } catch (const BadArguments& error) {
    Complain(error.why);
    std::cerr << usage;
    return exitBadInput;
  }

  if (!arguments.demoPath.empty()) return RunDemo(arguments);

  // Owned by main until the end, because ReplaySettings holds only a bare pointer to its input.
  std::unique_ptr<replay::KeyScript> script;
  if (!arguments.keysPath.empty()) {
    std::string why;
    std::optional<std::string> contents = replay::ReadScriptFile(arguments.keysPath, &why);
    if (!contents) {
      Complain("cannot read the key script " + Shown(arguments.keysPath) + ": " + why);
      return exitBadInput;
    }
    std::istringstream text(*contents);
    replay::ScriptError error;
    std::optional<replay::KeyScript> parsed = replay::KeyScript::Parse(text, &error);
    if (!parsed) {
      // The path is escaped but neither quoted nor cut, giving the usual file and line form, as in
      // "keys.txt:3: unknown word 'up'".
      Complain(replay::Escaped(arguments.keysPath) + ":" + std::to_string(error.line) + ": " + error.message);
      return exitBadInput;
    }
    script = std::make_unique<replay::KeyScript>(std::move(*parsed));
  } else {
    // No script: no key is ever held.
    std::istringstream empty;
    // The result can be used without a test: a text with no lines reaches none of Parse's
    // failures, and Parse accepts a null error.
    script = std::make_unique<replay::KeyScript>(*replay::KeyScript::Parse(empty, nullptr));
  }

  // The shots are made absolute and the dump is opened before chdir below, since a relative path
  // would otherwise land in the --dir folder.
  for (replay::Shot& shot : arguments.shots) shot.path = FromStartFolder(shot.path);
  std::ofstream dump;
  if (!OpenDump(arguments.dumpPath, &dump)) return exitBadInput;
  // The game looks for "Music.mid" and "HiScores.dat" in its working folder.
  if (!arguments.dir.empty() && chdir(arguments.dir.c_str()) != 0) {
    Complain("cannot enter " + Shown(arguments.dir));
    return exitBadInput;
  }

  if (!arguments.recordPath.empty()) arguments.recordPath = FromStartFolder(arguments.recordPath);
  const std::string language = arguments.language.value_or(std::string(defaultLanguage));
  const ResourceModule* resources = ResourcesIn(language);
  // Recording is set up before the game starts and completed by FinishRecording after it has
  // ended.
  if (!arguments.recordPath.empty()) replay::StartRecordingRun(language, arguments.session);
  replay::ReplayOutcome outcome;
  if (arguments.soakSeed) {
    replay::SoakSettings soak;
    soak.seed = *arguments.soakSeed;
    soak.startTick = *arguments.startTick;
    soak.frames = *arguments.frames;
    // Without --max-sprites the limit keeps the default of SoakSettings.
    if (arguments.maxSprites) soak.spriteLimit = *arguments.maxSprites;
    soak.dump = dump.is_open() ? &dump : nullptr;
    soak.shots = arguments.shots;
    soak.resources = resources;
    replay::SoakReport report = replay::RunSoak(soak);
    // Printed whatever the outcome, so a failed soak leaves its report as well.
    replay::PrintSoakReport(soak, report, std::cout);
    outcome = report.outcome;
  } else {
    replay::ReplaySettings settings;
    settings.startTick = *arguments.startTick;
    settings.frames = *arguments.frames;
    settings.input = script.get();
    settings.dump = dump.is_open() ? &dump : nullptr;
    settings.shots = arguments.shots;
    settings.resources = resources;
    outcome = replay::RunReplay(settings);
  }

  // A dump that failed is reported in one wording, whether the run stopped
  // at the failed write or a buffered build only learnt of it at the close.
  if (dump.is_open()) {
    dump.close();
    // Replaces any failure of the run, unlike in RunDemo, where an earlier failure is kept.
    if (!dump) outcome.failure = CannotWriteDump(arguments.dumpPath);
  }
  if (!arguments.recordPath.empty()) {
    std::string why;
    // FinishRecording stands first in the condition so that it is called after a failed run too.
    // Its own failure is reported only when nothing went wrong earlier.
    if (!replay::FinishRecording(arguments.recordPath, &why) && outcome.failure.empty())
      outcome.failure = "cannot write the demo " + Shown(arguments.recordPath) + ": " + why;
  }
  // The text alone decides. RunReplay already turns a nonzero WinMain result or missing frames
  // into a failure text, so a game that ends with code 3 gives exit status 1 here, with the 3 in
  // the message.
  if (!outcome.failure.empty()) {
    Complain(outcome.failure);
    return exitFailed;
  }
  return 0;
}
