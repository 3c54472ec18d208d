#pragma once

#include "ledger/SerialLedger.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace halden {

struct TraceRecord;

// The serial ledger beside an operation's trace log (--ledger DB): opened before the
// adapter is touched, as the log is, and given the same record when the log gets its
// line. Without a ledger named nothing is opened or written.
class LedgerTrace {
public:
    LedgerTrace();
    ~LedgerTrace();
    LedgerTrace(const LedgerTrace&) = delete;
    LedgerTrace& operator=(const LedgerTrace&) = delete;

    // Opens the ledger when where is not empty. Empty on success, otherwise why not.
    std::string open(const std::string& where);
    // The open ledger; nullptr without one.
    SerialLedger* ledger() { return ledger_.get(); }
    // Writes the record when a ledger is open. Empty on success, otherwise why not.
    std::string write(const TraceRecord& record);
    // The id of the record last written.
    std::optional<std::int64_t> recordId() const { return recordId_; }

    static SerialLedger::TraceEntry entryOf(const TraceRecord& record);

private:
    std::unique_ptr<SerialLedger> ledger_;
    std::optional<std::int64_t> recordId_;
};

} // namespace halden
