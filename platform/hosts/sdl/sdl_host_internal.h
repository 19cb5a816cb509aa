// What the files of the SDL host share: bringing SDL up once and taking it
// down at exit, and the pieces of one concern that another must reach.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

namespace sdlhost {

// Starts the given SDL subsystems, setting the process-wide hints first. The
// first successful start arranges for everything to be shut down at exit.
bool StartSubsystems(Uint32 flags);

// Makes a lost display connection close the game as its close button does,
// instead of leaving the process to Xlib's exit.
void WatchDisplay();
// Makes a request the display refuses a line on stderr instead of Xlib's exit.
void WatchProtocolErrors();

// Opens the audio device on first use; after a failure it never tries again.
bool AudioReady();

// The player's choice of sound, switched by M: muted, the mixer's volumes
// are 0 and every sound and piece of music plays on unheard, so nothing the
// game asks of the host answers differently. The choice is kept in the file
// VANTOREL_SETTINGS names (the launcher's "settings" in the player's folder),
// read at the first question and written at each change.
bool Muted();
void ToggleMute();
// Sets the mixer's volumes to the choice; the device is open.
void ApplyMute();
// The settings file's "muted=1" line: false for a file that is missing,
// unreadable or says anything else. Writing keeps the file's other lines
// and replaces it whole or not at all.
bool ReadMuted(const char* path);
bool WriteMuted(const char* path, bool muted);

// fluidsynth's own messages, kept to its first few errors; once is enough.
void QuietenSynthesizer();
// Builds a synthesizer on a worker at start-up (opening the audio device
// first), so the first music to load finds it ready.
void PrepareSynthesizer();
// The MIDI file at the path, loaded by the prepared synthesizer; null when
// none is ready, the file is not a plain MIDI file or the load failed, and
// the caller loads it itself.
Mix_Music* TakePreparedMusic(const char* path);

// Shut-down steps, run at exit in this order before SDL itself quits.
void ReleaseMusic();
void ReleaseSynthesizer();
void CloseAudio();
void CloseJoystick();

// Shows the last presented picture again, for a window the system has exposed.
void ShowLastPicture();
// Between the window and fullscreen on the same screen.
void ToggleFullscreen();
// A mouse position in the window, in the picture's own pixels.
void WindowToPicture(int* x, int* y);

// A key pressed for the host itself (Enter of Alt+Enter) reads as up until
// it is released, so the game never sees it.
void HoldBackKey(SDL_Scancode code);
void ReleaseKey(SDL_Scancode code);

// Game controllers act as keys: starts watching for them, opens or forgets
// one as it comes and goes, and says whether any holds a key down.
void StartGamepads();
void GamepadAdded(int deviceIndex);
void GamepadRemoved(SDL_JoystickID instance);
bool GamepadHoldsKey(int virtualKey);
void CloseGamepads();

}  // namespace sdlhost
