// The framework's centre: the one main window, its messages, the frame loop,
// the z-ordered sprite list, the music and the joystick.
#pragma once

#include <vector>

#include "platform/win32.h"

class Sprite;

// Bits of the joystick mask handed to OnJoystick.
enum JoystickMask : int {
  JoyLeft = 0x01,
  JoyRight = 0x02,
  JoyUp = 0x04,
  JoyDown = 0x08,
  JoyFire1 = 0x10,
  JoyFire2 = 0x20,
};

class GameEngine {
 public:
  // The one engine of the process; null before it is made and after it is deleted.
  static GameEngine* current;

  GameEngine(HINSTANCE instance, LPCSTR windowClass, LPCSTR title, WORD iconId, WORD smallIconId,
             int clientWidth, int clientHeight);
  virtual ~GameEngine();

  BOOL CreateMainWindow(int showCommand);
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // The sprite list.
  void InsertSprite(Sprite* sprite);
  void StepSprites();
  BOOL FindTouchingSprite(Sprite* tested);
  void PaintSprites(HDC dc);
  void DeleteAllSprites();

  // Music and joystick.
  void StartMusic(LPCSTR fileName, BOOL restart);
  void PauseMusic();
  void CloseMusic();
  void ReadJoystick();

  // Fields, in declared order; read directly by the frame loop and the game.
  HINSTANCE instance;
  HWND window;
  char windowClass[32];
  char title[32];
  WORD iconId;
  WORD smallIconId;
  int clientWidth;
  int clientHeight;
  int frameDelay;
  BOOL asleep;
  UINT joystickId;
  RECT joystickTrip;
  std::vector<Sprite*> sprites;
  UINT midiDeviceId;
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
