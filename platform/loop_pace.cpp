#include "platform/loop_pace_internal.h"

namespace pace {
namespace {

// One interval in this many is watched tick by tick, so that a loop whose
// period has become shorter is learnt again.
constexpr unsigned relearnEvery = 32;

struct Pass {
  bool messageTaken = false;
  bool tickRead = false;
  bool inputPolled = false;
  DWORD lastTick = 0;
};

struct Learnt {
  bool haveFrame = false;
  DWORD frameTick = 0;   // the tick count the last frame began at
  DWORD period = 0;      // the shortest interval between frames seen tick by tick; 0 before one is
  bool watching = true;  // the current interval is watched tick by tick
  unsigned frames = 0;
};

struct State {
  Pass pass;
  Learnt learnt;
  // The tick at which "at once" was last answered, so a loop whose frame does
  // not come when due is watched tick by tick instead of spinning.
  bool answeredAtOnce = false;
  DWORD atOnceTick = 0;
};

State& Current() {
  static State state;
  return state;
}

void FrameBegan(DWORD tick) {
  Learnt& learnt = Current().learnt;
  bool shortened = false;
  if (learnt.haveFrame && learnt.watching) {
    const DWORD gap = tick - learnt.frameTick;
    shortened = gap > 0 && (learnt.period == 0 || gap < learnt.period);
    if (shortened) learnt.period = gap;
  }
  learnt.haveFrame = true;
  learnt.frameTick = tick;
  // A period just learnt or shortened may still be too long (a frame held up
  // by a busy machine, as at a program's start), so the next interval is
  // watched as well; once one bears it out, one in relearnEvery.
  learnt.watching = learnt.period == 0 || shortened || ++learnt.frames % relearnEvery == 0;
}

}  // namespace

void MessageTaken() { Current().pass.messageTaken = true; }

void TickRead(DWORD tick) {
  Current().pass.tickRead = true;
  Current().pass.lastTick = tick;
}

void InputPolled() { Current().pass.inputPolled = true; }

DWORD IdleWait(DWORD now) {
  const Pass pass = Current().pass;
  Current().pass = Pass{};
  // A pass that used nothing (the engine asleep) repeats itself exactly
  // until a message comes.
  if (!pass.messageTaken && !pass.tickRead && !pass.inputPolled) return untilEvent;
  if (pass.tickRead && pass.inputPolled) FrameBegan(pass.lastTick);
  // A message may have changed anything: the loop looks again at once.
  if (pass.messageTaken) return 0;
  // Polling something other than the clock: look again every tick.
  if (!pass.tickRead) return 1;
  const Learnt& learnt = Current().learnt;
  if (learnt.watching || !learnt.haveFrame) return 1;
  const auto left = static_cast<LONG>(learnt.frameTick + learnt.period - now);
  if (left > 0) return static_cast<DWORD>(left);
  State& state = Current();
  if (left < 0 || (state.answeredAtOnce && state.atOnceTick == now)) return 1;
  state.answeredAtOnce = true;
  state.atOnceTick = now;
  return 0;
}

void Reset() { Current() = State{}; }

}  // namespace pace
