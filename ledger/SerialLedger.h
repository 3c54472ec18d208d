#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halden {

// One database for a station or a whole line: the serial plans, the blocks of serial
// numbers taken from them, and the trace records of every adapter operation. A number
// is taken in a transaction before an adapter is written and never given out again, also
// when the work that took it failed or never finished: a number may be lost, never
// repeated. Any number of processes on any number of hosts may use one ledger at once.
// Every member throws LedgerError when the database cannot be read or written.
class SerialLedger {
public:
    struct Plan {
        std::string name;
        std::string serialString; // UTF-8, as given; at most 12 bytes in the ANSI code page
        std::uint32_t first = 0;
        std::uint32_t last = 0;  // inclusive
        std::uint64_t next = 0;  // the next number to give out; last + 1 once none is left

        std::uint64_t left() const { return std::uint64_t{last} + 1 - next; }
    };

    enum class BlockState { Reserved, Used, Void };
    // "reserved", "used", "void": the names a list and a report show.
    static const char* stateName(BlockState state);

    struct Block {
        std::int64_t id = 0;
        std::string plan;
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        BlockState state = BlockState::Reserved;
        std::string adapterPath;
        std::string adapterSerial;
        std::string host;
        std::string time; // when it was taken, "2026-12-10T09:12:00.123Z"
        std::optional<std::int64_t> traceId;
    };

    // Who takes a block: one adapter of a store or a program.
    struct Taker {
        std::string adapterPath;
        std::string adapterSerial;
        std::string host;
    };

    // What reserve() gives: one block for each taker, or none when the plan has too few
    // numbers left (left then says how many it has).
    struct Reservation {
        std::vector<Block> blocks;
        std::uint64_t left = 0;
    };

    // One trace record: the columns a report groups by, and the whole record as the
    // trace log's JSON line holds it (without its line feed).
    struct TraceEntry {
        std::int64_t id = 0; // given by appendTrace
        std::string time;    // ISO 8601 UTC with milliseconds, as the trace log writes it
        std::string operation;
        std::string part;
        bool ok = false;
        std::string message;
        std::string detail;
        std::string adapterPath;
        std::string host;
        std::int64_t durationMs = 0;
        std::string json;
    };

    virtual ~SerialLedger() = default;

    // The ledger at where: a postgresql:// or postgres:// URL is a PostgreSQL database,
    // anything else an SQLite file (created on first use, in WAL mode). The tables are
    // created on first use. Throws LedgerError naming the file or the server.
    static std::unique_ptr<SerialLedger> open(const std::string& where);
    static bool isServerUrl(const std::string& where);

    // Adds the plan (next = first) unless a plan of the same name exists, or one with the
    // same serial string whose range shares a number with it: that plan is returned then,
    // and nothing is added.
    virtual std::optional<Plan> createPlan(const Plan& plan) = 0;
    virtual std::vector<Plan> plans() = 0;
    virtual std::optional<Plan> plan(const std::string& name) = 0;

    // In one transaction, the next count numbers of the plan for each taker in order,
    // recorded as reserved blocks with the time; all of them or none. Throws LedgerError
    // when no plan has the name.
    virtual Reservation reserve(const std::string& planName, std::uint32_t count,
                                const std::vector<Taker>& takers) = 0;
    // A reserved block becomes used or void, with the trace record of the work that
    // took it. A block that is not reserved any more is left as it is.
    virtual void settle(std::int64_t blockId, BlockState state,
                        std::optional<std::int64_t> traceId) = 0;
    virtual std::optional<Block> block(std::int64_t id) = 0;
    // The blocks of one plan, or of every plan when planName is empty, in the order taken.
    virtual std::vector<Block> blocks(const std::string& planName) = 0;

    // Stores the record; its id.
    virtual std::int64_t appendTrace(const TraceEntry& entry) = 0;
    // The records at or after since (an ISO time as appendTrace was given; empty: all),
    // in the order written.
    virtual std::vector<TraceEntry> traces(const std::string& since) = 0;
};

} // namespace halden
