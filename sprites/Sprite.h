// A moving, animated picture with a hit box, a velocity and a bounds rectangle
// whose edge rule says what happens when the sprite reaches it.
#pragma once

#include "platform/win32.h"

class Bitmap;

// What a Step asks of the sprite list.
typedef WORD SpriteAction;
enum : WORD {
  ActionNone = 0x0,
  ActionRemove = 0x1,
  ActionSpawn = 0x2,
};

// What happens at the bounds.
typedef WORD EdgeRule;
enum : WORD {
  EdgeStop = 0,
  EdgeWrap = 1,
  EdgeBounce = 2,
  EdgeVanish = 3,
};

class Sprite {
 public:
  Sprite(Bitmap* bitmap, const RECT& bounds, EdgeRule edgeRule);

  virtual void ComputeHitBox();
  virtual ~Sprite();
  virtual SpriteAction Step();
  virtual Sprite* SpawnChild();

  void Paint(HDC dc) const;
  void MoveTo(int x, int y);
  void SetPosition(const RECT& rect);
  void SetFrameCount(int count, BOOL playOnce);
  void SetFrameDelay(int delay);
  void SetVelocity(int x, int y);
  void MarkDying();

  Bitmap* bitmap;
  int frameCount;
  int frameIndex;
  int frameDelay;
  int frameCountdown;
  RECT position;
  RECT hitBox;
  POINT velocity;
  int zOrder;
  RECT bounds;
  EdgeRule edgeRule;
  BOOL hidden;
  BOOL dying;
  BOOL playOnce;
};
