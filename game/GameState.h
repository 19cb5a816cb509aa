// The game's whole state: module-level variables shared by every hook, the
// sixteen picture slots, the bounds rectangles and the resource ids.
#pragma once

#include "platform/win32.h"

class Bitmap;
class GameEngine;
class Sprite;
class StarryBackground;

// Sound resources (WAVE).
constexpr WORD SoundShipFire = 3000;
constexpr WORD SoundBombLands = 3004;
constexpr WORD SoundHit = 3005;
constexpr WORD SoundRoundEnd = 3006;

// Every transparent draw leaves out magenta.
constexpr COLORREF keyColor = 0xFF00FF;

// Bounds of the ship, the enemy base and the ship's missiles.
constexpr RECT screenRect{0, 0, 1000, 700};
// Bounds of every alien.
constexpr RECT alienRect{40, 80, 960, 700};

constexpr int highScoreCount = 5;

extern HINSTANCE appInstance;
extern GameEngine* engine;
extern HDC offscreenDc;
extern HBITMAP offscreenBitmap;
extern StarryBackground* background;
extern int highScores[highScoreCount];
extern int attractMode;
extern int gameOver;
extern int endDelay;
extern int score;
extern int livesLeft;
extern int baseHitPoints;
extern int spawnOdds;
extern int fireCooldown;
// Not owned: the sprite list owns them. Valid only during a play round.
extern Sprite* playerShip;
extern Sprite* enemyBase;

// Picture slots, owned by the game; resources 2000 to 2015 in this order.
extern Bitmap* titlePanelBitmap;
extern Bitmap* groundBitmap;
extern Bitmap* shipBitmap;
extern Bitmap* lifeIconBitmap;
extern Bitmap* shipMissileBitmap;
extern Bitmap* blobBitmap;
extern Bitmap* blobMissileBitmap;
extern Bitmap* walkerBitmap;
extern Bitmap* walkerMissileBitmap;
extern Bitmap* rocketBitmap;
extern Bitmap* rocketMissileBitmap;
extern Bitmap* smallBlastBitmap;
extern Bitmap* largeBlastBitmap;
extern Bitmap* defeatBitmap;
extern Bitmap* baseBitmap;
extern Bitmap* victoryBitmap;

// Each slot with the resource it is loaded from, in ascending order of id:
// the order in which start-up creates them and shut-down deletes them.
struct BitmapSlot {
  Bitmap** slot;
  WORD resourceId;
};
constexpr int bitmapSlotCount = 16;
extern const BitmapSlot bitmapSlots[bitmapSlotCount];

// Plays a sound resource of the executable without waiting.
void PlayGameSound(WORD soundId, DWORD flags);
