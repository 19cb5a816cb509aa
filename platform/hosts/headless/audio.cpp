// Sound and music without a sound device: each request is recorded with the
// virtual time, and a sound or a piece of music "plays" for as long as the
// virtual clock says.
#include <algorithm>

#include "platform/hosts/headless/headless_internal.h"
#include "platform/hosts/host.h"
#include "platform/layer_internal.h"

namespace headless {
namespace {

bool FailMci(UINT command) {
  std::vector<UINT>& failures = Host().mciFailures;
  auto found = std::find(failures.begin(), failures.end(), command);
  if (found == failures.end()) return false;
  failures.erase(found);
  return true;
}

void RecordMci(UINT command, DWORD flags, MCIERROR result, const char* element) {
  Host().mci.push_back(MciRecord{command, flags, result, Host().tick, element ? element : ""});
}

void RecordSound(WORD id, DWORD flags, bool played) {
  Host().sounds.push_back(SoundRequest{id, flags, played, Host().tick});
}

constexpr layer::MultimediaObserver observer{FailMci, RecordMci, RecordSound};

// Linked in with the host's audio, so the records are kept from the first
// request even in a program that never calls Reset.
const bool installed = (layer::SetMultimediaObserver(&observer), true);

}  // namespace

void InstallMultimediaObserver() { layer::SetMultimediaObserver(&observer); }

const std::vector<SoundRequest>& Sounds() { return Host().sounds; }
void ClearSounds() { Host().sounds.clear(); }

bool SoundPlaying() { return Host().soundStarted && Host().tick - Host().soundStart < Host().soundDuration; }

const std::vector<MciRecord>& MciCommands() { return Host().mci; }
void ClearMciCommands() { Host().mci.clear(); }
MusicState Music() { return Host().music; }

DWORD MusicPosition() {
  if (Host().music != MusicState::Playing) return Host().musicPlayedBefore;
  return Host().musicPlayedBefore + (Host().tick - Host().musicResumedAt);
}

void FailNextMci(UINT command) { Host().mciFailures.push_back(command); }

}  // namespace headless

namespace host {

using headless::Host;
using headless::MusicState;

bool PlayWave(const BYTE* wave, std::size_t size, DWORD durationMs) {
  if (!wave || size == 0) return false;
  Host().soundStarted = true;
  Host().soundStart = Host().tick;
  Host().soundDuration = durationMs;
  return true;
}

bool WavePlaying() { return headless::SoundPlaying(); }

bool MusicLoad(const char* path) {
  Host().music = MusicState::Stopped;
  Host().musicPath = path ? path : "";
  Host().musicPlayedBefore = 0;
  return true;
}

bool MusicPlayFromStart() {
  if (Host().music == MusicState::Closed) return false;
  Host().music = MusicState::Playing;
  Host().musicPlayedBefore = 0;
  Host().musicResumedAt = Host().tick;
  return true;
}

bool MusicPause() {
  if (Host().music != MusicState::Playing) return false;
  Host().musicPlayedBefore = headless::MusicPosition();
  Host().music = MusicState::Paused;
  return true;
}

bool MusicResume() {
  if (Host().music != MusicState::Paused) return false;
  Host().music = MusicState::Playing;
  Host().musicResumedAt = Host().tick;
  return true;
}

void MusicStop() {
  if (Host().music == MusicState::Closed) return;
  Host().music = MusicState::Stopped;
  Host().musicPlayedBefore = 0;
}

void MusicFree() {
  Host().music = MusicState::Closed;
  Host().musicPath.clear();
  Host().musicPlayedBefore = 0;
}

}  // namespace host
