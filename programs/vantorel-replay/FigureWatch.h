// Watches a recorded or replayed game for its plausibility figures: a seam
// over the recorder that sees each key and joystick reading the game takes,
// and after each frame what the game shows (DemoFacts, SkyFacts). It hands
// every call on unchanged, so the game's path is the same with it or without.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/hosts/pass_through_seam.h"
#include "programs/vantorel-replay/Figures.h"
#include "programs/vantorel-replay/SkyWatch.h"

namespace replay {

class FigureWatch final : public host::ScopedPassThroughSeam {
 public:
  // Over the recorder's seam, which must be the one in place.
  FigureWatch() = default;

  const FigureCounter& Counter() const { return counter_; }

  bool KeyDown(int virtualKey) override;
  bool ReadJoystick(JOYINFO* info) override;
  void QueueEmpty() override;

 private:
  // What the game reads, each kept as it last read it.
  enum Slot : std::size_t { LeftKey, RightKey, SpaceKey, EnterKey, JoystickMask, slotCount };
  void Read(Slot slot, int value);

  std::array<std::optional<int>, slotCount> last_{};
  bool changed_ = false;
  std::uint32_t frames_ = 0;
  SkyWatch sky_;
  FigureCounter counter_;
};

}  // namespace replay
