#include "demo/clock_shift.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "demo/format/demo_file.h"
#include "platform/hosts/seam.h"

namespace demo {
namespace {

class ClockShift final : public host::Seam {
 public:
  explicit ClockShift(DWORD seed) : seed_(seed) {}
  void Wrap(host::Seam* inner) { inner_ = inner; }

  DWORD TickCount() override { return Shifted(inner_->TickCount()); }
  // The same clock, so that a message's time and the readings agree.
  DWORD MessageTime() override { return Shifted(inner_->MessageTime()); }

  bool OpenWindow(const char* title, int x, int y, int clientWidth, int clientHeight,
                  std::string* why) override {
    const bool opened = inner_->OpenWindow(title, x, y, clientWidth, clientHeight, why);
    // A reading before the window opened does not seed the game: the next
    // one does, and is the seed again.
    if (opened) anchored_ = false;
    return opened;
  }

  // Everything else is the host's, passed through.
  void CloseWindow() override { inner_->CloseWindow(); }
  void SetWindowIcon(const std::uint32_t* argb, int width, int height) override {
    inner_->SetWindowIcon(argb, width, height);
  }
  void SetWindowTitle(const char* title) override { inner_->SetWindowTitle(title); }
  void Present(const std::uint32_t* pixels, int width, int height) override {
    inner_->Present(pixels, width, height);
  }
  void ScreenSize(int* width, int* height) override { inner_->ScreenSize(width, height); }
  bool PollEvent(host::Event* event) override { return inner_->PollEvent(event); }
  void Idle(DWORD milliseconds) override { inner_->Idle(milliseconds); }
  bool KeyDown(int virtualKey) override { return inner_->KeyDown(virtualKey); }
  bool ReadJoystick(JOYINFO* info) override { return inner_->ReadJoystick(info); }
  bool PlayWave(const BYTE* wave, std::size_t size, DWORD durationMs) override {
    return inner_->PlayWave(wave, size, durationMs);
  }
  bool WavePlaying() override { return inner_->WavePlaying(); }
  bool MusicLoad(const char* path) override { return inner_->MusicLoad(path); }
  bool MusicPlayFromStart() override { return inner_->MusicPlayFromStart(); }
  bool MusicPause() override { return inner_->MusicPause(); }
  bool MusicResume() override { return inner_->MusicResume(); }
  void MusicStop() override { inner_->MusicStop(); }
  void MusicFree() override { inner_->MusicFree(); }
  void PeekStarted() override { inner_->PeekStarted(); }
  void QueueEmpty() override { inner_->QueueEmpty(); }
  void WindowClosing() override { inner_->WindowClosing(); }
  bool DrawingWanted() override { return inner_->DrawingWanted(); }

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

  host::Seam* inner_ = nullptr;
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
