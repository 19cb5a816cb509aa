#include "programs/vantorel-replay/FrameDump.h"

#include <charconv>

#include "engine/GameEngine.h"
#include "game/AlienKinds.h"
#include "game/GameState.h"
#include "platform/hosts/headless/headless.h"
#include "sprites/Sprite.h"

namespace replay {
namespace {

// Builds the line by hand: every value is an integer, a flag or one of a
// few fixed words, and the soak formats a line per frame.
class JsonLine {
 public:
  explicit JsonLine(std::string& out) : out_(out) {}

  JsonLine& Key(const char* name) {
    Separate();
    out_ += '"';
    out_ += name;
    out_ += "\":";
    fresh_ = true;
    return *this;
  }
  JsonLine& Number(long long value) {
    Separate();
    char digits[24];
    auto [end, failure] = std::to_chars(digits, digits + sizeof digits, value);
    (void)failure;
    out_.append(digits, end);
    return *this;
  }
  JsonLine& Flag(bool value) {
    Separate();
    out_ += value ? "true" : "false";
    return *this;
  }
  JsonLine& Word(const char* value) {
    Separate();
    out_ += '"';
    out_ += value;
    out_ += '"';
    return *this;
  }
  JsonLine& Null() {
    Separate();
    out_ += "null";
    return *this;
  }
  JsonLine& Open(char bracket) {
    Separate();
    out_ += bracket;
    fresh_ = true;
    return *this;
  }
  JsonLine& Close(char bracket) {
    out_ += bracket;
    fresh_ = false;
    return *this;
  }

 private:
  // A comma before every value or key but the first in its object or array,
  // and none right after a key.
  void Separate() {
    if (!fresh_) out_ += ',';
    fresh_ = false;
  }

  std::string& out_;
  bool fresh_ = true;
};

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

void WriteSprite(JsonLine& json, const Sprite& sprite) {
  json.Open('{').Key("bitmap");
  if (WORD id = BitmapResourceId(sprite.bitmap); id != 0) {
    json.Number(id);
  } else {
    json.Null();
  }
  json.Key("left").Number(sprite.position.left);
  json.Key("top").Number(sprite.position.top);
  json.Key("right").Number(sprite.position.right);
  json.Key("bottom").Number(sprite.position.bottom);
  json.Key("vx").Number(sprite.velocity.x);
  json.Key("vy").Number(sprite.velocity.y);
  json.Key("frameIndex").Number(sprite.frameIndex);
  json.Key("dying").Flag(sprite.dying != FALSE);
  json.Key("alien").Flag(IsAlienBitmap(sprite.bitmap));
  json.Close('}');
}

}  // namespace

WORD BitmapResourceId(const Bitmap* bitmap) {
  if (bitmap == nullptr) return 0;
  for (const BitmapSlot& entry : bitmapSlots) {
    if (*entry.slot == bitmap) return entry.resourceId;
  }
  return 0;
}

bool IsAlienBitmap(const Bitmap* bitmap) { return bitmap != nullptr && AlienKindOf(bitmap) != nullptr; }

std::string FormatFrame(int frame, DWORD tick) {
  std::string line;
  line.reserve(512);
  JsonLine json(line);
  json.Open('{');
  json.Key("frame").Number(frame);
  json.Key("tick").Number(tick);
  json.Key("attractMode").Number(attractMode);
  json.Key("gameOver").Number(gameOver);
  json.Key("endDelay").Number(endDelay);
  json.Key("score").Number(score);
  json.Key("livesLeft").Number(livesLeft);
  json.Key("baseHitPoints").Number(baseHitPoints);
  json.Key("spawnOdds").Number(spawnOdds);
  json.Key("fireCooldown").Number(fireCooldown);

  json.Key("highScores").Open('[');
  for (int entry : highScores) json.Number(entry);
  json.Close(']');

  json.Key("sounds").Open('[');
  for (const headless::SoundRequest& sound : headless::Sounds()) {
    json.Open('{').Key("id").Number(sound.id).Key("played").Flag(sound.played).Close('}');
  }
  json.Close(']');

  json.Key("music").Open('[');
  for (const headless::MciRecord& record : headless::MciCommands()) {
    json.Open('{').Key("cmd");
    if (const char* word = MciWord(record.command)) {
      json.Word(word);
    } else {
      json.Number(record.command);
    }
    json.Key("ok").Flag(record.result == 0).Close('}');
  }
  json.Close(']');

  json.Key("sprites").Open('[');
  if (GameEngine::current != nullptr) {
    for (const Sprite* sprite : GameEngine::current->sprites) WriteSprite(json, *sprite);
  }
  json.Close(']');
  json.Close('}');
  return line;
}

}  // namespace replay
