// Background music through the MCI sequencer. The device is opened on first
// use and kept open so the game can pause, resume or rewind it.
#include "engine/GameEngine.h"

void GameEngine::StartMusic(LPCSTR fileName, BOOL restart) {
  if (midiDeviceId == 0) {
    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = "sequencer";
    open.lpstrElementName = fileName;
    if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)) !=
        0)
      return;
    midiDeviceId = open.wDeviceID;
  }
  // With a device already open the file name is not looked at: the open file plays.

  if (restart) {
    MCI_SEEK_PARMS seek{};
    if (mciSendCommandA(midiDeviceId, MCI_SEEK, MCI_SEEK_TO_START, reinterpret_cast<DWORD_PTR>(&seek)) != 0) {
      CloseMusic();
      return;
    }
  }

  // Once, from the current position, without notification.
  MCI_PLAY_PARMS play{};
  if (mciSendCommandA(midiDeviceId, MCI_PLAY, 0, reinterpret_cast<DWORD_PTR>(&play)) != 0) CloseMusic();
}

void GameEngine::PauseMusic() {
  if (midiDeviceId != 0) mciSendCommandA(midiDeviceId, MCI_PAUSE, 0, 0);
}

void GameEngine::CloseMusic() {
  if (midiDeviceId == 0) return;
  mciSendCommandA(midiDeviceId, MCI_CLOSE, 0, 0);
  midiDeviceId = 0;
}
