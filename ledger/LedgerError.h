#pragma once

#include <stdexcept>
#include <string>

namespace halden {

// What went wrong with a ledger, in a sentence that names the database (the file, or the
// PostgreSQL server and database) and what the database said.
class LedgerError : public std::runtime_error {
public:
    explicit LedgerError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace halden
