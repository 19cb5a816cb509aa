#pragma once
// The schema, as numbered steps applied in order on either database. A step is
// never edited once released; a change is a new step.
#include <string>
#include <vector>

namespace scores {

enum class Dialect { Sqlite, Postgres };

struct Migration {
  int version;
  std::string sql;
};

std::vector<Migration> Migrations(Dialect dialect);

}  // namespace scores
