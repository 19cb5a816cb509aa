/*
 * Stands in for the PostgreSQL store in builds without libpqxx: opening one throws.
 */
#include <stdexcept>

#include "programs/vantorel-scores/store/PostgresStore.h"

namespace scores {

std::unique_ptr<Store> OpenPostgresStore(const std::string&) {
  throw std::runtime_error("this vantorel-scores was built without PostgreSQL support (libpqxx)");
}

}  // namespace scores
