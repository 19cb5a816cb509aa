#pragma once
// The command line: serve, submit, backup, moderate, --help, --version.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "programs/vantorel-scores/Limits.h"

namespace scores {

struct ServeOptions {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string database = "sqlite:scores.db";
  std::string replayTool;  // empty: the one installed beside this program
  std::string siteDir;     // empty: the installed web page
  int submissionsPerMinute = 0;
  std::int64_t queueBound = 0;
  unsigned workers = 0;  // 0: one per core
  // Proxies whose X-Forwarded-For names the client ("10.0.0.0/8", "::1").
  std::vector<std::string> trustedProxies;
  int holdTop = 0;
  // A file whose text shifts the session rules' clock, for the test suite only.
  std::string testClock;
  Tunables tunables;
};

struct ModerateOptions {
  std::string database = "sqlite:scores.db";
  std::string action;  // list, hide, restore, approve, ban, unban
  std::string target;  // a row's id or a name
  std::string reason;
};

struct BackupOptions {
  std::string database = "sqlite:scores.db";
  std::string file;
};

struct SubmitOptions {
  std::string server;
  std::string name;
  std::string file;
  // The round put forward; 0 for the last finished one.
  std::int64_t round = 0;
};

struct Command {
  enum class Kind { Help, Version, Serve, Submit, Backup, Moderate } kind = Kind::Help;
  ServeOptions serve;
  SubmitOptions submit;
  BackupOptions backup;
  ModerateOptions moderate;
};

// Throws std::invalid_argument with a one-line reason on a bad command line.
Command ParseCommand(const std::vector<std::string>& args);

extern const char* const usageText;

}  // namespace scores
