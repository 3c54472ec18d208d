#include "ledger/LedgerReport.h"

#include <algorithm>
#include <map>
#include <utility>

namespace halden {

namespace {

using Block = SerialLedger::Block;
using BlockState = SerialLedger::BlockState;
using TraceEntry = SerialLedger::TraceEntry;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Keys in order, kUnknown after every other.
bool keyBefore(const std::string& a, const std::string& b) {
    const bool aUnknown = a == LedgerReport::kUnknown;
    const bool bUnknown = b == LedgerReport::kUnknown;
    return aUnknown != bUnknown ? bUnknown : a < b;
}

std::vector<LedgerReport::Tally>
talliesOf(const std::map<std::string, std::pair<std::uint64_t, std::uint64_t>>& counts) {
    std::vector<LedgerReport::Tally> tallies;
    for (const auto& [key, passedAndFailed] : counts) {
        tallies.push_back({key, passedAndFailed.first, passedAndFailed.second});
    }
    std::sort(tallies.begin(), tallies.end(),
              [](const auto& a, const auto& b) { return keyBefore(a.key, b.key); });
    return tallies;
}

void count(std::pair<std::uint64_t, std::uint64_t>& passedAndFailed, bool ok) {
    ++(ok ? passedAndFailed.first : passedAndFailed.second);
}

std::vector<LedgerReport::PlanUse> planUses(const std::vector<SerialLedger::Plan>& plans,
                                            const std::vector<Block>& blocks) {
    std::map<std::string, LedgerReport::PlanUse> byName;
    for (const auto& plan : plans) {
        byName[plan.name] = {plan.name, 0, 0, 0, plan.left()};
    }
    // A block names its plan; the ledger keeps no block without one, and one the plan
    // list does not hold has nothing to be shown beside.
    for (const Block& block : blocks) {
        const auto it = byName.find(block.plan);
        if (it == byName.end()) {
            continue;
        }
        LedgerReport::PlanUse& use = it->second;
        switch (block.state) {
        case BlockState::Used:
            use.used += block.count;
            break;
        case BlockState::Void:
            use.voided += block.count;
            break;
        case BlockState::Reserved:
            use.reserved += block.count;
            break;
        }
    }
    std::vector<LedgerReport::PlanUse> uses;
    for (auto& [name, use] : byName) {
        uses.push_back(std::move(use));
    }
    return uses;
}

} // namespace

double LedgerReport::Operation::yield() const {
    return count == 0 ? 0.0 : static_cast<double>(passed) / static_cast<double>(count);
}

std::string LedgerReport::hourOf(const std::string& isoTime) {
    // "YYYY-MM-DDTHH": digits where digits belong, the separators where they belong.
    constexpr std::size_t kLength = 13;
    if (isoTime.size() < kLength) {
        return kUnknown;
    }
    for (std::size_t i = 0; i < kLength; ++i) {
        const char c = isoTime[i];
        const bool fits = i == 4 || i == 7 ? c == '-' : i == 10 ? c == 'T' : isDigit(c);
        if (!fits) {
            return kUnknown;
        }
    }
    return isoTime.substr(0, kLength);
}

LedgerReport LedgerReport::compute(const std::vector<TraceEntry>& entries,
                                   const std::vector<SerialLedger::Plan>& plans,
                                   const std::vector<Block>& blocks) {
    LedgerReport report;
    std::map<std::pair<std::string, std::string>, Operation> operations;
    std::map<std::string, std::uint64_t> failures;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> hours;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> adapters;
    for (const TraceEntry& entry : entries) {
        Operation& operation = operations[{entry.part, entry.operation}];
        operation.part = entry.part;
        operation.operation = entry.operation;
        ++operation.count;
        ++(entry.ok ? operation.passed : operation.failed);
        ++(entry.ok ? report.passed : report.failed);
        if (!entry.ok) {
            ++failures[entry.message];
        }
        count(hours[hourOf(entry.time)], entry.ok);
        count(adapters[entry.adapterPath.empty() ? kUnknown : entry.adapterPath], entry.ok);
        if (report.firstTime.empty() || entry.time < report.firstTime) {
            report.firstTime = entry.time;
        }
        report.lastTime = std::max(report.lastTime, entry.time);
    }
    for (auto& [key, operation] : operations) {
        report.operations.push_back(std::move(operation));
    }
    for (const auto& [message, times] : failures) {
        report.failures.push_back({message, times});
    }
    // The map gave them by message; a stable sort keeps that order among equal counts.
    std::stable_sort(report.failures.begin(), report.failures.end(),
                     [](const Failure& a, const Failure& b) { return a.count > b.count; });
    report.plans = planUses(plans, blocks);
    report.hours = talliesOf(hours);
    report.adapters = talliesOf(adapters);
    return report;
}

} // namespace halden
