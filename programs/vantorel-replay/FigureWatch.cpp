/*
 * Turns the keys and joystick readings a game takes, and the state it shows after a frame, into
 * one FigureFrame per frame. KeyDown and ReadJoystick ask the inner seam and note its answer
 * through Read. QueueEmpty lets the inner seam go first, then, if the frame count has moved, hands
 * what was noted to the counter.
 */
#include "programs/vantorel-replay/FigureWatch.h"

#include "demo/demo.h"
#include "engine/GameEngine.h"
#include "game/DemoFacts.h"
#include "game/SkyFacts.h"

namespace replay {
namespace {

// The mask GameEngine::ReadJoystick makes of a reading, by the same rule.
int MaskOf(bool present, const JOYINFO& info) {
  if (!present) return 0;
  const RECT trip = GameEngine::current != nullptr ? GameEngine::current->joystickTrip : RECT{};
  int mask = 0;
  // The comparisons are strict, so a reading exactly on a trip edge counts as centred.
  if (info.wXpos < LOWORD(trip.left))
    mask |= JoyLeft;
  else if (info.wXpos > LOWORD(trip.right))
    mask |= JoyRight;
  if (info.wYpos < LOWORD(trip.top))
    mask |= JoyUp;
  else if (info.wYpos > LOWORD(trip.bottom))
    mask |= JoyDown;
  if (info.wButtons & JOY_BUTTON1) mask |= JoyFire1;
  if (info.wButtons & JOY_BUTTON2) mask |= JoyFire2;
  return mask;
}

}  // namespace

void FigureWatch::Read(Slot slot, int value) {
  // A first reading only fills the empty slot. The flag stays set until the frame is added, so a
  // key read as 0, 1, 0 still counts as changed.
  if (last_[slot] && *last_[slot] != value) changed_ = true;
  last_[slot] = value;
}

bool FigureWatch::KeyDown(int virtualKey) {
  const bool down = Inner()->KeyDown(virtualKey);
  switch (virtualKey) {
    case VK_LEFT:
      Read(LeftKey, down);
      break;
    case VK_RIGHT:
      Read(RightKey, down);
      break;
    case VK_SPACE:
      Read(SpaceKey, down);
      break;
    case VK_RETURN:
      Read(EnterKey, down);
      break;
    default:
      break;
  }
  return down;
}

bool FigureWatch::ReadJoystick(JOYINFO* info) {
  const bool present = Inner()->ReadJoystick(info);
  Read(JoystickMask, info ? MaskOf(present, *info) : 0);
  return present;
}

void FigureWatch::QueueEmpty() {
  Inner()->QueueEmpty();
  // The recorder counts a frame when the pass that ran it ends, just now.
  const std::uint32_t frames = demo::FramesRun();
  if (frames == frames_) return;
  frames_ = frames;
  const demo::GameFacts facts = ReadGameFacts();
  FigureFrame frame;
  frame.inRound = facts.inRound;
  frame.roundOver = facts.roundOver;
  frame.lives = facts.lives;
  frame.keysChanged = changed_;
  frame.fireHeld = last_[SpaceKey].value_or(0) != 0;
  changed_ = false;
  // Begins must be asked before AddFrame, which marks the round as under way and would turn the
  // answer to false.
  const SkyWatch::Appeared appeared = sky_.Look(ReadSkyFacts(), counter_.Begins(frame));
  frame.aliensAppeared = appeared.aliens;
  frame.bombsAppeared = appeared.bombs;
  counter_.AddFrame(frames, frame);
}

}  // namespace replay
