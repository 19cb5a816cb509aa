// The fourteen functions through which the engine calls the game.
//
// The engine calls them by name; the game defines them. There is no
// registration and no function pointer: exactly one game is linked into a
// program (the framework's tests link a small test game of their own).
#pragma once

#include "platform/win32.h"

class Sprite;

BOOL ConfigureGame(HINSTANCE instance);
void OnWindowCreate(HWND window);
void OnWindowDestroy();
void OnWindowActivate(HWND window);
void OnWindowDeactivate(HWND window);
void DrawScene(HDC dc);
void ReadKeyboard();
void OnJoystick(int joystickMask);
void StepGame();
void OnMouseDown(int x, int y, int left);
void OnMouseUp(int x, int y, int left);
void OnMouseMove(int x, int y);
BOOL OnSpritesTouch(Sprite* member, Sprite* tested);
void OnSpriteRemoved(Sprite* sprite);
