// Watches a recorded or replayed game for its plausibility figures: a seam
// over the recorder that sees each key and joystick reading the game takes,
// and after each frame what the game shows (DemoFacts, SkyFacts). It hands
// every call on unchanged, so the game's path is the same with it or without.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/hosts/seam.h"
#include "programs/vantorel-replay/Figures.h"
#include "programs/vantorel-replay/SkyWatch.h"

namespace replay {

class FigureWatch final : public host::Seam {
 public:
  // Installs itself over the seam in place, which must be the recorder's;
  // puts that one back when it goes.
  FigureWatch();
  ~FigureWatch() override;
  FigureWatch(const FigureWatch&) = delete;
  FigureWatch& operator=(const FigureWatch&) = delete;

  const FigureCounter& Counter() const { return counter_; }

  bool KeyDown(int virtualKey) override;
  bool ReadJoystick(JOYINFO* info) override;
  void QueueEmpty() override;

  bool OpenWindow(const char* title, int x, int y, int clientWidth, int clientHeight,
                  std::string* why) override;
  void CloseWindow() override;
  void SetWindowIcon(const std::uint32_t* argb, int width, int height) override;
  void SetWindowTitle(const char* title) override;
  void Present(const std::uint32_t* pixels, int width, int height) override;
  void ScreenSize(int* width, int* height) override;
  bool PollEvent(host::Event* event) override;
  void Idle(DWORD milliseconds) override;
  DWORD TickCount() override;
  bool PlayWave(const BYTE* wave, std::size_t size, DWORD durationMs) override;
  bool WavePlaying() override;
  bool MusicLoad(const char* path) override;
  bool MusicPlayFromStart() override;
  bool MusicPause() override;
  bool MusicResume() override;
  void MusicStop() override;
  void MusicFree() override;
  DWORD MessageTime() override;
  void PeekStarted() override;
  void WindowClosing() override;
  bool DrawingWanted() override;

 private:
  // The game's last reading of Left, Right, Space and Enter, and of the joystick's mask.
  static constexpr std::size_t joystickSlot = 4;
  void Read(std::size_t slot, int value);

  host::Seam* inner_;
  std::array<std::optional<int>, 5> last_{};
  bool changed_ = false;
  std::uint32_t frames_ = 0;
  SkyWatch sky_;
  FigureCounter counter_;
};

}  // namespace replay
