#pragma once

#include "store/credentials.h"
#include "store/database.h"

#include <memory>
#include <string>

namespace tolvane::server {

// Creates a new store file (or brings an empty one up to date) ready for users and data.
std::unique_ptr<Database> createStore(const std::string& path, HashCost cost);

// Opens an existing store, migrating it to this build's schema. Throws StoreError with a
// message fit for the operator when the file is missing, unreadable or not a store.
std::unique_ptr<Database> openStore(const std::string& path);

} // namespace tolvane::server
