// The recorder and the player between the layer and its host.
#include <algorithm>
#include <array>
#include <optional>

#include "demo/demo.h"
#include "demo/format/pacing.h"
#include "platform/hosts/seam.h"
#include "platform/layer_internal.h"

namespace demo {
namespace {

GameFacts NoGame() { return GameFacts{}; }
GameFacts (*readFacts)() = NoGame;
GameFacts ReadGameFacts() { return readFacts(); }
void (*idleHook)() = nullptr;

// The seam the recorder wraps: every call it does not keep goes on there.
host::Seam* inner = nullptr;
host::Seam& Inner() { return *inner; }

// The format's plain values, from the host's and back. Event kinds are the
// same numbers in both.
static_assert(static_cast<int>(host::EventKind::PauseKey) == static_cast<int>(EventKind::PauseKey));
Event FromHost(const host::Event& event) {
  return Event{static_cast<EventKind>(event.kind), event.x, event.y, event.left};
}
host::Event ToHost(const Event& event) {
  host::Event out;
  out.kind = static_cast<host::EventKind>(event.kind);
  out.x = event.x;
  out.y = event.y;
  out.left = event.left;
  return out;
}
JoystickReading FromHost(const JOYINFO& info) {
  return JoystickReading{info.wXpos, info.wYpos, info.wZpos, info.wButtons};
}
JOYINFO ToHost(const JoystickReading& reading) {
  JOYINFO info{};
  info.wXpos = reading.x;
  info.wYpos = reading.y;
  info.wZpos = reading.z;
  info.wButtons = reading.buttons;
  return info;
}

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
  // Pacing: a reading and the host's clock when it was handed out, from which
  // the later readings are due; it starts again at each change of speed.
  DWORD firstTick = 0;
  DWORD hostStart = 0;
  int speed = 1;
  // Skipping to the next round, and whether the frames skipped so far have
  // left the round that was under way (or there was none).
  bool skipping = false;
  bool skippedOutOfRound = false;
  // The viewer's keys (Esc, 1 to 4, N) as last seen, so a held key acts once.
  std::array<bool, 6> viewerKeys{};
  // The title the game gave its window; the host shows it with the replay's speed.
  std::string title;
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
  // The frames of the rounds: the one under way began in roundBegan.
  bool wasInRound = false;
  std::uint32_t roundBegan = 0;
  std::vector<Summary::Frames> roundFrames;
  // How the frames were paced. A pass of the loop that read the clock only to
  // look at the queue, and polled no input, was one where the game slept: the
  // awake loop reads the clock for its frame before it looks.
  PacingCounter pacing;
  int readingsThisPass = 0;
  bool sleptSinceFrame = false;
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

// "Vantorel - replay 4×": the game's title, and the speed it is watched at.
std::string ReplayTitle() {
  const Player& player = Current().player;
  return player.title + " - replay " + std::to_string(player.speed) + "\u00d7";
}

// Paces the readings to come from the last one handed out, as if it were
// handed out now.
void RestartPace() {
  Player& player = Current().player;
  player.firstTick = player.lastTick;
  player.hostStart = Inner().TickCount();
}

void ChangeSpeed(int speed) {
  Player& player = Current().player;
  if (speed == player.speed) return;
  player.speed = speed;
  if (player.haveTick) RestartPace();
  if (Current().windowOpen) Inner().SetWindowTitle(ReplayTitle().c_str());
}

void Skip() {
  Player& player = Current().player;
  if (player.ended || player.skipping) return;
  player.skipping = true;
  player.skippedOutOfRound = !ReadGameFacts().inRound;
}

// A skip ends in the frame a round begins in, once the one it started in is over.
void EndSkipAt(bool inRound) {
  Player& player = Current().player;
  if (!player.skipping) return;
  if (!inRound) {
    player.skippedOutOfRound = true;
  } else if (player.skippedOutOfRound) {
    player.skipping = false;
    RestartPace();
  }
}

// The keys of the person watching, read from the host: each acts once when
// pressed, and none of them reaches the game.
void ReadViewerKeys() {
  Player& player = Current().player;
  constexpr std::array<int, 6> keys{VK_ESCAPE, '1', '2', '3', '4', 'N'};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const bool down = Inner().KeyDown(keys[i]);
    const bool pressed = down && !player.viewerKeys[i];
    player.viewerKeys[i] = down;
    if (!pressed) continue;
    if (keys[i] == VK_ESCAPE) {
      StopPlayback();
    } else if (keys[i] == 'N') {
      Skip();
    } else {
      ChangeSpeed(playSpeeds[i - 1]);
    }
  }
}

// Waits, giving the processor to the host, until the reading is due.
void Pace(DWORD reading) {
  Player& player = Current().player;
  if (!player.haveTick) {
    player.firstTick = reading;
    player.hostStart = Inner().TickCount();
    return;
  }
  for (bool waited = false;; waited = true) {
    // The host's own events (its close button, its fullscreen keys) go on
    // being taken while the demo waits.
    host::Event event;
    while (waited && Inner().PollEvent(&event))
      if (event.kind == host::EventKind::Close) StopPlayback();
    ReadViewerKeys();
    if (player.closeRequested || player.skipping) return;
    const DWORD elapsed = Inner().TickCount() - player.hostStart;
    const DWORD due = (reading - player.firstTick) / static_cast<DWORD>(player.speed);
    if (static_cast<LONG>(elapsed - due) >= 0) return;
    Inner().Idle(due - elapsed);
  }
}

DWORD PlayTick() {
  State& state = Current();
  Player& player = state.player;
  DWORD reading = player.lastTick;
  if (!player.closeRequested && player.clock.Left() > 0 && player.clock.Next(&reading)) {
    if (player.settings.paced && !player.skipping) Pace(reading);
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
  demo.header.session = recorder.settings.session;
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
  state.pacing.Frame(state.passTick, state.sleptSinceFrame);
  state.sleptSinceFrame = false;
  const GameFacts facts = ReadGameFacts();
  if (facts.inRound && !state.wasInRound) state.roundBegan = frame;
  state.wasInRound = facts.inRound;
  if (facts.roundOver && !state.roundWasOver) {
    state.rounds.push_back(Round{facts.score, facts.lives, facts.baseHitPoints <= 0});
    state.roundFrames.push_back(Summary::Frames{state.roundBegan, frame});
  }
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
    EndSkipAt(facts.inRound);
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
  if (IsPlaySpeed(settings.speed)) player.speed = settings.speed;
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
  result.roundFrames = state.roundFrames;
  result.pacing = state.pacing.Result();
  // What the game itself seeded with, whatever the header claims.
  if (state.started) result.seed = layer::RandomSeed();
  return result;
}

bool IsPlaySpeed(int speed) {
  return std::find(playSpeeds.begin(), playSpeeds.end(), speed) != playSpeeds.end();
}

bool SetPlaybackSpeed(int speed) {
  if (!IsPlaySpeed(speed)) return false;
  if (Current().mode == Mode::Play) ChangeSpeed(speed);
  return true;
}

int PlaybackSpeed() { return Current().mode == Mode::Play ? Current().player.speed : 1; }

void SkipToNextRound() {
  if (Current().mode == Mode::Play) Skip();
}

bool SkippingToNextRound() { return Current().mode == Mode::Play && Current().player.skipping; }

std::uint32_t FramesRun() { return Current().frames; }

DWORD LastFrameTick() { return Current().lastFrameTick; }

void StopAll() {
  State& state = Current();
  state = State{};
}

}  // namespace demo

// ---- The services' side ---------------------------------------------------------------

namespace demo {
namespace {

void HostIdle(DWORD milliseconds) {
  if (idleHook) idleHook();
  Inner().Idle(milliseconds);
}

// The wait the game's loop allows, in the host's time: its own clock runs
// `speed` times as fast, and a skip waits for nothing. A game asleep until an
// event (paused, or out of focus) waits a tick: the demo, not the host, holds
// its events, and the clock's next reading paces the replay through the
// pause. Waiting for the host's events instead would make each of the
// recorder's looks as long as the host's longest wait.
DWORD PlayIdle(DWORD milliseconds) {
  const Player& player = Current().player;
  if (player.skipping) return 0;
  if (milliseconds == 0xFFFFFFFF) return 1;
  return milliseconds / static_cast<DWORD>(player.speed);
}

// Stands in for the seam it wraps: keeps or hands out the values a game's
// path depends on, and passes the rest, and the loop's news, through.
class Tap final : public host::Seam {
 public:
  DWORD TickCount() override {
    State& state = Current();
    state.tickReadThisPass = true;
    DWORD reading = 0;
    switch (state.mode) {
      case Mode::Off:
        return Inner().TickCount();
      case Mode::Record:
        reading = Inner().TickCount();
        state.recorder.clock.Add(reading);
        break;
      case Mode::Play:
        reading = PlayTick();
        break;
    }
    state.lastReading = reading;
    ++state.readingsThisPass;
    if (state.windowOpen && !state.started) {
      // The game reads the clock first to seed its random numbers, just after
      // it has read the table.
      state.started = true;
      const GameFacts facts = ReadGameFacts();
      if (state.mode == Mode::Record) {
        state.recorder.startTick = reading;
        state.recorder.startTable = facts.table;
      } else if (facts.table != state.player.demo.header.table) {
        OutOfSync(0, "table");
      }
    }
    if (state.started) state.pacing.Reading(reading);
    return reading;
  }

  bool KeyDown(int virtualKey) override {
    State& state = Current();
    if (!state.inputPolledThisPass) state.passTick = state.lastReading;
    state.inputPolledThisPass = true;
    const auto key = static_cast<std::uint8_t>(virtualKey);
    switch (state.mode) {
      case Mode::Off:
        return Inner().KeyDown(virtualKey);
      case Mode::Record: {
        const bool down = Inner().KeyDown(virtualKey);
        ChangeLog& log = state.recorder.keys;
        if (down == state.recorder.keyDown[key]) {
          ++log.unchanged;
        } else {
          state.recorder.keyDown[key] = down;
          WriteChange(log, [&](ChannelWriter& out, std::uint64_t skip) {
            WriteKey(out, KeyRecord{skip, key, down});
          });
        }
        return down;
      }
      case Mode::Play: {
        Player& player = state.player;
        if (auto change = TakeChange(player.keys, ReadKey)) {
          if (change->virtualKey != key) OutOfSync(state.frames, "keys");
          player.keyDown[change->virtualKey] = change->down;
        }
        return player.keyDown[key];
      }
    }
    return false;
  }

  bool PollEvent(host::Event* event) override {
    State& state = Current();
    switch (state.mode) {
      case Mode::Off:
        return Inner().PollEvent(event);
      case Mode::Record: {
        const bool got = Inner().PollEvent(event);
        ChangeLog& log = state.recorder.events;
        if (!got) {
          ++log.unchanged;
        } else {
          WriteChange(log, [&](ChannelWriter& out, std::uint64_t skip) {
            WriteEvent(out, EventRecord{skip, FromHost(*event)});
          });
        }
        return got;
      }
      case Mode::Play: {
        Player& player = state.player;
        // The player's own events do not reach the game; only closing the
        // window ends the replay.
        host::Event own;
        while (Inner().PollEvent(&own))
          if (own.kind == host::EventKind::Close) StopPlayback();
        if (player.closeRequested) {
          if (player.closeSent) return false;
          player.closeSent = true;
          *event = host::Event{};
          event->kind = host::EventKind::Close;
          return true;
        }
        if (auto change = TakeChange(player.events, ReadEvent)) {
          *event = ToHost(change->event);
          return true;
        }
        return false;
      }
    }
    return false;
  }

  bool ReadJoystick(JOYINFO* info) override {
    State& state = Current();
    if (!state.inputPolledThisPass) state.passTick = state.lastReading;
    state.inputPolledThisPass = true;
    switch (state.mode) {
      case Mode::Off:
        return Inner().ReadJoystick(info);
      case Mode::Record: {
        JOYINFO read{};
        const bool present = Inner().ReadJoystick(&read);
        Recorder& recorder = state.recorder;
        JoystickRecord now{0, present, present ? FromHost(read) : JoystickReading{}};
        const JoystickRecord& last = recorder.lastJoystick;
        const bool same = now.present == last.present && now.reading == last.reading;
        if (same) {
          ++recorder.joystick.unchanged;
        } else {
          recorder.lastJoystick = now;
          WriteChange(recorder.joystick, [&](ChannelWriter& out, std::uint64_t skip) {
            now.skip = skip;
            WriteJoystick(out, now);
          });
        }
        if (present && info) *info = read;
        return present;
      }
      case Mode::Play: {
        Player& player = state.player;
        if (auto change = TakeChange(player.joystick, demo::ReadJoystick)) player.joystickNow = *change;
        if (player.joystickNow.present && info) *info = ToHost(player.joystickNow.reading);
        return player.joystickNow.present;
      }
    }
    return false;
  }

  void ScreenSize(int* width, int* height) override {
    State& state = Current();
    int w = 0;
    int h = 0;
    switch (state.mode) {
      case Mode::Off:
        return Inner().ScreenSize(width, height);
      case Mode::Record: {
        Inner().ScreenSize(&w, &h);
        Recorder& recorder = state.recorder;
        if (w == recorder.lastScreen.width && h == recorder.lastScreen.height) {
          ++recorder.screen.unchanged;
        } else {
          recorder.lastScreen = ScreenRecord{0, w, h};
          WriteChange(recorder.screen, [&](ChannelWriter& out, std::uint64_t skip) {
            WriteScreen(out, ScreenRecord{skip, w, h});
          });
        }
        break;
      }
      case Mode::Play: {
        Player& player = state.player;
        if (auto change = TakeChange(player.screen, ReadScreen)) player.screenNow = *change;
        w = player.screenNow.width;
        h = player.screenNow.height;
        break;
      }
    }
    if (width) *width = w;
    if (height) *height = h;
  }

  bool WavePlaying() override {
    State& state = Current();
    switch (state.mode) {
      case Mode::Off:
        return Inner().WavePlaying();
      case Mode::Record: {
        const bool playing = Inner().WavePlaying();
        Recorder& recorder = state.recorder;
        if (playing == recorder.wavePlaying) {
          ++recorder.sound.unchanged;
        } else {
          recorder.wavePlaying = playing;
          WriteChange(recorder.sound, [&](ChannelWriter& out, std::uint64_t skip) {
            WriteSound(out, SoundRecord{skip, playing});
          });
        }
        return playing;
      }
      case Mode::Play: {
        Player& player = state.player;
        if (auto change = TakeChange(player.sound, ReadSound)) player.wavePlaying = change->playing;
        return player.wavePlaying;
      }
    }
    return false;
  }

  bool OpenWindow(const char* title, int x, int y, int clientWidth, int clientHeight,
                  std::string* why) override {
    State& state = Current();
    std::string shown = title ? title : "";
    if (state.mode == Mode::Play) {
      state.player.title = shown;
      shown = ReplayTitle();
    }
    const bool opened = Inner().OpenWindow(shown.c_str(), x, y, clientWidth, clientHeight, why);
    if (opened) state.windowOpen = true;
    return opened;
  }

  void Idle(DWORD milliseconds) override {
    State& state = Current();
    // A look at the queue from inside Idle may find it empty and idle again;
    // only the outermost call counts.
    if (state.mode == Mode::Off || state.idleDepth > 0) return HostIdle(milliseconds);
    ++state.idleDepth;
    state.looksThisIdle = 0;
    HostIdle(state.mode == Mode::Play ? PlayIdle(milliseconds) : milliseconds);
    if (state.mode == Mode::Record) {
      ChangeLog& log = state.recorder.idle;
      if (state.looksThisIdle == 0) {
        ++log.unchanged;
      } else {
        WriteChange(log, [&](ChannelWriter& out, std::uint64_t skip) {
          WriteIdle(out, IdleRecord{skip, state.looksThisIdle});
        });
      }
    } else if (auto change = TakeChange(state.player.idle, ReadIdle)) {
      for (std::uint32_t i = 0; i < change->looks; ++i) {
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
      }
    }
    --state.idleDepth;
  }

  void PeekStarted() override {
    State& state = Current();
    if (state.mode == Mode::Record && state.idleDepth > 0) ++state.looksThisIdle;
    Inner().PeekStarted();
  }

  void QueueEmpty() override {
    Inner().QueueEmpty();
    State& state = Current();
    if (state.mode == Mode::Off) return;
    const bool frame = state.tickReadThisPass && state.inputPolledThisPass;
    if (state.started && !state.inputPolledThisPass && state.readingsThisPass <= 1)
      state.sleptSinceFrame = true;
    state.readingsThisPass = 0;
    state.tickReadThisPass = false;
    state.inputPolledThisPass = false;
    if (frame && state.started) FrameEnded();

    if (state.mode == Mode::Play) {
      Player& player = state.player;
      // A demo taken while the game ran ends where every reading is used and
      // only its last check is left.
      if (!player.ended && player.clock.Left() == 0 && player.lastCheckFrame <= state.frames &&
          player.result.checksMatched + 1 == player.result.checksTotal)
        FinishPlayback();
      if (player.settings.paced) ReadViewerKeys();
    }
  }

  void WindowClosing() override {
    Inner().WindowClosing();
    State& state = Current();
    state.windowOpen = false;
    if (state.mode == Mode::Record && state.started && !state.recorder.closed) {
      state.recorder.closedDemo = WriteDemo(ComposeDemo(TakeCheck(state.frames)));
      state.recorder.closed = true;
    } else if (state.mode == Mode::Play) {
      FinishPlayback();
    }
  }

  bool DrawingWanted() override {
    if (!Inner().DrawingWanted()) return false;
    State& state = Current();
    if (state.mode != Mode::Play) return true;
    Player& player = state.player;
    if (player.skipping) {
      // The round the skip lands on has begun in this frame: it is shown.
      const GameFacts facts = ReadGameFacts();
      EndSkipAt(facts.inRound);
      if (!player.skipping) return true;
    } else if (!player.settings.drawOnlyChecked) {
      return true;
    }
    const std::uint32_t frame = state.frames + 1;  // the frame running, or the next
    if (frame % checkEvery == 0 || frame >= player.demo.trailer.frames) return true;
    return ReadGameFacts().roundOver;
  }

  // Passed through as they are: the pictures, the sound and the music.
  void CloseWindow() override { Inner().CloseWindow(); }
  void SetWindowIcon(const std::uint32_t* argb, int width, int height) override {
    Inner().SetWindowIcon(argb, width, height);
  }
  void SetWindowTitle(const char* title) override {
    State& state = Current();
    if (state.mode != Mode::Play) return Inner().SetWindowTitle(title);
    state.player.title = title ? title : "";
    Inner().SetWindowTitle(ReplayTitle().c_str());
  }
  // A skip shows no frame and plays no sound: the game's path depends on
  // neither (whether a sound still plays is the demo's to say).
  void Present(const std::uint32_t* pixels, int width, int height) override {
    if (SkippingToNextRound()) return;
    Inner().Present(pixels, width, height);
  }
  bool PlayWave(const BYTE* wave, std::size_t size, DWORD durationMs) override {
    if (SkippingToNextRound()) return true;
    return Inner().PlayWave(wave, size, durationMs);
  }
  bool MusicLoad(const char* path) override { return Inner().MusicLoad(path); }
  bool MusicPlayFromStart() override { return Inner().MusicPlayFromStart(); }
  bool MusicPause() override { return Inner().MusicPause(); }
  bool MusicResume() override { return Inner().MusicResume(); }
  void MusicStop() override { Inner().MusicStop(); }
  void MusicFree() override { Inner().MusicFree(); }
  DWORD MessageTime() override { return Inner().MessageTime(); }
};

Tap tap;

}  // namespace

void InstallRecorder() {
  if (!inner) inner = host::Install(&tap);
}

void SetIdleHook(void (*hook)()) { idleHook = hook; }

void SetGameFacts(GameFacts (*read)()) { readFacts = read ? read : NoGame; }

}  // namespace demo
