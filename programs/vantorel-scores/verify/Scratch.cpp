/*
 * Makes and removes the folders that verifications work in. ScratchSpace clears leftovers, then
 * makes one folder and keeps its lock file locked for as long as it lives; each Scratch makes a
 * run folder inside, which Prepare fills. A folder that cannot be made leaves an empty root, which
 * carries through to Prepare returning false.
 */
#include "programs/vantorel-scores/verify/Scratch.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "programs/vantorel-scores/Limits.h"

namespace scores {

namespace {

std::filesystem::path TempBase() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  return error ? std::filesystem::path("/tmp") : base;
}

// A folder of a live server is locked by it; one that can be locked is left over.
void RemoveLeftovers(const std::filesystem::path& base) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
    std::string name = entry.path().filename().string();
    // is_directory follows links, so links are ruled out first; otherwise one with the prefix
    // could pass for a folder.
    if (!name.starts_with(scratchPrefix) || entry.is_symlink(error) || !entry.is_directory(error)) continue;
    int fd = open((entry.path() / "lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      // Being made right now by a server starting, or not ours: left alone.
      continue;
    }
    // The kernel drops a lock when its holder dies, so getting it means no owner is left. A live
    // owner makes the call fail at once instead of blocking the start.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) std::filesystem::remove_all(entry.path(), error);
    close(fd);
  }
}

}  // namespace

ScratchSpace::ScratchSpace() {
  std::filesystem::path base = TempBase();
  RemoveLeftovers(base);
  std::string pattern = (base / (std::string(scratchPrefix) + "XXXXXX")).string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name from here on.
  if (!mkdtemp(pattern.data())) return;
  lockFd_ = open((pattern + "/lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0 || flock(lockFd_, LOCK_EX) != 0) {
    std::error_code error;
    std::filesystem::remove_all(pattern, error);
    return;
  }
  // Set only once the lock is held, so a root that is not empty is a locked one.
  root_ = pattern;
}

ScratchSpace::~ScratchSpace() {
  std::error_code error;
  // Removed before the lock is let go, so a server starting meanwhile does not take the folder for
  // a leftover.
  if (!root_.empty()) std::filesystem::remove_all(root_, error);
  if (lockFd_ >= 0) close(lockFd_);
}

Scratch::Scratch(const ScratchSpace& space) {
  if (space.Root().empty()) return;
  std::string pattern = space.Root() + "/run-XXXXXX";
  if (mkdtemp(pattern.data())) root_ = pattern;
}

Scratch::~Scratch() {
  std::error_code error;
  if (!root_.empty()) std::filesystem::remove_all(root_, error);
}

bool Scratch::Prepare(const std::string& demo) {
  if (root_.empty()) return false;
  std::error_code error;
  // create_directory also returns false for a folder that exists, so Prepare works once per
  // Scratch.
  if (!std::filesystem::create_directory(WorkDir(), error) || !std::filesystem::create_directory(TempDir(), error))
    return false;
  std::ofstream file(DemoPath(), std::ios::binary);
  file.write(demo.data(), static_cast<std::streamsize>(demo.size()));
  // Flushing here brings out a failed write, such as on a full disk, before the child reads the
  // demo.
  return static_cast<bool>(file.flush());
}

}  // namespace scores
