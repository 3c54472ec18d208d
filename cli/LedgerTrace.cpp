#include "cli/LedgerTrace.h"

#include "ledger/LedgerError.h"
#include "programmer/programming/TraceRecord.h"

namespace halden {

LedgerTrace::LedgerTrace() = default;
LedgerTrace::~LedgerTrace() = default;

std::string LedgerTrace::open(const std::string& where) {
    if (where.empty()) {
        return {};
    }
    try {
        ledger_ = SerialLedger::open(where);
    } catch (const LedgerError& error) {
        return error.what();
    }
    return {};
}

std::string LedgerTrace::write(const TraceRecord& record) {
    if (!ledger_) {
        return {};
    }
    try {
        recordId_ = ledger_->appendTrace(entryOf(record));
    } catch (const LedgerError& error) {
        return error.what();
    }
    return {};
}

SerialLedger::TraceEntry LedgerTrace::entryOf(const TraceRecord& record) {
    SerialLedger::TraceEntry entry;
    entry.time = TraceRecord::isoTime(record.time);
    entry.operation = record.operation;
    entry.part = record.part;
    entry.ok = record.ok;
    entry.message = record.message;
    entry.detail = record.detail;
    entry.adapterPath = record.adapterPath;
    entry.host = record.host;
    entry.durationMs = record.duration.count();
    entry.json = record.jsonLine();
    while (!entry.json.empty() && entry.json.back() == '\n') {
        entry.json.pop_back();
    }
    return entry;
}

} // namespace halden
