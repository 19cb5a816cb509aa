#include "programs/vantorel-replay/FigureWatch.h"

#include "demo/demo.h"
#include "engine/GameEngine.h"
#include "game/DemoFacts.h"
#include "game/SkyFacts.h"

namespace replay {
namespace {

// The mask GameEngine::ReadJoystick makes of a reading, by the same rule.
int JoystickMask(bool present, const JOYINFO& info) {
  if (!present) return 0;
  const RECT trip = GameEngine::current != nullptr ? GameEngine::current->joystickTrip : RECT{};
  int mask = 0;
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

FigureWatch::FigureWatch() : inner_(host::Install(this)) {}

FigureWatch::~FigureWatch() { host::Install(inner_); }

void FigureWatch::Read(std::size_t slot, int value) {
  if (last_[slot] && *last_[slot] != value) changed_ = true;
  last_[slot] = value;
}

bool FigureWatch::KeyDown(int virtualKey) {
  const bool down = inner_->KeyDown(virtualKey);
  switch (virtualKey) {
    case VK_LEFT:
      Read(0, down);
      break;
    case VK_RIGHT:
      Read(1, down);
      break;
    case VK_SPACE:
      Read(2, down);
      break;
    case VK_RETURN:
      Read(3, down);
      break;
    default:
      break;
  }
  return down;
}

bool FigureWatch::ReadJoystick(JOYINFO* info) {
  JOYINFO reading{};
  const bool present = inner_->ReadJoystick(&reading);
  Read(joystickSlot, JoystickMask(present, reading));
  if (info) *info = reading;
  return present;
}

void FigureWatch::QueueEmpty() {
  inner_->QueueEmpty();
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
  frame.fireHeld = last_[2].value_or(0) != 0;
  changed_ = false;
  const SkyWatch::Appeared appeared = sky_.Look(ReadSkyFacts(), counter_.Begins(frame));
  frame.aliensAppeared = appeared.aliens;
  frame.bombsAppeared = appeared.bombs;
  counter_.AddFrame(frames, frame);
}

bool FigureWatch::OpenWindow(const char* title, int x, int y, int clientWidth, int clientHeight,
                             std::string* why) {
  return inner_->OpenWindow(title, x, y, clientWidth, clientHeight, why);
}
void FigureWatch::CloseWindow() { inner_->CloseWindow(); }
void FigureWatch::SetWindowIcon(const std::uint32_t* argb, int width, int height) {
  inner_->SetWindowIcon(argb, width, height);
}
void FigureWatch::SetWindowTitle(const char* title) { inner_->SetWindowTitle(title); }
void FigureWatch::Present(const std::uint32_t* pixels, int width, int height) {
  inner_->Present(pixels, width, height);
}
void FigureWatch::ScreenSize(int* width, int* height) { inner_->ScreenSize(width, height); }
bool FigureWatch::PollEvent(host::Event* event) { return inner_->PollEvent(event); }
void FigureWatch::Idle(DWORD milliseconds) { inner_->Idle(milliseconds); }
DWORD FigureWatch::TickCount() { return inner_->TickCount(); }
bool FigureWatch::PlayWave(const BYTE* wave, std::size_t size, DWORD durationMs) {
  return inner_->PlayWave(wave, size, durationMs);
}
bool FigureWatch::WavePlaying() { return inner_->WavePlaying(); }
bool FigureWatch::MusicLoad(const char* path) { return inner_->MusicLoad(path); }
bool FigureWatch::MusicPlayFromStart() { return inner_->MusicPlayFromStart(); }
bool FigureWatch::MusicPause() { return inner_->MusicPause(); }
bool FigureWatch::MusicResume() { return inner_->MusicResume(); }
void FigureWatch::MusicStop() { inner_->MusicStop(); }
void FigureWatch::MusicFree() { inner_->MusicFree(); }
DWORD FigureWatch::MessageTime() { return inner_->MessageTime(); }
void FigureWatch::PeekStarted() { inner_->PeekStarted(); }
void FigureWatch::WindowClosing() { inner_->WindowClosing(); }
bool FigureWatch::DrawingWanted() { return inner_->DrawingWanted(); }

}  // namespace replay
