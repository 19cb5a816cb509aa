// The recorder and the player between the layer and its host.
#include <array>
#include <optional>

#include "demo/demo.h"
#include "demo/demo_tap_internal.h"
#include "platform/layer_internal.h"

namespace demo {

// A program that links no game reads a standing of zeros.
[[gnu::weak]] GameFacts ReadGameFacts() { return GameFacts{}; }

namespace {

enum class Mode { Off, Record, Play };

// A channel that stores only changes, while recording: counts the calls
// answered with the value unchanged since its last record.
struct ChangeLog {
  std::string bytes;
  std::uint64_t unchanged = 0;
};

// A channel that stores only changes, while playing: the next record and the
// calls made since the one before it.
template <typename Record>
struct ChangeFeed {
  ChannelReader reader;
  std::optional<Record> next;
  std::uint64_t calls = 0;
};

struct Recorder {
  RecordSettings settings;
  ClockWriter clock;
  ChangeLog events;
  ChangeLog keys;
  ChangeLog joystick;
  ChangeLog screen;
  ChangeLog idle;
  ChangeLog sound;
  bool wavePlaying = false;
  std::string checks;
  std::uint32_t checkCount = 0;
  std::uint32_t lastCheckFrame = 0;
  // Known once the game has started: the tick it seeded its random numbers
  // with, and the table it read just before.
  DWORD startTick = 0;
  Table startTable{};
  std::array<bool, 256> keyDown{};
  JoystickRecord lastJoystick{};
  ScreenRecord lastScreen{};
  bool closed = false;
  std::string closedDemo;
};

struct Player {
  Demo demo;
  PlaySettings settings;
  ClockReader clock;
  ChangeFeed<EventRecord> events;
  ChangeFeed<KeyRecord> keys;
  ChangeFeed<JoystickRecord> joystick;
  ChangeFeed<ScreenRecord> screen;
  ChangeFeed<IdleRecord> idle;
  ChangeFeed<SoundRecord> sound;
  bool wavePlaying = false;
  ChannelReader checks;
  std::uint32_t lastCheckFrame = 0;
  std::array<bool, 256> keyDown{};
  JoystickRecord joystickNow{};
  ScreenRecord screenNow{};
  DWORD lastTick = 0;
  bool haveTick = false;
  // Pacing: the first reading and the host's clock when it was handed out.
  DWORD firstTick = 0;
  DWORD hostStart = 0;
  bool closeRequested = false;
  bool closeSent = false;
  bool ended = false;
  PlayResult result;
};

struct State {
  Mode mode = Mode::Off;
  Recorder recorder;
  Player player;
  // Shared by both: the pass and frame bookkeeping.
  bool tickReadThisPass = false;
  bool inputPolledThisPass = false;
  // Inside the host's Idle, and how many looks at the queue were made there.
  int idleDepth = 0;
  DWORD lastReading = 0;
  DWORD passTick = 0;  // the reading taken just before this pass polled the input
  DWORD lastFrameTick = 0;
  std::uint32_t looksThisIdle = 0;
  std::uint32_t frames = 0;
  bool windowOpen = false;
  bool started = false;  // the first reading after the window opened was taken
  bool roundWasOver = false;
  std::vector<Round> rounds;
};

State& Current() {
  static State state;
  return state;
}

Check TakeCheck(std::uint32_t frame) {
  Check check;
  check.frame = frame;
  int width = 0;
  int height = 0;
  if (const std::uint32_t* pixels = layer::HostWindowPixels(&width, &height))
    check.pixels = HashPixels(pixels, static_cast<std::size_t>(width) * height);
  const GameFacts facts = ReadGameFacts();
  check.score = facts.score;
  check.lives = facts.lives;
  check.baseHitPoints = facts.baseHitPoints;
  return check;
}

// ---- Playing ----------------------------------------------------------------------

void RequestClose() {
  Player& player = Current().player;
  player.closeRequested = true;
}

void OutOfSync(std::uint32_t frame, const std::string& what) {
  Player& player = Current().player;
  if (player.ended) return;
  player.ended = true;
  player.result.outOfSync = true;
  player.result.frame = frame;
  player.result.what = what;
  RequestClose();
}

std::string Difference(const Check& expected, const Check& actual) {
  if (expected.frame != actual.frame) return "checks";
  if (expected.pixels != actual.pixels) return "pixels";
  if (expected.score != actual.score) return "score";
  if (expected.lives != actual.lives) return "lives";
  if (expected.baseHitPoints != actual.baseHitPoints) return "base";
  return {};
}

// Compares the next check of the demo with the game as it is now.
bool CompareCheck(std::uint32_t frame) {
  Player& player = Current().player;
  Check expected;
  if (player.checks.AtEnd() || !ReadCheck(player.checks, player.lastCheckFrame, &expected)) {
    OutOfSync(frame, "checks");
    return false;
  }
  player.lastCheckFrame = expected.frame;
  const std::string what = Difference(expected, TakeCheck(frame));
  if (!what.empty()) {
    OutOfSync(frame, what);
    return false;
  }
  ++player.result.checksMatched;
  return true;
}

// The demo's end: the last check, and the trailer's account of the game.
void FinishPlayback() {
  State& state = Current();
  Player& player = state.player;
  if (player.ended) return;
  if (!CompareCheck(state.frames)) return;
  const Trailer& trailer = player.demo.trailer;
  const GameFacts facts = ReadGameFacts();
  if (state.frames != trailer.frames) return OutOfSync(state.frames, "frames");
  if (state.rounds != trailer.rounds) return OutOfSync(state.frames, "rounds");
  if (facts.table != trailer.table) return OutOfSync(state.frames, "table");
  player.ended = true;
  player.result.finished = true;
  RequestClose();
}

template <typename Record, typename ReadRecord>
void Advance(ChangeFeed<Record>& feed, ReadRecord read) {
  feed.next.reset();
  if (feed.reader.AtEnd()) return;
  Record record;
  if (read(feed.reader, &record)) feed.next = record;
}

template <typename Record, typename ReadRecord>
void OpenFeed(ChangeFeed<Record>& feed, const std::string& bytes, ReadRecord read) {
  feed = ChangeFeed<Record>{};
  feed.reader = ChannelReader(bytes, 0);
  Advance(feed, read);
}

// The record this call takes, if it is the one the next record was made at.
template <typename Record, typename ReadRecord>
std::optional<Record> TakeChange(ChangeFeed<Record>& feed, ReadRecord read) {
  if (!feed.next || feed.calls != feed.next->skip) {
    ++feed.calls;
    return std::nullopt;
  }
  std::optional<Record> taken = feed.next;
  feed.calls = 0;
  Advance(feed, read);
  return taken;
}

// Waits, giving the processor to the host, until the reading is due.
void Pace(DWORD reading) {
  Player& player = Current().player;
  if (!player.haveTick) {
    player.firstTick = reading;
    player.hostStart = host::TickCount();
    return;
  }
  for (;;) {
    if (player.closeRequested) return;
    const DWORD elapsed = host::TickCount() - player.hostStart;
    const DWORD due = reading - player.firstTick;
    if (static_cast<LONG>(elapsed - due) >= 0) return;
    host::Idle(due - elapsed);
    // The host's own events (its close button, its fullscreen keys) go on
    // being taken while the demo waits.
    host::Event event;
    while (host::PollEvent(&event))
      if (event.kind == host::EventKind::Close) StopPlayback();
    if (host::KeyDown(VK_ESCAPE)) StopPlayback();
  }
}

DWORD PlayTick() {
  State& state = Current();
  Player& player = state.player;
  DWORD reading = player.lastTick;
  if (!player.closeRequested && player.clock.Left() > 0 && player.clock.Next(&reading)) {
    if (player.settings.paced) Pace(reading);
  } else if (!player.closeRequested && !player.ended) {
    // The game asks for more than was recorded.
    OutOfSync(state.frames, "clock");
  }
  player.lastTick = reading;
  player.haveTick = true;
  return reading;
}

// ---- Recording --------------------------------------------------------------------

void WriteChange(ChangeLog& log, auto write) {
  ChannelWriter out(&log.bytes);
  write(out, log.unchanged);
  log.unchanged = 0;
}

Demo ComposeDemo(const Check& last) {
  State& state = Current();
  Recorder& recorder = state.recorder;
  Demo demo;
  demo.header.game = recorder.settings.game;
  demo.header.build = recorder.settings.build;
  demo.header.recorded = recorder.settings.recorded;
  demo.header.language = recorder.settings.language;
  demo.header.startTick = recorder.startTick;
  demo.header.table = recorder.startTable;
  demo.channels[ClockChannel] = recorder.clock.Finish();
  demo.channels[EventChannel] = recorder.events.bytes;
  demo.channels[KeyChannel] = recorder.keys.bytes;
  demo.channels[JoystickChannel] = recorder.joystick.bytes;
  demo.channels[ScreenChannel] = recorder.screen.bytes;
  demo.channels[IdleChannel] = recorder.idle.bytes;
  demo.channels[SoundChannel] = recorder.sound.bytes;
  std::string checks = recorder.checks;
  ChannelWriter out(&checks);
  WriteCheck(out, recorder.lastCheckFrame, last);
  demo.channels[CheckChannel] = checks;
  demo.trailer.frames = state.frames;
  demo.trailer.rounds = state.rounds;
  demo.trailer.table = ReadGameFacts().table;
  demo.trailer.checks = recorder.checkCount + 1;
  return demo;
}

void FrameEnded() {
  State& state = Current();
  const std::uint32_t frame = ++state.frames;
  state.lastFrameTick = state.passTick;
  const GameFacts facts = ReadGameFacts();
  if (facts.roundOver && !state.roundWasOver)
    state.rounds.push_back(Round{facts.score, facts.lives, facts.baseHitPoints <= 0});
  state.roundWasOver = facts.roundOver;

  if (state.mode == Mode::Record) {
    Recorder& recorder = state.recorder;
    if (frame % checkEvery == 0) {
      ChannelWriter out(&recorder.checks);
      WriteCheck(out, recorder.lastCheckFrame, TakeCheck(frame));
      recorder.lastCheckFrame = frame;
      ++recorder.checkCount;
    }
  } else if (state.mode == Mode::Play) {
    Player& player = state.player;
    if (player.ended) return;
    if (frame > player.demo.trailer.frames) return OutOfSync(frame, "frames");
    if (frame % checkEvery == 0 && !CompareCheck(frame)) return;
    player.result.frames = frame;
  }
}

}  // namespace

// ---- The programs' side -----------------------------------------------------------

void StartRecording(const RecordSettings& settings) {
  StopAll();
  State& state = Current();
  state.mode = Mode::Record;
  state.recorder.settings = settings;
}

bool Recording() { return Current().mode == Mode::Record; }

std::string RecordedDemo() {
  State& state = Current();
  if (state.mode != Mode::Record || !state.started) return {};
  if (state.recorder.closed) return state.recorder.closedDemo;
  return WriteDemo(ComposeDemo(TakeCheck(state.frames)));
}

const std::vector<Round>& FinishedRounds() { return Current().rounds; }

void StartPlayback(const Demo& demo, const PlaySettings& settings) {
  StopAll();
  State& state = Current();
  state.mode = Mode::Play;
  Player& player = state.player;
  player = Player{};
  player.demo = demo;
  player.settings = settings;
  player.clock = ClockReader(player.demo.channels[ClockChannel], 0);
  OpenFeed(player.events, player.demo.channels[EventChannel], ReadEvent);
  OpenFeed(player.keys, player.demo.channels[KeyChannel], ReadKey);
  OpenFeed(player.joystick, player.demo.channels[JoystickChannel], ReadJoystick);
  OpenFeed(player.screen, player.demo.channels[ScreenChannel], ReadScreen);
  OpenFeed(player.idle, player.demo.channels[IdleChannel], ReadIdle);
  OpenFeed(player.sound, player.demo.channels[SoundChannel], ReadSound);
  player.checks = ChannelReader(player.demo.channels[CheckChannel], 0);
  player.result.checksTotal = demo.trailer.checks;
}

bool Playing() { return Current().mode == Mode::Play; }

void StopPlayback() {
  State& state = Current();
  if (state.mode != Mode::Play || state.player.ended) return;
  state.player.result.stopped = true;
  state.player.ended = true;
  RequestClose();
}

PlayResult PlaybackResult() {
  State& state = Current();
  PlayResult result = state.player.result;
  result.frames = state.frames;
  result.rounds = state.rounds;
  result.table = ReadGameFacts().table;
  return result;
}

std::uint32_t FramesRun() { return Current().frames; }

DWORD LastFrameTick() { return Current().lastFrameTick; }

void StopAll() {
  State& state = Current();
  state = State{};
}

}  // namespace demo

// ---- The services' side ---------------------------------------------------------------

namespace tap {

using demo::Current;
using demo::Mode;

DWORD TickCount() {
  demo::State& state = Current();
  state.tickReadThisPass = true;
  DWORD reading = 0;
  switch (state.mode) {
    case Mode::Off:
      return host::TickCount();
    case Mode::Record:
      reading = host::TickCount();
      state.recorder.clock.Add(reading);
      break;
    case Mode::Play:
      reading = demo::PlayTick();
      break;
  }
  state.lastReading = reading;
  if (state.windowOpen && !state.started) {
    // The game reads the clock first to seed its random numbers, just after
    // it has read the table.
    state.started = true;
    const demo::GameFacts facts = demo::ReadGameFacts();
    if (state.mode == Mode::Record) {
      state.recorder.startTick = reading;
      state.recorder.startTable = facts.table;
    } else if (facts.table != state.player.demo.header.table) {
      demo::OutOfSync(0, "table");
    }
  }
  return reading;
}

bool KeyDown(int virtualKey) {
  demo::State& state = Current();
  if (!state.inputPolledThisPass) state.passTick = state.lastReading;
  state.inputPolledThisPass = true;
  const auto key = static_cast<std::uint8_t>(virtualKey);
  switch (state.mode) {
    case Mode::Off:
      return host::KeyDown(virtualKey);
    case Mode::Record: {
      const bool down = host::KeyDown(virtualKey);
      demo::ChangeLog& log = state.recorder.keys;
      if (down == state.recorder.keyDown[key]) {
        ++log.unchanged;
      } else {
        state.recorder.keyDown[key] = down;
        demo::WriteChange(log, [&](demo::ChannelWriter& out, std::uint64_t skip) {
          demo::WriteKey(out, demo::KeyRecord{skip, key, down});
        });
      }
      return down;
    }
    case Mode::Play: {
      demo::Player& player = state.player;
      if (auto change = demo::TakeChange(player.keys, demo::ReadKey)) {
        if (change->virtualKey != key) demo::OutOfSync(state.frames, "keys");
        player.keyDown[change->virtualKey] = change->down;
      }
      return player.keyDown[key];
    }
  }
  return false;
}

bool PollEvent(host::Event* event) {
  demo::State& state = Current();
  switch (state.mode) {
    case Mode::Off:
      return host::PollEvent(event);
    case Mode::Record: {
      const bool got = host::PollEvent(event);
      demo::ChangeLog& log = state.recorder.events;
      if (!got) {
        ++log.unchanged;
      } else {
        demo::WriteChange(log, [&](demo::ChannelWriter& out, std::uint64_t skip) {
          demo::WriteEvent(out, demo::EventRecord{skip, *event});
        });
      }
      return got;
    }
    case Mode::Play: {
      demo::Player& player = state.player;
      // The player's own events do not reach the game; only closing the
      // window ends the replay.
      host::Event own;
      while (host::PollEvent(&own))
        if (own.kind == host::EventKind::Close) demo::StopPlayback();
      if (player.closeRequested) {
        if (player.closeSent) return false;
        player.closeSent = true;
        *event = host::Event{};
        event->kind = host::EventKind::Close;
        return true;
      }
      if (auto change = demo::TakeChange(player.events, demo::ReadEvent)) {
        *event = change->event;
        return true;
      }
      return false;
    }
  }
  return false;
}

bool ReadJoystick(JOYINFO* info) {
  demo::State& state = Current();
  if (!state.inputPolledThisPass) state.passTick = state.lastReading;
  state.inputPolledThisPass = true;
  switch (state.mode) {
    case Mode::Off:
      return host::ReadJoystick(info);
    case Mode::Record: {
      JOYINFO read{};
      const bool present = host::ReadJoystick(&read);
      demo::Recorder& recorder = state.recorder;
      demo::JoystickRecord now{0, present, present ? read : JOYINFO{}};
      const demo::JoystickRecord& last = recorder.lastJoystick;
      const bool same = now.present == last.present && now.info.wXpos == last.info.wXpos &&
                        now.info.wYpos == last.info.wYpos && now.info.wZpos == last.info.wZpos &&
                        now.info.wButtons == last.info.wButtons;
      if (same) {
        ++recorder.joystick.unchanged;
      } else {
        recorder.lastJoystick = now;
        demo::WriteChange(recorder.joystick, [&](demo::ChannelWriter& out, std::uint64_t skip) {
          now.skip = skip;
          demo::WriteJoystick(out, now);
        });
      }
      if (present && info) *info = read;
      return present;
    }
    case Mode::Play: {
      demo::Player& player = state.player;
      if (auto change = demo::TakeChange(player.joystick, demo::ReadJoystick)) player.joystickNow = *change;
      if (player.joystickNow.present && info) *info = player.joystickNow.info;
      return player.joystickNow.present;
    }
  }
  return false;
}

void ScreenSize(int* width, int* height) {
  demo::State& state = Current();
  int w = 0;
  int h = 0;
  switch (state.mode) {
    case Mode::Off:
      return host::ScreenSize(width, height);
    case Mode::Record: {
      host::ScreenSize(&w, &h);
      demo::Recorder& recorder = state.recorder;
      if (w == recorder.lastScreen.width && h == recorder.lastScreen.height) {
        ++recorder.screen.unchanged;
      } else {
        recorder.lastScreen = demo::ScreenRecord{0, w, h};
        demo::WriteChange(recorder.screen, [&](demo::ChannelWriter& out, std::uint64_t skip) {
          demo::WriteScreen(out, demo::ScreenRecord{skip, w, h});
        });
      }
      break;
    }
    case Mode::Play: {
      demo::Player& player = state.player;
      if (auto change = demo::TakeChange(player.screen, demo::ReadScreen)) player.screenNow = *change;
      w = player.screenNow.width;
      h = player.screenNow.height;
      break;
    }
  }
  if (width) *width = w;
  if (height) *height = h;
}

bool WavePlaying() {
  demo::State& state = Current();
  switch (state.mode) {
    case Mode::Off:
      return host::WavePlaying();
    case Mode::Record: {
      const bool playing = host::WavePlaying();
      demo::Recorder& recorder = state.recorder;
      if (playing == recorder.wavePlaying) {
        ++recorder.sound.unchanged;
      } else {
        recorder.wavePlaying = playing;
        demo::WriteChange(recorder.sound, [&](demo::ChannelWriter& out, std::uint64_t skip) {
          demo::WriteSound(out, demo::SoundRecord{skip, playing});
        });
      }
      return playing;
    }
    case Mode::Play: {
      demo::Player& player = state.player;
      if (auto change = demo::TakeChange(player.sound, demo::ReadSound)) player.wavePlaying = change->playing;
      return player.wavePlaying;
    }
  }
  return false;
}

bool OpenWindow(const char* title, int x, int y, int clientWidth, int clientHeight, std::string* why) {
  demo::State& state = Current();
  std::string shown = title ? title : "";
  if (state.mode == Mode::Play) shown += " - replay";
  const bool opened = host::OpenWindow(shown.c_str(), x, y, clientWidth, clientHeight, why);
  if (opened) state.windowOpen = true;
  return opened;
}

void Idle(DWORD milliseconds) {
  demo::State& state = Current();
  // A look at the queue from inside Idle may find it empty and idle again;
  // only the outermost call counts.
  if (state.mode == Mode::Off || state.idleDepth > 0) return host::Idle(milliseconds);
  ++state.idleDepth;
  state.looksThisIdle = 0;
  host::Idle(milliseconds);
  if (state.mode == Mode::Record) {
    demo::ChangeLog& log = state.recorder.idle;
    if (state.looksThisIdle == 0) {
      ++log.unchanged;
    } else {
      demo::WriteChange(log, [&](demo::ChannelWriter& out, std::uint64_t skip) {
        demo::WriteIdle(out, demo::IdleRecord{skip, state.looksThisIdle});
      });
    }
  } else if (auto change = demo::TakeChange(state.player.idle, demo::ReadIdle)) {
    for (std::uint32_t i = 0; i < change->looks; ++i) {
      MSG message;
      PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    }
  }
  --state.idleDepth;
}

void PeekStarted() {
  demo::State& state = Current();
  if (state.mode == Mode::Record && state.idleDepth > 0) ++state.looksThisIdle;
}

void QueueEmpty() {
  demo::State& state = Current();
  if (state.mode == Mode::Off) return;
  const bool frame = state.tickReadThisPass && state.inputPolledThisPass;
  state.tickReadThisPass = false;
  state.inputPolledThisPass = false;
  if (frame && state.started) demo::FrameEnded();

  if (state.mode == Mode::Play) {
    demo::Player& player = state.player;
    // A demo taken while the game ran ends where every reading is used and
    // only its last check is left.
    if (!player.ended && player.clock.Left() == 0 && player.lastCheckFrame <= state.frames &&
        player.result.checksMatched + 1 == player.result.checksTotal)
      demo::FinishPlayback();
    if (player.settings.paced && host::KeyDown(VK_ESCAPE)) demo::StopPlayback();
  }
}

void WindowClosing() {
  demo::State& state = Current();
  state.windowOpen = false;
  if (state.mode == Mode::Record && state.started && !state.recorder.closed) {
    state.recorder.closedDemo = demo::WriteDemo(demo::ComposeDemo(demo::TakeCheck(state.frames)));
    state.recorder.closed = true;
  } else if (state.mode == Mode::Play) {
    demo::FinishPlayback();
  }
}

bool DrawingWanted() {
  demo::State& state = Current();
  if (state.mode != Mode::Play || !state.player.settings.drawOnlyChecked) return true;
  const std::uint32_t frame = state.frames + 1;  // the frame running, or the next
  if (frame % demo::checkEvery == 0 || frame >= state.player.demo.trailer.frames) return true;
  return demo::ReadGameFacts().roundOver;
}

}  // namespace tap
