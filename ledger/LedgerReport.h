#pragma once

#include "ledger/SerialLedger.h"

#include <cstdint>
#include <string>
#include <vector>

namespace halden {

// A line's yield, failures and serial numbers, summed from a ledger's trace records, plans
// and blocks. Every list comes in one fixed order, so the same ledger always gives the
// same report.
struct LedgerReport {
    // The key an entry without an adapter path, or with a time that has no hour, is counted
    // under in the lists by adapter and by hour.
    static constexpr const char* kUnknown = "(unknown)";

    // One part and operation: sorted by part, then operation. part may be empty (an
    // operation on no part, such as a firmware upgrade).
    struct Operation {
        std::string part;
        std::string operation;
        std::uint64_t count = 0;
        std::uint64_t passed = 0;
        std::uint64_t failed = 0;

        // passed / count, between 0 and 1.
        double yield() const;
    };

    // The failed records of one message: most first, then by message.
    struct Failure {
        std::string message;
        std::uint64_t count = 0;
    };

    // One serial plan: the numbers of its blocks in each state, and what it has left; in
    // the order of the plans' names.
    struct PlanUse {
        std::string name;
        std::uint64_t used = 0;
        std::uint64_t voided = 0;
        std::uint64_t reserved = 0;
        std::uint64_t left = 0;
    };

    // Passed and failed under one key: a UTC hour ("2026-12-10T09") or an adapter path;
    // in the order of the keys, kUnknown last.
    struct Tally {
        std::string key;
        std::uint64_t passed = 0;
        std::uint64_t failed = 0;
    };

    // entries: the trace records to count (already those at or after the report's start).
    static LedgerReport compute(const std::vector<SerialLedger::TraceEntry>& entries,
                                const std::vector<SerialLedger::Plan>& plans,
                                const std::vector<SerialLedger::Block>& blocks);

    // The hour of an ISO time, "2026-12-10T09" of "2026-12-10T09:12:00.123Z"; kUnknown when
    // the time does not begin with a date and an hour.
    static std::string hourOf(const std::string& isoTime);

    std::vector<Operation> operations;
    std::vector<Failure> failures;
    std::vector<PlanUse> plans;
    std::vector<Tally> hours;
    std::vector<Tally> adapters;
    std::uint64_t passed = 0;
    std::uint64_t failed = 0;
    // The earliest and latest record time counted; empty when none was.
    std::string firstTime;
    std::string lastTime;
};

} // namespace halden
