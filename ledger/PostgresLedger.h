#pragma once

#include "ledger/SerialLedger.h"

#include <string>
#include <vector>

struct pg_conn;

namespace halden {

// A ledger in a PostgreSQL database, for a whole line: every station reaches the one
// server. Numbers are taken by one UPDATE of the plan's row that also tests that enough
// are left, so concurrent takers wait on that row, each seeing the next the one before
// it left. Values always travel as parameters, never inside the SQL text.
class PostgresLedger : public SerialLedger {
public:
    // Throws LedgerError naming the server (without a password) when it cannot be reached
    // or its tables cannot be created.
    explicit PostgresLedger(const std::string& url);
    ~PostgresLedger() override;
    PostgresLedger(const PostgresLedger&) = delete;
    PostgresLedger& operator=(const PostgresLedger&) = delete;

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

    // The URL as messages show it: any password, in the user part or as a parameter, left
    // out.
    static std::string shownUrl(const std::string& url);

private:
    class Result;
    class Transaction;
    using Values = std::vector<std::optional<std::string>>;

    Result execute(const std::string& sql, const Values& values = {});
    void check(const Result& result) const;

    std::string shown_;
    pg_conn* connection_ = nullptr;
};

} // namespace halden
