#pragma once
// The shared store: any number of servers on one PostgreSQL database, which
// holds the runs and the queue. Workers claim jobs with FOR UPDATE SKIP LOCKED.
#include <memory>
#include <string>

#include "programs/vantorel-scores/store/Store.h"

namespace scores {

// Throws std::runtime_error when the server is built without PostgreSQL or
// the database cannot be reached.
std::unique_ptr<Store> OpenPostgresStore(const std::string& url);

}  // namespace scores
