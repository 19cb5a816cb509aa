#pragma once
// The web game's files under /play/: only regular files inside the site
// folder (no dotfiles, no symbolic link that leads out of it), with their
// types, a validator for caching, and a ready-made .gz copy to clients that
// take gzip.
#include <string>
#include <string_view>

#include "programs/vantorel-scores/http/Message.h"

namespace scores {

// What the page may load and run: its own scripts, WebAssembly, its audio
// worklet and worker, its inline style; nothing from elsewhere, no frames.
extern const char* const playContentSecurityPolicy;

class StaticFiles {
 public:
  // siteDir must exist.
  explicit StaticFiles(const std::string& siteDir);

  // `relative` is the path after /play/, percent-escapes as sent.
  Response Serve(const Request& request, std::string_view relative) const;

 private:
  std::string root_;  // canonical, no trailing slash
};

}  // namespace scores
