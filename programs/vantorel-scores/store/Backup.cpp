/*
 * Copies an SQLite database into a file that must not exist yet. The first failure is kept as text
 * while both handles are closed, and only then is the partial file removed and the message
 * printed; the exit code is 0 for a copy and 2 for a failure.
 */
#include "programs/vantorel-scores/store/Backup.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

namespace scores {

namespace {

constexpr int busyTimeoutMs = 5000;

int Fail(const std::string& message) {
  std::fprintf(stderr, "vantorel-scores: %s\n", message.c_str());
  return 2;
}

}  // namespace

int Backup(const BackupOptions& options) {
  if (!options.database.starts_with("sqlite:"))
    return Fail("backup copies SQLite tables; for PostgreSQL use pg_dump (see docs/self-hosting.md)");
  std::string source = options.database.substr(7);
  std::error_code error;
  // This has to come before the target is opened: the failure path below deletes options.file,
  // which must be one this run created.
  if (std::filesystem::exists(options.file, error)) return Fail(options.file + " exists already");
  sqlite3* from = nullptr;
  sqlite3* to = nullptr;
  std::string failure;
  if (sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually gives a handle even when opening fails, and it carries the message; it is
    // null only when memory ran out.
    failure = "cannot open the database " + source + ": " + (from ? sqlite3_errmsg(from) : "out of memory");
  } else if (sqlite3_open_v2(options.file.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
             SQLITE_OK) {
    failure = "cannot write " + options.file + ": " + (to ? sqlite3_errmsg(to) : "out of memory");
  } else {
    sqlite3_busy_timeout(from, busyTimeoutMs);
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) {
      failure = std::string("cannot start the backup: ") + sqlite3_errmsg(to);
    } else {
      // All pages in one step: one read transaction, so one consistent moment
      // of the table; in WAL mode writers go on meanwhile.
      int rc = sqlite3_backup_step(backup, -1);
      // Finishing frees the backup object, which must happen before either connection is closed.
      sqlite3_backup_finish(backup);
      if (rc != SQLITE_DONE) failure = std::string("the backup failed: ") + sqlite3_errstr(rc);
    }
  }
  // Closing is needed after a failed open too, and does nothing on a null handle.
  sqlite3_close(from);
  sqlite3_close(to);
  if (!failure.empty()) {
    std::filesystem::remove(options.file, error);
    return Fail(failure);
  }
  std::printf("vantorel-scores: %s copied to %s\n", source.c_str(), options.file.c_str());
  return 0;
}

}  // namespace scores
