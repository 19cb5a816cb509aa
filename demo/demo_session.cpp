/*
 * Moves demos between memory and disk and gives a replay a throwaway working folder. Loading reads
 * bytes, then has the format's reader check them; saving goes through a scratch file, which also
 * writes the replay's score table. Pruning relies on the timestamped names for age and loads each
 * older demo to see whether its scores still stand. Failures to load, save or enter the folder
 * come back as false with a reason in `why`.
 */
#include "demo/demo_session.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace demo {
namespace {

constexpr const char* demoExtension = ".vdemo";

std::string ReadAll(const std::string& path, std::size_t largest, std::string* why) {
  std::error_code error;
  if (fs::is_directory(path, error)) {
    *why = "it is a folder";
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = std::strerror(errno);
    return {};
  }
  std::string bytes;
  char buffer[1 << 16];
  // Never more than one byte past the largest demo: a huge file is refused
  // after reading no more of it than that.
  while (bytes.size() <= largest && in.read(buffer, sizeof buffer).gcount() > 0) {
    // A short final read sets the stream's fail state but still delivers bytes, so the count
    // decides, not the stream.
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    *why = "it cannot be read";
    return {};
  }
  return bytes;
}

}  // namespace

bool LoadDemoFile(const std::string& path, Demo* demo, std::string* why) {
  std::string reason;
  const std::string bytes = ReadAll(path, largestFile, &reason);
  // The reason is the only sign of failure: an empty file also gives empty bytes, and goes on to
  // ReadDemo.
  if (!reason.empty()) {
    *why = "cannot read the demo: " + reason;
    return false;
  }
  ReadError error;
  if (!ReadDemo(bytes, demo, &error)) {
    *why = error.reason + " (at byte " + std::to_string(error.offset) + ")";
    return false;
  }
  return true;
}

bool SaveDemoFile(const std::string& path, const std::string& bytes, std::string* why) {
  const std::string scratch = path + ".part";
  std::FILE* file = std::fopen(scratch.c_str(), "wb");
  if (!file) {
    *why = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Kept now because fclose may overwrite errno. Closing flushes the buffer, so a full disk may
  // show up only there.
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    *why = std::strerror(written ? errno : writeError);
    std::remove(scratch.c_str());
    return false;
  }
  if (std::rename(scratch.c_str(), path.c_str()) != 0) {
    *why = std::strerror(errno);
    std::remove(scratch.c_str());
    return false;
  }
  return true;
}

// Leaves the folder before deleting it. It also cleans up after an Enter that failed halfway, when
// left_ may still be empty.
PlaybackFolder::~PlaybackFolder() {
  if (path_.empty()) return;
  if (!left_.empty() && chdir(left_.c_str()) != 0) {
    // Nowhere to go back to; the folder is removed all the same.
  }
  std::error_code error;
  fs::remove_all(path_, error);
}

bool PlaybackFolder::Enter(const Header& header, const std::string& musicFrom, std::string* why) {
  std::error_code error;
  std::string base = fs::temp_directory_path(error).string();
  if (error) base = "/tmp";
  std::string pattern = base + "/vantorel-replay-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    *why = std::string("cannot make a folder for the replay: ") + std::strerror(errno);
    return false;
  }
  // Set as soon as the folder exists, so the destructor removes it even if a later step fails.
  path_ = pattern;
  // Five characters a score, with no separator: 1250 becomes "01250" and -42 becomes "-0042". The
  // clamp holds the width, and each terminator is overwritten by the next score.
  char table[tableSize * 5 + 1];
  for (int i = 0; i < tableSize; ++i)
    std::snprintf(table + 5 * i, 6, "%05d", std::clamp(header.table[i], -9999, 99999));
  if (!SaveDemoFile(path_ + "/HiScores.dat", std::string(table, tableSize * 5), why)) {
    *why = "cannot prepare the replay's folder: " + *why;
    return false;
  }
  // Music is only heard; the replay plays in silence without it.
  fs::copy_file(fs::path(musicFrom) / "Music.mid", fs::path(path_) / "Music.mid", error);
  // Must precede chdir, as must the music copy: a relative musicFrom is resolved against the old
  // working folder.
  left_ = fs::current_path(error).string();
  if (chdir(path_.c_str()) != 0) {
    *why = std::string("cannot enter the replay's folder: ") + std::strerror(errno);
    return false;
  }
  return true;
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// With no rounds, or none above zero, the score part is 0. The stamp is local time, unlike UtcNow.
std::string DemoFileName(const std::vector<Round>& rounds) {
  int best = 0;
  for (const Round& round : rounds) best = std::max(best, round.score);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  return std::string(stamp) + "_" + std::to_string(best) + demoExtension;
}

void PruneDemos(const std::string& folder, const Table& table, std::size_t keep) {
  std::error_code error;
  std::vector<fs::path> demos;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    if (path.extension() == demoExtension && it->is_regular_file(error)) demos.push_back(path);
  }
  // Also keeps the subtraction below from wrapping around.
  if (demos.size() <= keep) return;
  // Names start with the date and time, so their order is the order of play.
  std::sort(demos.begin(), demos.end());
  // Leaves only the candidates for removal: of 10 demos with keep 8, the 2 oldest.
  demos.resize(demos.size() - keep);
  for (const fs::path& path : demos) {
    Demo demo;
    std::string why;
    // A demo that can't be loaded is kept, since its scores are unknown.
    if (!LoadDemoFile(path.string(), &demo, &why)) continue;
    const bool onTable =
        std::any_of(demo.trailer.rounds.begin(), demo.trailer.rounds.end(), [&](const Round& r) {
          // Zero scores don't count, or a table with a zero entry would preserve every demo with a
          // scoreless round.
          return r.score > 0 && std::find(table.begin(), table.end(), r.score) != table.end();
        });
    if (!onTable) fs::remove(path, error);
  }
}

}  // namespace demo
