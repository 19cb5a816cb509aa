#pragma once
// Where verifications keep their files: one folder per server process in the
// temporary folder, locked while the process lives, with a folder per
// verification inside. A server that starts removes the folders of servers
// that died without cleaning up (killed, or the machine stopped).
#include <string>

namespace scores {

class ScratchSpace {
 public:
  // Makes this process's folder after removing the unlocked ones of others.
  // Empty Root() when no folder could be made.
  ScratchSpace();
  ~ScratchSpace();
  ScratchSpace(const ScratchSpace&) = delete;
  ScratchSpace& operator=(const ScratchSpace&) = delete;

  const std::string& Root() const { return root_; }

 private:
  std::string root_;
  int lockFd_ = -1;
};

// One verification's folder: the demo beside an empty working folder and a
// temporary folder for the child. Removed, with whatever the child left, when
// destroyed, however the child ended.
class Scratch {
 public:
  explicit Scratch(const ScratchSpace& space);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  bool Prepare(const std::string& demo);
  const std::string& Root() const { return root_; }
  std::string DemoPath() const { return root_ + "/run.vdemo"; }
  std::string WorkDir() const { return root_ + "/work"; }
  std::string TempDir() const { return root_ + "/tmp"; }

 private:
  std::string root_;
};

}  // namespace scores
