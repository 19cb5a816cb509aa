#include "engine/GameEngine.h"

GameEngine* GameEngine::current = nullptr;

namespace {

constexpr int maxNameLength = 31;
constexpr std::size_t reservedSprites = 50;

// An empty argument leaves the buffer empty; a longer name than the buffer
// holds is cut to fit rather than written past its end.
void CopyName(char (&buffer)[maxNameLength + 1], LPCSTR text) {
  buffer[0] = '\0';
  if (text == nullptr) return;
  int length = lstrlenA(text);
  if (length <= 0) return;
  if (length <= maxNameLength) {
    lstrcpyA(buffer, text);
    return;
  }
  for (int i = 0; i < maxNameLength; ++i) buffer[i] = text[i];
  buffer[maxNameLength] = '\0';
}

}  // namespace

GameEngine::GameEngine(HINSTANCE instance, LPCSTR windowClass, LPCSTR title, WORD iconId, WORD smallIconId,
                       int clientWidth, int clientHeight)
    : joystickTrip{} {
  current = this;
  this->instance = instance;
  window = nullptr;
  CopyName(this->windowClass, windowClass);
  CopyName(this->title, title);
  this->iconId = iconId;
  this->smallIconId = smallIconId;
  this->clientWidth = clientWidth;
  this->clientHeight = clientHeight;
  frameDelay = 50;
  asleep = TRUE;
  joystickId = JOYSTICKID1;
  sprites.reserve(reservedSprites);
  midiDeviceId = 0;
}

// Deletes no sprite and leaves the music alone: the game's shut-down has
// already emptied the list and closed the device.
GameEngine::~GameEngine() { current = nullptr; }
