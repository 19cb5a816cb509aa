#include "demo/clock_shift.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "demo/format/demo_file.h"
#include "platform/hosts/pass_through_seam.h"

namespace demo {
namespace {

class ClockShift final : public host::PassThroughSeam {
 public:
  explicit ClockShift(DWORD seed) : seed_(seed) {}

  DWORD TickCount() override { return Shifted(Inner()->TickCount()); }
  // The same clock, so that a message's time and the readings agree.
  DWORD MessageTime() override { return Shifted(Inner()->MessageTime()); }

  bool OpenWindow(const char* title, int x, int y, int clientWidth, int clientHeight,
                  std::string* why) override {
    const bool opened = Inner()->OpenWindow(title, x, y, clientWidth, clientHeight, why);
    // A reading before the window opened does not seed the game: the next
    // one does, and is the seed again.
    if (opened) anchored_ = false;
    return opened;
  }

 private:
  // Unsigned arithmetic: the shifted clock wraps at 32 bits as the host's
  // does, and the frame loop compares signed differences.
  DWORD Shifted(DWORD reading) {
    if (!anchored_) {
      offset_ = seed_ - reading;
      anchored_ = true;
    }
    return reading + offset_;
  }

  DWORD seed_;
  DWORD offset_ = 0;
  bool anchored_ = false;
};

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::optional<std::uint32_t> ParseSeed(const std::string& text) {
  std::uint32_t value = 0;
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  const char* end = text.data() + text.size();
  auto [stop, failure] = std::from_chars(text.data(), end, value);
  if (failure != std::errc{} || stop != end) return std::nullopt;
  return value;
}

std::optional<SessionStart> SessionFromEnvironment(const char* program) {
  const std::string token = Environment("VANTOREL_SESSION");
  const std::string seedText = Environment("VANTOREL_SEED");
  if (token.empty() && seedText.empty()) return std::nullopt;
  const char* wrong = nullptr;
  std::optional<std::uint32_t> seed = ParseSeed(seedText);
  if (token.empty() || seedText.empty()) {
    wrong = "VANTOREL_SESSION and VANTOREL_SEED go together";
  } else if (!IsSessionToken(token)) {
    wrong = "VANTOREL_SESSION is not a session's token";
  } else if (!seed) {
    wrong = "VANTOREL_SEED is not a whole number from 0 to 4294967295";
  }
  if (wrong) {
    std::fprintf(stderr, "%s: %s; this game is not played in a session\n", program, wrong);
    return std::nullopt;
  }
  return SessionStart{token, *seed};
}

void InstallClockShift(std::uint32_t seed) {
  static ClockShift* shift = nullptr;
  if (shift) return;
  // Never freed: the services call through it until the process ends.
  shift = new ClockShift(seed);
  shift->Wrap(host::Install(shift));
}

}  // namespace demo
