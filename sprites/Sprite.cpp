#include "sprites/Sprite.h"

#include <algorithm>
#include <cstdint>

#include "graphics/Bitmap.h"

namespace {

constexpr COLORREF keyColor = RGB(255, 0, 255);

// One draw from the random sequence, taken even for a zero span (which no
// caller passes) so that the sequence never depends on the bounds.
LONG RandomBelow(std::int64_t span) {
  int r = crt::rand();
  return span != 0 ? static_cast<LONG>(r % span) : 0;
}

}  // namespace

Sprite::Sprite(Bitmap* bitmap, const RECT& bounds, EdgeRule edgeRule) {
  // The corner lies between (0, 0) and the bounds' size: the bounds' left and
  // top are not added. Creators move the sprite at once; the two draws matter
  // as part of the random sequence.
  LONG x = RandomBelow(std::int64_t{bounds.right} - bounds.left);
  LONG y = RandomBelow(std::int64_t{bounds.bottom} - bounds.top);

  this->bitmap = bitmap;
  frameCount = 1;
  frameIndex = 0;
  frameDelay = 0;
  frameCountdown = 0;
  int pictureWidth = bitmap != nullptr ? bitmap->width : 0;
  int pictureHeight = bitmap != nullptr ? bitmap->height : 0;
  SetRect(&position, x, y, x + pictureWidth, y + pictureHeight);
  // The Sprite's own rule, even while a derived sprite is being built.
  Sprite::ComputeHitBox();
  velocity = POINT{0, 0};
  zOrder = 0;
  CopyRect(&this->bounds, &bounds);
  this->edgeRule = edgeRule;
  hidden = FALSE;
  dying = FALSE;
  playOnce = FALSE;
}

void Sprite::ComputeHitBox() {
  CopyRect(&hitBox, &position);
  // Negative amounts shrink on both sides; the twelfths truncate toward zero.
  InflateRect(&hitBox, (position.left - position.right) / 12, (position.top - position.bottom) / 12);
}

Sprite::~Sprite() = default;

SpriteAction Sprite::Step() {
  if (dying) return ActionRemove;

  // A negative delay freezes the current frame.
  if (frameDelay >= 0) {
    if (--frameCountdown <= 0) {
      ++frameIndex;
      frameCountdown = frameDelay;
    }
    if (frameIndex >= frameCount) {
      // A play-once sprite keeps moving this Step and asks for removal on the next.
      if (playOnce)
        dying = TRUE;
      else
        frameIndex = 0;
    }
  }

  const LONG w = position.right - position.left;
  const LONG h = position.bottom - position.top;
  LONG nl = position.left + velocity.x;
  LONG nt = position.top + velocity.y;
  const RECT& b = bounds;

  // Horizontal first, then vertical; every comparison is strict, so a sprite
  // exactly on a bound is left alone.
  switch (edgeRule) {
    case EdgeWrap:
      // Placed just outside the opposite bound; the next move brings it in.
      if (nl + w < b.left)
        nl = b.right;
      else if (nl > b.right)
        nl = b.left - w;
      if (nt + h < b.top)
        nt = b.bottom;
      else if (nt > b.bottom)
        nt = b.top - h;
      break;
    case EdgeBounce: {
      bool horizontal = true;
      if (nl < b.left)
        nl = b.left;
      else if (nl + w > b.right)
        nl = b.right - w;
      else
        horizontal = false;
      bool vertical = true;
      if (nt < b.top)
        nt = b.top;
      else if (nt + h > b.bottom)
        nt = b.bottom - h;
      else
        vertical = false;
      if (horizontal) velocity.x = -velocity.x;
      if (vertical) velocity.y = -velocity.y;
      break;
    }
    case EdgeVanish:
      // Wholly outside: removed where it was, without passing through dying.
      if (nl + w < b.left || nl > b.right || nt + h < b.top || nt > b.bottom) return ActionRemove;
      break;
    default: {  // EdgeStop, and any unknown rule
      bool corrected = false;
      // A sprite wider than the bounds is held with its left edge on the left bound.
      if (nl < b.left || nl > b.right - w) {
        nl = std::max(b.left, std::min(nl, b.right - w));
        corrected = true;
      }
      if (nt < b.top || nt > b.bottom - h) {
        nt = std::max(b.top, std::min(nt, b.bottom - h));
        corrected = true;
      }
      if (corrected) velocity = POINT{0, 0};
      break;
    }
  }

  OffsetRect(&position, nl - position.left, nt - position.top);
  ComputeHitBox();
  return ActionNone;
}

Sprite* Sprite::SpawnChild() { return nullptr; }

void Sprite::Paint(HDC dc) const {
  if (bitmap == nullptr || hidden) return;
  if (frameCount == 1) {
    bitmap->Paint(dc, position.left, position.top, TRUE, keyColor);
    return;
  }
  if (frameCount == 0) return;
  // Frames stand side by side. Past the last frame of a play-once animation
  // the slice lies beyond the picture, and the Bitmap draws nothing of it.
  int slice = bitmap->width / frameCount;
  bitmap->PaintPart(dc, position.left, position.top, frameIndex * slice, 0, slice, bitmap->height, TRUE,
                    keyColor);
}

void Sprite::MoveTo(int x, int y) {
  OffsetRect(&position, x - position.left, y - position.top);
  ComputeHitBox();
}

void Sprite::SetPosition(const RECT& rect) {
  CopyRect(&position, &rect);
  ComputeHitBox();
}

void Sprite::SetFrameCount(int count, BOOL playOnce) {
  frameCount = count;
  this->playOnce = playOnce;
  if (count == 0) return;  // no frame width to narrow to
  RECT narrowed;
  SetRect(&narrowed, position.left, position.top, position.left + (position.right - position.left) / count,
          position.bottom);
  SetPosition(narrowed);
}

void Sprite::SetFrameDelay(int delay) { frameDelay = delay; }

void Sprite::SetVelocity(int x, int y) { velocity = POINT{x, y}; }

void Sprite::MarkDying() { dying = TRUE; }
