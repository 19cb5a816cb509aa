// The headless host's own state, shared by its source files.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless.h"
#include "platform/hosts/host.h"

namespace headless {

struct HostState {
  DWORD tick = 0;
  bool keys[256] = {};
  bool joystickPresent = false;
  JOYINFO joystick{};
  int screenWidth = 1920;
  int screenHeight = 1080;
  std::function<void()> idleHandler;
  DWORD idleWait = 0;
  bool insideIdleHandler = false;
  std::deque<host::Event> events;

  bool failNextWindow = false;
  bool windowOpen = false;
  std::string windowTitle;
  int windowX = 0;
  int windowY = 0;
  int windowWidth = 0;
  int windowHeight = 0;
  WindowIconImage icon;
  const std::uint32_t* pixels = nullptr;  // the layer's surface, not a copy
  int presents = 0;

  std::vector<SoundRequest> sounds;
  bool soundStarted = false;
  DWORD soundStart = 0;
  DWORD soundDuration = 0;

  MusicState music = MusicState::Closed;
  std::string musicPath;
  DWORD musicPlayedBefore = 0;  // position when the music last started or resumed
  DWORD musicResumedAt = 0;     // virtual time of that start or resume
  std::vector<MciRecord> mci;
  std::vector<UINT> mciFailures;
};

HostState& Host();

// Makes the multimedia services report to this host.
void InstallMultimediaObserver();

bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height);

}  // namespace headless
