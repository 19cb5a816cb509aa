// A seam over another that hands every call on to it: the base of a seam
// that watches or changes only a few of them (the clock's shift for a
// session, the replay tool's watchers).
#pragma once

#include "platform/hosts/seam.h"

namespace host {

class PassThroughSeam : public Seam {
 public:
  PassThroughSeam() = default;
  PassThroughSeam(const PassThroughSeam&) = delete;
  PassThroughSeam& operator=(const PassThroughSeam&) = delete;

  // The seam every call goes on to: the one in place when this one was installed over it.
  void Wrap(Seam* inner) { inner_ = inner; }

  bool OpenWindow(const char* title, int x, int y, int clientWidth, int clientHeight,
                  std::string* why) override {
    return inner_->OpenWindow(title, x, y, clientWidth, clientHeight, why);
  }
  void CloseWindow() override { inner_->CloseWindow(); }
  void SetWindowIcon(const std::uint32_t* argb, int width, int height) override {
    inner_->SetWindowIcon(argb, width, height);
  }
  void SetWindowTitle(const char* title) override { inner_->SetWindowTitle(title); }
  void Present(const std::uint32_t* pixels, int width, int height) override {
    inner_->Present(pixels, width, height);
  }
  void ScreenSize(int* width, int* height) override { inner_->ScreenSize(width, height); }
  bool PollEvent(Event* event) override { return inner_->PollEvent(event); }
  void Idle(DWORD milliseconds) override { inner_->Idle(milliseconds); }
  bool KeyDown(int virtualKey) override { return inner_->KeyDown(virtualKey); }
  DWORD TickCount() override { return inner_->TickCount(); }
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
  DWORD MessageTime() override { return inner_->MessageTime(); }
  void PeekStarted() override { inner_->PeekStarted(); }
  void QueueEmpty() override { inner_->QueueEmpty(); }
  void WindowClosing() override { inner_->WindowClosing(); }
  bool DrawingWanted() override { return inner_->DrawingWanted(); }

 protected:
  Seam* Inner() const { return inner_; }

 private:
  Seam* inner_ = nullptr;
};

// A pass-through seam that installs itself over the seam in place while it
// lives, and puts that one back when it goes.
class ScopedPassThroughSeam : public PassThroughSeam {
 public:
  ScopedPassThroughSeam() { Wrap(Install(this)); }
  ~ScopedPassThroughSeam() override { Install(Inner()); }
};

}  // namespace host
