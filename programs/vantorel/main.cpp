// The process entry point: starts the program the way Windows starts it, with
// the executable's own resources as the module and the arguments as one
// command line. Around it, a desktop game is recorded as a demo, or a demo
// is played instead of the player's keys, as the launcher asks through the
// environment; VANTOREL_LANGUAGE=en plays with the English pictures.
// VANTOREL_SESSION and VANTOREL_SEED play a game in a score table's session
// (the page sets them); on the desktop VANTOREL_ONLINE asks a score table for
// one and offers it the rounds (the launcher's --online).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "demo/clock_shift.h"
#include "demo/demo.h"
#include "demo/demo_session.h"
#include "demo/player.h"
#include "game/DemoFacts.h"
#include "platform/resource_module.h"
#include "platform/win32.h"
#ifdef __EMSCRIPTEN__
#include "programs/vantorel-web/web_demo.h"
#else
#include "programs/vantorel/Online.h"
#endif

namespace {

#ifdef __EMSCRIPTEN__
constexpr const char* buildName = "web";
#else
constexpr const char* buildName = "linux";
#endif
constexpr int exitBadDemo = 2;
constexpr int exitOutOfSync = 1;

// Windows hands WinMain the arguments after the program name as one string;
// an argument with a blank in it is quoted so the string splits back the same.
std::string CommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    std::string argument = argv[i];
    if (argument.empty() || argument.find_first_of(" \t") != std::string::npos) {
      line += '"' + argument + '"';
    } else {
      line += argument;
    }
  }
  return line;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

int RunGame(const ResourceModule& resources, int argc, char** argv) {
  std::string commandLine = CommandLine(argc, argv);
  return WinMain(ModuleHandle(resources), nullptr, commandLine.data(), SW_SHOWNORMAL);
}

// The language the player asked for; an unknown one is said and the game's
// own is played, as a bad display setting is.
std::string ChosenLanguage() {
  const std::string language = Environment("VANTOREL_LANGUAGE");
  if (ResourcesIn(language)) return language;
  if (!language.empty())
    std::fprintf(stderr, "vantorel: VANTOREL_LANGUAGE=%s is not fa or en; playing in Persian\n",
                 language.c_str());
  return std::string(defaultLanguage);
}

#ifndef __EMSCRIPTEN__
// How many recent demos the demos folder keeps, besides those on the table.
constexpr std::size_t demosKept = 20;

// Writes the recorded game where the launcher asked; a failure is said in
// one line and changes nothing else. The demos folder keeps games: a launch
// that finished no round leaves nothing there and pushes no game out. A file
// the player named is written whatever was played.
void KeepRecording(const std::string& file, const std::string& folder) {
  if (file.empty() && demo::FinishedRounds().empty()) return;
  const std::string bytes = demo::RecordedDemo();
  if (bytes.empty()) return;
  std::string path = file;
  if (path.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    path = (std::filesystem::path(folder) / demo::DemoFileName(demo::FinishedRounds())).string();
  }
  std::string why;
  if (!demo::SaveDemoFile(path, bytes, &why)) {
    std::fprintf(stderr, "vantorel: the demo of this game was not saved in %s: %s\n", path.c_str(),
                 why.c_str());
    return;
  }
  if (file.empty()) demo::PruneDemos(folder, ReadGameFacts().table, demosKept);
}
#endif

// The speed a replay starts at; another value than the player's speeds is
// said and the demo's own is played, as a bad display setting is.
int ChosenSpeed() {
  const std::string speed = Environment("VANTOREL_SPEED");
  if (speed.empty()) return 1;
  for (int offered : demo::playSpeeds)
    if (speed == std::to_string(offered)) return offered;
  std::fprintf(stderr, "vantorel: VANTOREL_SPEED=%s is not 1, 2, 4 or 8; playing at 1\n", speed.c_str());
  return 1;
}

int PlayDemo(const std::string& path, int argc, char** argv) {
  std::error_code error;
  const std::string here = std::filesystem::current_path(error).string();
  demo::Player player;
  const demo::Player::Ending ending = player.Play(
      path, here, demo::PlaySettings{.paced = true, .drawOnlyChecked = false, .speed = ChosenSpeed()},
      // Shown with the pictures it was played with, whatever the player's own.
      [&] { return RunGame(*ResourcesIn(player.DemoHeader().language), argc, argv); });
  switch (ending) {
    case demo::Player::Ending::Unreadable:
      std::fprintf(stderr, "vantorel: %s: %s\n", path.c_str(), player.Failure().c_str());
      return exitBadDemo;
    case demo::Player::Ending::NoFolder:
      std::fprintf(stderr, "vantorel: %s\n", player.Failure().c_str());
      return 1;
    default:
      break;
  }
  const bool outOfSync = ending == demo::Player::Ending::OutOfSync;
#ifdef __EMSCRIPTEN__
  // A replay stopped early says so in the summary ("stopped"), not as a failure.
  webdemo::ReplayEnded(player.SummaryLine(), outOfSync ? player.Failure() : "");
#endif
  if (outOfSync) {
    std::fprintf(stderr, "vantorel: %s: %s\n", path.c_str(), player.Failure().c_str());
    return exitOutOfSync;
  }
  if (ending == demo::Player::Ending::Stopped) {
    std::printf("vantorel: %s: %s\n", path.c_str(), player.Failure().c_str());
  } else if (ending == demo::Player::Ending::InSync) {
    std::printf("vantorel: %s: played to its end, every check matched\n", path.c_str());
  }
  return player.GameExitCode();
}

#ifndef __EMSCRIPTEN__
// The score table the launcher's --online names, and a session from it: none
// when it cannot be had, which is said in one line, and the game is an
// ordinary one.
struct Online {
  online::ServerAddress server;
  std::string name;
  std::optional<demo::SessionStart> session;
};
std::optional<Online> OnlineFromEnvironment() {
  const std::string url = Environment("VANTOREL_ONLINE");
  if (url.empty()) return std::nullopt;
  std::optional<online::ServerAddress> server = online::ParseAddress(url);
  if (!server) {
    // Not echoed: it may hold anything, a terminal's control codes included.
    std::fputs("vantorel: VANTOREL_ONLINE is not an http or https address; this game is not played online\n",
               stderr);
    return std::nullopt;
  }
  std::string why;
  Online chosen{*server, Environment("VANTOREL_NAME"), online::TakeSession(*server, &why)};
  if (!chosen.session) {
    std::fprintf(stderr, "vantorel: no session from %s (%s); this game is not ranked\n", url.c_str(),
                 why.c_str());
    return std::nullopt;
  }
  return chosen;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const std::string play = Environment("VANTOREL_PLAY");
#ifdef __EMSCRIPTEN__
  std::optional<demo::SessionStart> session;
  if (play.empty()) session = demo::SessionFromEnvironment("vantorel");
#else
  std::optional<Online> online;
  if (play.empty()) online = OnlineFromEnvironment();
  std::optional<demo::SessionStart> session =
      online ? online->session : (play.empty() ? demo::SessionFromEnvironment("vantorel") : std::nullopt);
#endif
  // Below the recorder: it keeps the shifted readings, so the demo replays
  // with nothing of the shift.
  if (session) demo::InstallClockShift(session->seed);
  demo::InstallRecorder();
  demo::SetGameFacts(ReadGameFacts);
#ifdef __EMSCRIPTEN__
  webdemo::InstallHandOver();
#endif
  if (!play.empty()) return PlayDemo(play, argc, argv);
  const std::string language = ChosenLanguage();
  const ResourceModule& resources = *ResourcesIn(language);
  const demo::RecordSettings settings{VANTOREL_VERSION, buildName, demo::UtcNow(), language,
                                      session ? session->token : ""};

#ifdef __EMSCRIPTEN__
  // The page keeps its demos in the browser's storage; the host hands them
  // over as rounds end and as the page closes.
  demo::StartRecording(settings);
  return RunGame(resources, argc, argv);
#else
  const std::string recordFile = Environment("VANTOREL_RECORD");
  const std::string demosFolder = Environment("VANTOREL_DEMOS");
  // A game played online is recorded whatever else was asked: its rounds are offered as demos.
  const bool record = !recordFile.empty() || !demosFolder.empty() || online;
  if (record) demo::StartRecording(settings);
  if (online) online::OfferRounds(online->server, online->name);
  const int exitCode = RunGame(resources, argc, argv);
  if (online) online::FinishOffers();
  if (!recordFile.empty() || !demosFolder.empty()) KeepRecording(recordFile, demosFolder);
  return exitCode;
#endif
}
