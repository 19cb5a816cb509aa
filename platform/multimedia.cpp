// WINMM: wave resources through PlaySoundA, one MIDI sequencer through
// mciSendCommandA, and the first joystick.
#include <cstring>
#include <string>

#include "platform/handles_internal.h"
#include "platform/hosts/host.h"
#include "platform/hosts/seam.h"
#include "platform/layer_internal.h"
#include "platform/loop_pace_internal.h"
#include "platform/midi_check.h"
#include "platform/trace_internal.h"
#include "platform/win32.h"

namespace {

constinit const layer::MultimediaObserver* observer = nullptr;

// ---- Sounds ------------------------------------------------------------------

// The host can only start a sound, which cuts off the one before; stopping
// is starting this one sample of silence.
constexpr BYTE silence[] = {'R',  'I',  'F', 'F', 38, 0, 0,  0, 'W', 'A', 'V', 'E',  // RIFF header
                            'f',  'm',  't', ' ', 16, 0, 0,  0, 1,   0,   1,   0,
                            0x22, 0x56, 0,   0,                           // PCM, mono, 22050 Hz
                            0x44, 0xAC, 0,   0,   2,  0, 16, 0,           // 44100 bytes/s, 16 bits
                            'd',  'a',  't', 'a', 2,  0, 0,  0, 0,   0};  // one sample

DWORD Le32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// The playing time of a RIFF WAVE image, rounded to the nearest millisecond:
// its data length over the format chunk's bytes per second. False when the
// image is not a wave or a chunk reaches past its end.
bool WaveDuration(const BYTE* wave, std::size_t size, DWORD* duration) {
  if (!wave || size < 12 || std::memcmp(wave, "RIFF", 4) != 0 || std::memcmp(wave + 8, "WAVE", 4) != 0) {
    return false;
  }
  const std::size_t end = std::min<std::uint64_t>(size, std::uint64_t{8} + Le32(wave + 4));
  std::uint64_t bytesPerSecond = 0;
  std::uint64_t dataLength = 0;
  bool haveFormat = false;
  bool haveData = false;
  std::size_t at = 12;
  while (end >= at + 8) {
    const DWORD length = Le32(wave + at + 4);
    const std::size_t body = at + 8;
    if (length > end - body) return false;
    if (std::memcmp(wave + at, "fmt ", 4) == 0 && length >= 16) {
      bytesPerSecond = Le32(wave + body + 8);
      haveFormat = true;
    } else if (std::memcmp(wave + at, "data", 4) == 0) {
      dataLength = length;
      haveData = true;
    }
    at = body + length + (length & 1);  // chunks are padded to even lengths
  }
  if (!haveFormat || !haveData || bytesPerSecond == 0) return false;
  const std::uint64_t milliseconds = (dataLength * 1000 + bytesPerSecond / 2) / bytesPerSecond;
  *duration = static_cast<DWORD>(std::min<std::uint64_t>(milliseconds, 0xFFFFFFFFu));
  return true;
}

void TraceSoundFailure(LPCSTR sound, const char* what) {
  if (IS_INTRESOURCE(sound)) {
    layer::Trace("PlaySoundA: sound %u %s", LOWORD(sound), what);
  } else {
    layer::Trace("PlaySoundA: sound %s %s", sound, what);
  }
}

bool PlaySound(LPCSTR sound, HMODULE module, DWORD flags) {
  if (!sound) return host::Installed().PlayWave(silence, sizeof silence, 0);
  if ((flags & SND_NOSTOP) && host::Installed().WavePlaying()) return false;
  // Sounds come only from resources; files, aliases and memory images are
  // not carried by this layer.
  if ((flags & SND_RESOURCE) != SND_RESOURCE) return false;
  HRSRC resource = FindResourceA(module, sound, "WAVE");
  if (!resource) return false;  // FindResourceA has said which
  const auto* wave = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
  const DWORD size = SizeofResource(module, resource);
  DWORD duration = 0;
  if (!wave || !WaveDuration(wave, size, &duration)) {
    TraceSoundFailure(sound, "is not a wave that can be played");
    return false;
  }
  if (!host::Installed().PlayWave(wave, size, duration)) {
    TraceSoundFailure(sound, "could not be played by the host");
    return false;
  }
  return true;
}

// ---- The sequencer -------------------------------------------------------------

// At most one device is open, so it always gets the first id Windows gives.
constexpr MCIDEVICEID sequencerId = 1;

enum class Position { AtStart, Playing, Paused };

struct Sequencer {
  bool open = false;
  Position position = Position::AtStart;
};

Sequencer& Device() {
  static Sequencer sequencer;
  return sequencer;
}

bool IsString(LPCSTR text) { return text && !IS_INTRESOURCE(text); }

MCIERROR Open(DWORD_PTR flags, DWORD_PTR parameters) {
  auto* open = reinterpret_cast<MCI_OPEN_PARMSA*>(parameters);
  if (!open || !(flags & MCI_OPEN_TYPE) || !(flags & MCI_OPEN_ELEMENT)) return MCIERR_MISSING_PARAMETER;
  if (!IsString(open->lpstrDeviceType) || !layer::EqualNoCase(open->lpstrDeviceType, "sequencer")) {
    return MCIERR_INVALID_DEVICE_NAME;
  }
  if (!IsString(open->lpstrElementName)) return MCIERR_MISSING_PARAMETER;
  if (Device().open) return MCIERR_DEVICE_OPEN;
  switch (midi::CheckFile(open->lpstrElementName)) {
    case midi::FileCheck::Missing:
      return MCIERR_FILE_NOT_FOUND;
    case midi::FileCheck::Invalid:
      return MCIERR_INVALID_FILE;
    case midi::FileCheck::Valid:
      break;
  }
  if (!host::Installed().MusicLoad(open->lpstrElementName)) return MCIERR_HARDWARE;
  Device() = Sequencer{true, Position::AtStart};
  open->wDeviceID = sequencerId;
  return 0;
}

MCIERROR Command(MCIDEVICEID device, UINT message, DWORD_PTR flags) {
  if (message == MCI_OPEN) return MCIERR_UNRECOGNIZED_COMMAND;  // handled by the caller
  Sequencer& sequencer = Device();
  if (!sequencer.open || device != sequencerId) return MCIERR_INVALID_DEVICE_ID;
  switch (message) {
    case MCI_SEEK:
      // Only rewinding is carried.
      if (!(flags & MCI_SEEK_TO_START) || (flags & (MCI_SEEK_TO_END | MCI_TO)))
        return MCIERR_UNRECOGNIZED_COMMAND;
      host::Installed().MusicStop();
      sequencer.position = Position::AtStart;
      return 0;
    case MCI_PLAY:
      if (flags & (MCI_FROM | MCI_TO)) return MCIERR_UNRECOGNIZED_COMMAND;
      if (sequencer.position == Position::AtStart) {
        if (!host::Installed().MusicPlayFromStart()) return MCIERR_HARDWARE;
      } else if (sequencer.position == Position::Paused) {
        if (!host::Installed().MusicResume()) return MCIERR_HARDWARE;
      }
      // Playing, or played to the end: MCI plays on from where it is.
      sequencer.position = Position::Playing;
      return 0;
    case MCI_PAUSE:
    case MCI_STOP:
      // A sequencer keeps its position when stopped, so stopping is pausing.
      if (sequencer.position == Position::Playing) {
        if (!host::Installed().MusicPause()) return MCIERR_HARDWARE;
        sequencer.position = Position::Paused;
      }
      return 0;
    case MCI_CLOSE:
      host::Installed().MusicFree();
      sequencer = Sequencer{};
      return 0;
    default:
      return MCIERR_UNRECOGNIZED_COMMAND;
  }
}

}  // namespace

BOOL WINAPI PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags) {
  const bool played = PlaySound(sound, module, flags);
  if (observer && observer->soundRequest) {
    observer->soundRequest(sound && IS_INTRESOURCE(sound) ? LOWORD(sound) : 0, flags, played);
  }
  return played ? TRUE : FALSE;
}

MCIERROR WINAPI mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR parameters) {
  const char* element = nullptr;
  if (message == MCI_OPEN && parameters && (flags & MCI_OPEN_ELEMENT)) {
    LPCSTR name = reinterpret_cast<const MCI_OPEN_PARMSA*>(parameters)->lpstrElementName;
    if (IsString(name)) element = name;
  }
  MCIERROR result = 0;
  if (observer && observer->failMci && observer->failMci(message)) {
    result = MCIERR_HARDWARE;
  } else if (message == MCI_OPEN) {
    result = Open(flags, parameters);
  } else {
    result = Command(device, message, flags);
  }
  if (result != 0) {
    layer::Trace("mciSendCommandA: command %#x%s%s failed with MCI error %lu", message, element ? " of " : "",
                 element ? element : "", static_cast<unsigned long>(result));
  }
  if (observer && observer->mciCommand)
    observer->mciCommand(message, static_cast<DWORD>(flags), result, element);
  return result;
}

MMRESULT WINAPI joyGetPos(UINT joystick, LPJOYINFO info) {
  // Windows numbers up to sixteen joysticks; only the first can be attached here.
  constexpr UINT joystickCount = 16;
  if (!info || joystick >= joystickCount) return JOYERR_PARMS;
  pace::InputPolled();
  if (joystick != JOYSTICKID1 || !host::Installed().ReadJoystick(info)) return JOYERR_UNPLUGGED;
  return JOYERR_NOERROR;
}

namespace layer {

void SetMultimediaObserver(const MultimediaObserver* watcher) { observer = watcher; }

void ResetMultimedia() { Device() = Sequencer{}; }

}  // namespace layer
