/*
 * Turns the game's globals, the engine's sprite list and the headless host's sound and music
 * records into one line of JSON. FormatFrame builds the whole object and calls SpriteJson for each
 * sprite, which looks the picture up among the bitmap slots and the alien kinds. FormatFrame
 * clears no records, so the caller has to empty them between lines if a line is to show only new
 * requests.
 */
#include "programs/vantorel-replay/FrameDump.h"

#include <nlohmann/json.hpp>

#include "engine/GameEngine.h"
#include "game/AlienKinds.h"
#include "game/GameState.h"
#include "platform/hosts/headless/headless.h"
#include "sprites/Sprite.h"

namespace replay {
namespace {

// Members in the order they are set: every line of every dump is the same
// for the same run, byte for byte.
using Json = nlohmann::ordered_json;

// Null means the command has no word here; FormatFrame then writes the raw number, so an unlisted
// command still shows up in the dump.
const char* MciWord(UINT command) {
  switch (command) {
    case MCI_OPEN:
      return "open";
    case MCI_SEEK:
      return "seek";
    case MCI_PLAY:
      return "play";
    case MCI_PAUSE:
      return "pause";
    case MCI_CLOSE:
      return "close";
    case MCI_STOP:
      return "stop";
    default:
      return nullptr;
  }
}

Json SpriteJson(const Sprite& sprite) {
  Json json;
  if (WORD id = BitmapResourceId(sprite.bitmap); id != 0) {
    json["bitmap"] = id;
  } else {
    json["bitmap"] = nullptr;
  }
  json["left"] = sprite.position.left;
  json["top"] = sprite.position.top;
  json["right"] = sprite.position.right;
  json["bottom"] = sprite.position.bottom;
  json["vx"] = sprite.velocity.x;
  json["vy"] = sprite.velocity.y;
  json["frameIndex"] = sprite.frameIndex;
  json["dying"] = sprite.dying != FALSE;
  json["alien"] = IsAlienBitmap(sprite.bitmap);
  return json;
}

}  // namespace

WORD BitmapResourceId(const Bitmap* bitmap) {
  if (bitmap == nullptr) return 0;
  // The comparison uses the pointer each slot holds at this moment, so a picture reloaded into its
  // slot is still found.
  for (const BitmapSlot& entry : bitmapSlots) {
    if (*entry.slot == bitmap) return entry.resourceId;
  }
  return 0;
}

bool IsAlienBitmap(const Bitmap* bitmap) { return bitmap != nullptr && AlienKindOf(bitmap) != nullptr; }

std::string FormatFrame(int frame, DWORD tick) {
  Json json;
  json["frame"] = frame;
  json["tick"] = tick;
  json["attractMode"] = attractMode;
  json["gameOver"] = gameOver;
  json["endDelay"] = endDelay;
  json["score"] = score;
  json["livesLeft"] = livesLeft;
  json["baseHitPoints"] = baseHitPoints;
  json["spawnOdds"] = spawnOdds;
  json["fireCooldown"] = fireCooldown;

  // ordered_json keeps its members in a vector, so adding a key can move the earlier values. Each
  // array reference must therefore be filled before the next key is added.
  Json& table = json["highScores"] = Json::array();
  for (int entry : highScores) table.push_back(entry);

  Json& sounds = json["sounds"] = Json::array();
  for (const headless::SoundRequest& sound : headless::Sounds())
    sounds.push_back(Json{{"id", sound.id}, {"played", sound.played}});

  Json& music = json["music"] = Json::array();
  for (const headless::MciRecord& record : headless::MciCommands()) {
    Json command;
    if (const char* word = MciWord(record.command)) {
      command["cmd"] = word;
    } else {
      command["cmd"] = record.command;
    }
    command["ok"] = record.result == 0;
    music.push_back(std::move(command));
  }

  Json& sprites = json["sprites"] = Json::array();
  if (GameEngine::current != nullptr) {
    for (const Sprite* sprite : GameEngine::current->sprites) sprites.push_back(SpriteJson(*sprite));
  }
  return json.dump();
}

}  // namespace replay
