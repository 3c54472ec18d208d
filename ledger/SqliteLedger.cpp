#include "ledger/SqliteLedger.h"

#include "ledger/LedgerError.h"

#include <sqlite3.h>

#include <chrono>
#include <limits>
#include <thread>

namespace halden {

namespace {

// Stations run several processes on one file; one of them may hold the write lock while a
// whole gang's blocks are recorded, so the others wait long before they give up.
constexpr int kBusyTimeoutMs = 60'000;

// FULL: a commit is on the disk before reserve() returns, so a number handed to an
// adapter survives a power cut and is never handed out again.
constexpr const char* kSettings = "PRAGMA journal_mode=WAL;"
                                  "PRAGMA synchronous=FULL;"
                                  "PRAGMA foreign_keys=ON;";

constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS plans ("
                                " name TEXT PRIMARY KEY,"
                                " serial_string TEXT NOT NULL,"
                                " first INTEGER NOT NULL,"
                                " last INTEGER NOT NULL,"
                                " next INTEGER NOT NULL);"
                                "CREATE TABLE IF NOT EXISTS blocks ("
                                " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                " plan TEXT NOT NULL REFERENCES plans(name),"
                                " first INTEGER NOT NULL,"
                                " count INTEGER NOT NULL,"
                                " state TEXT NOT NULL,"
                                " adapter_path TEXT NOT NULL,"
                                " adapter_serial TEXT NOT NULL,"
                                " host TEXT NOT NULL,"
                                " time TEXT NOT NULL,"
                                " trace_id INTEGER);"
                                "CREATE INDEX IF NOT EXISTS blocks_by_plan ON blocks (plan, id);"
                                "CREATE TABLE IF NOT EXISTS traces ("
                                " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                " time TEXT NOT NULL,"
                                " operation TEXT NOT NULL,"
                                " part TEXT NOT NULL,"
                                " ok INTEGER NOT NULL,"
                                " message TEXT NOT NULL,"
                                " detail TEXT NOT NULL,"
                                " adapter_path TEXT NOT NULL,"
                                " host TEXT NOT NULL,"
                                " duration_ms INTEGER NOT NULL,"
                                " json TEXT NOT NULL);"
                                "CREATE INDEX IF NOT EXISTS traces_by_time ON traces (time);";

constexpr const char* kPlanColumns = "SELECT name, serial_string, first, last, next FROM plans";
constexpr const char* kBlockColumns = "SELECT id, plan, first, count, state, adapter_path,"
                                      " adapter_serial, host, time, trace_id FROM blocks";
constexpr const char* kTraceColumns = "SELECT id, time, operation, part, ok, message, detail,"
                                      " adapter_path, host, duration_ms, json FROM traces";

// SQLite's own wait sleeps ever longer, up to 100 ms, while the lock is held for a
// millisecond or two: with many processes taking numbers, most of the time went to sleep.
// This one looks again every millisecond until the timeout.
int waitWhileBusy(void* waitStart, int tries) {
    auto& start = *static_cast<std::chrono::steady_clock::time_point*>(waitStart);
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0) {
        start = now;
    } else if (now - start > std::chrono::milliseconds(kBusyTimeoutMs)) {
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

// The time a block is taken, as the trace log writes its times.
constexpr const char* kNow = "strftime('%Y-%m-%dT%H:%M:%fZ', 'now')";

} // namespace

// One prepared statement; a step that fails throws with what SQLite said.
class SqliteLedger::Statement {
public:
    Statement(SqliteLedger& ledger, const std::string& sql) : ledger_(ledger) {
        if (sqlite3_prepare_v2(ledger.db_, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
            ledger.fail();
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value) {
        check(sqlite3_bind_int64(statement_, index, value));
        return *this;
    }
    Statement& bind(int index, const std::string& value) {
        check(sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int index, std::optional<std::int64_t> value) {
        check(value ? sqlite3_bind_int64(statement_, index, *value)
                    : sqlite3_bind_null(statement_, index));
        return *this;
    }

    // For the next row of values; the bound values stay until bound again.
    void reset() { sqlite3_reset(statement_); }

    // True while there is a row to read.
    bool step() {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) {
            return true;
        }
        if (result != SQLITE_DONE) {
            ledger_.fail();
        }
        return false;
    }

    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::optional<std::int64_t> optionalInteger(int column) const {
        if (sqlite3_column_type(statement_, column) == SQLITE_NULL) {
            return std::nullopt;
        }
        return integer(column);
    }
    std::int64_t integerIn(int column, std::int64_t lowest, std::int64_t highest) const {
        const std::int64_t value = integer(column);
        if (value < lowest || value > highest) {
            throw LedgerError("serial ledger " + ledger_.file_ + " holds the number " +
                              std::to_string(value) + " where none above " +
                              std::to_string(highest) + " fits");
        }
        return value;
    }
    std::uint32_t number(int column) const {
        return static_cast<std::uint32_t>(
            integerIn(column, 0, std::numeric_limits<std::uint32_t>::max()));
    }
    std::string text(int column) const {
        const auto* bytes = sqlite3_column_text(statement_, column);
        const int size = sqlite3_column_bytes(statement_, column);
        if (bytes == nullptr || size <= 0) {
            return {};
        }
        return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    }

private:
    void check(int result) const {
        if (result != SQLITE_OK) {
            ledger_.fail();
        }
    }

    SqliteLedger& ledger_;
    sqlite3_stmt* statement_ = nullptr;
};

// BEGIN IMMEDIATE: the write lock is taken before the first read, so what the transaction
// reads cannot change before it writes. Rolled back unless committed.
class SqliteLedger::Transaction {
public:
    explicit Transaction(SqliteLedger& ledger) : ledger_(ledger) {
        ledger.execute("BEGIN IMMEDIATE");
    }
    ~Transaction() {
        if (!committed_) {
            sqlite3_exec(ledger_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() {
        ledger_.execute("COMMIT");
        committed_ = true;
    }

private:
    SqliteLedger& ledger_;
    bool committed_ = false;
};

namespace {

SerialLedger::Plan readPlan(const auto& row) {
    SerialLedger::Plan plan;
    plan.name = row.text(0);
    plan.serialString = row.text(1);
    plan.first = row.number(2);
    plan.last = row.number(3);
    plan.next = static_cast<std::uint64_t>(row.integerIn(4, 0, std::int64_t{plan.last} + 1));
    return plan;
}

} // namespace

SqliteLedger::SqliteLedger(const std::string& file) : file_(file) {
    const int opened =
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened != SQLITE_OK) {
        const std::string said = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
        sqlite3_close(db_);
        throw LedgerError("serial ledger " + file + ": " + said);
    }
    try {
        sqlite3_busy_handler(db_, waitWhileBusy, &waitStart_);
        // Processes opening a new file at once each switch it to WAL, which needs the file
        // to itself; there SQLite gives up at once rather than wait, since two waiting for
        // each other would wait for ever. The one that gave up tries again.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
        while (sqlite3_exec(db_, kSettings, nullptr, nullptr, nullptr) == SQLITE_BUSY &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        execute(kSettings);
        Transaction transaction(*this);
        execute(kSchema);
        transaction.commit();
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

SqliteLedger::~SqliteLedger() {
    sqlite3_close(db_);
}

void SqliteLedger::execute(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail();
    }
}

void SqliteLedger::fail() const {
    throw LedgerError("serial ledger " + file_ + ": " + sqlite3_errmsg(db_));
}

std::optional<SerialLedger::Plan> SqliteLedger::createPlan(const Plan& plan) {
    Transaction transaction(*this);
    // A plan of the same name is the conflict to name before one of the same string.
    Statement conflict(*this, std::string(kPlanColumns) +
                                  " WHERE name = ?1"
                                  " OR (serial_string = ?2 AND first <= ?4 AND ?3 <= last)"
                                  " ORDER BY name = ?1 DESC, first LIMIT 1");
    conflict.bind(1, plan.name)
        .bind(2, plan.serialString)
        .bind(3, std::int64_t{plan.first})
        .bind(4, std::int64_t{plan.last});
    if (conflict.step()) {
        return readPlan(conflict);
    }
    Statement insert(*this, "INSERT INTO plans (name, serial_string, first, last, next)"
                            " VALUES (?1, ?2, ?3, ?4, ?3)");
    insert.bind(1, plan.name)
        .bind(2, plan.serialString)
        .bind(3, std::int64_t{plan.first})
        .bind(4, std::int64_t{plan.last});
    insert.step();
    transaction.commit();
    return std::nullopt;
}

std::vector<SerialLedger::Plan> SqliteLedger::plans() {
    Statement select(*this, std::string(kPlanColumns) + " ORDER BY name");
    std::vector<Plan> found;
    while (select.step()) {
        found.push_back(readPlan(select));
    }
    return found;
}

std::optional<SerialLedger::Plan> SqliteLedger::plan(const std::string& name) {
    Statement select(*this, std::string(kPlanColumns) + " WHERE name = ?1");
    select.bind(1, name);
    if (!select.step()) {
        return std::nullopt;
    }
    return readPlan(select);
}

SerialLedger::Reservation SqliteLedger::reserve(const std::string& planName, std::uint32_t count,
                                                const std::vector<Taker>& takers) {
    Transaction transaction(*this);
    Statement select(*this, std::string("SELECT first, last, next, ") + kNow +
                                " FROM plans WHERE name = ?1");
    select.bind(1, planName);
    if (!select.step()) {
        throw LedgerError("serial ledger " + file_ + " has no serial plan " + planName);
    }
    const std::uint32_t last = select.number(1);
    const auto next = static_cast<std::uint64_t>(select.integerIn(2, 0, std::int64_t{last} + 1));
    const std::string time = select.text(3);

    Reservation reservation;
    reservation.left = std::uint64_t{last} + 1 - next;
    const std::uint64_t needed = std::uint64_t{count} * takers.size();
    if (needed > reservation.left || needed == 0) {
        return reservation;
    }
    Statement insert(*this, "INSERT INTO blocks (plan, first, count, state, adapter_path,"
                            " adapter_serial, host, time) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    for (std::size_t k = 0; k < takers.size(); ++k) {
        Block block;
        block.plan = planName;
        block.first = static_cast<std::uint32_t>(next + k * count);
        block.count = count;
        block.state = BlockState::Reserved;
        block.adapterPath = takers[k].adapterPath;
        block.adapterSerial = takers[k].adapterSerial;
        block.host = takers[k].host;
        block.time = time;
        insert.bind(1, block.plan)
            .bind(2, std::int64_t{block.first})
            .bind(3, std::int64_t{block.count})
            .bind(4, std::string(stateName(block.state)))
            .bind(5, block.adapterPath)
            .bind(6, block.adapterSerial)
            .bind(7, block.host)
            .bind(8, block.time);
        insert.step();
        insert.reset();
        block.id = sqlite3_last_insert_rowid(db_);
        reservation.blocks.push_back(std::move(block));
    }
    Statement update(*this, "UPDATE plans SET next = ?2 WHERE name = ?1");
    update.bind(1, planName).bind(2, static_cast<std::int64_t>(next + needed));
    update.step();
    transaction.commit();
    reservation.left -= needed;
    return reservation;
}

void SqliteLedger::settle(std::int64_t blockId, BlockState state,
                          std::optional<std::int64_t> traceId) {
    if (state == BlockState::Reserved) {
        return;
    }
    // One statement, so the test of the state and the change are one write.
    Statement update(*this, "UPDATE blocks SET state = ?2, trace_id = ?3"
                            " WHERE id = ?1 AND state = 'reserved'");
    update.bind(1, blockId).bind(2, std::string(stateName(state))).bind(3, traceId);
    update.step();
}

namespace {

SerialLedger::BlockState readState(const std::string& name, const std::string& file) {
    for (const auto state : {SerialLedger::BlockState::Reserved, SerialLedger::BlockState::Used,
                             SerialLedger::BlockState::Void}) {
        if (name == SerialLedger::stateName(state)) {
            return state;
        }
    }
    throw LedgerError("serial ledger " + file + " holds a block in the unknown state \"" + name +
                      "\"");
}

SerialLedger::Block readBlock(const auto& row, const std::string& file) {
    SerialLedger::Block block;
    block.id = row.integer(0);
    block.plan = row.text(1);
    block.first = row.number(2);
    block.count = row.number(3);
    block.state = readState(row.text(4), file);
    block.adapterPath = row.text(5);
    block.adapterSerial = row.text(6);
    block.host = row.text(7);
    block.time = row.text(8);
    block.traceId = row.optionalInteger(9);
    return block;
}

} // namespace

std::optional<SerialLedger::Block> SqliteLedger::block(std::int64_t id) {
    Statement select(*this, std::string(kBlockColumns) + " WHERE id = ?1");
    select.bind(1, id);
    if (!select.step()) {
        return std::nullopt;
    }
    return readBlock(select, file_);
}

std::vector<SerialLedger::Block> SqliteLedger::blocks(const std::string& planName) {
    Statement select(*this,
                     std::string(kBlockColumns) +
                         (planName.empty() ? " ORDER BY id" : " WHERE plan = ?1 ORDER BY id"));
    if (!planName.empty()) {
        select.bind(1, planName);
    }
    std::vector<Block> found;
    while (select.step()) {
        found.push_back(readBlock(select, file_));
    }
    return found;
}

std::int64_t SqliteLedger::appendTrace(const TraceEntry& entry) {
    Statement insert(*this, "INSERT INTO traces (time, operation, part, ok, message, detail,"
                            " adapter_path, host, duration_ms, json)"
                            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    insert.bind(1, entry.time)
        .bind(2, entry.operation)
        .bind(3, entry.part)
        .bind(4, std::int64_t{entry.ok ? 1 : 0})
        .bind(5, entry.message)
        .bind(6, entry.detail)
        .bind(7, entry.adapterPath)
        .bind(8, entry.host)
        .bind(9, entry.durationMs)
        .bind(10, entry.json);
    insert.step();
    return sqlite3_last_insert_rowid(db_);
}

std::vector<SerialLedger::TraceEntry> SqliteLedger::traces(const std::string& since) {
    Statement select(*this, std::string(kTraceColumns) + " WHERE time >= ?1 ORDER BY id");
    select.bind(1, since);
    std::vector<TraceEntry> found;
    while (select.step()) {
        TraceEntry entry;
        entry.id = select.integer(0);
        entry.time = select.text(1);
        entry.operation = select.text(2);
        entry.part = select.text(3);
        entry.ok = select.integer(4) != 0;
        entry.message = select.text(5);
        entry.detail = select.text(6);
        entry.adapterPath = select.text(7);
        entry.host = select.text(8);
        entry.durationMs = select.integer(9);
        entry.json = select.text(10);
        found.push_back(std::move(entry));
    }
    return found;
}

} // namespace halden
