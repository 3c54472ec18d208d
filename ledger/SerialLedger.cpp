#include "ledger/SerialLedger.h"

#include "ledger/LedgerError.h"
#include "ledger/PostgresLedger.h"
#include "ledger/SqliteLedger.h"

namespace halden {

const char* SerialLedger::stateName(BlockState state) {
    switch (state) {
    case BlockState::Reserved:
        return "reserved";
    case BlockState::Used:
        return "used";
    case BlockState::Void:
        return "void";
    }
    return "reserved";
}

bool SerialLedger::isServerUrl(const std::string& where) {
    return where.starts_with("postgresql://") || where.starts_with("postgres://");
}

std::unique_ptr<SerialLedger> SerialLedger::open(const std::string& where) {
    // SQLite takes an empty name for a temporary database that vanishes when closed: a
    // ledger that forgets what it gave out.
    if (where.empty()) {
        throw LedgerError("no serial ledger is named");
    }
    if (isServerUrl(where)) {
        return std::make_unique<PostgresLedger>(where);
    }
    return std::make_unique<SqliteLedger>(where);
}

} // namespace halden
