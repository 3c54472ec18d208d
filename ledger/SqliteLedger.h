#pragma once

#include "ledger/SerialLedger.h"

#include <chrono>
#include <string>

struct sqlite3;

namespace halden {

// A ledger in one SQLite file, for a station: created on first use, in WAL mode so that
// readers never wait for the one writer. Every change that reads before it writes runs in
// an immediate transaction, which takes the file's write lock at its start, so two
// processes can never both read the same next number.
class SqliteLedger : public SerialLedger {
public:
    // Throws LedgerError naming the file when it cannot be opened or created, or is not a
    // ledger's database.
    explicit SqliteLedger(const std::string& file);
    ~SqliteLedger() override;
    SqliteLedger(const SqliteLedger&) = delete;
    SqliteLedger& operator=(const SqliteLedger&) = delete;

    std::optional<Plan> createPlan(const Plan& plan) override;
    std::vector<Plan> plans() override;
    std::optional<Plan> plan(const std::string& name) override;

    Reservation reserve(const std::string& planName, std::uint32_t count,
                        const std::vector<Taker>& takers) override;
    void settle(std::int64_t blockId, BlockState state,
                std::optional<std::int64_t> traceId) override;
    std::optional<Block> block(std::int64_t id) override;
    std::vector<Block> blocks(const std::string& planName) override;

    std::int64_t appendTrace(const TraceEntry& entry) override;
    std::vector<TraceEntry> traces(const std::string& since) override;

private:
    class Statement;
    class Transaction;

    void execute(const char* sql);
    [[noreturn]] void fail() const;

    std::string file_;
    sqlite3* db_ = nullptr;
    std::chrono::steady_clock::time_point waitStart_; // of the busy wait under way
};

} // namespace halden
