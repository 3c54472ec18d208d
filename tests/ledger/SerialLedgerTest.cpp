#include "ledger/SerialLedger.h"
#include "ledger/LedgerError.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

namespace halden {
namespace {

using Plan = SerialLedger::Plan;
using Block = SerialLedger::Block;
using BlockState = SerialLedger::BlockState;
using Taker = SerialLedger::Taker;
using TraceEntry = SerialLedger::TraceEntry;

enum class Database { Sqlite, Postgres };

std::string databaseName(const testing::TestParamInfo<Database>& info) {
    return info.param == Database::Sqlite ? "Sqlite" : "Postgres";
}

Plan makePlan(const std::string& name, const std::string& serialString, std::uint32_t first,
              std::uint32_t last) {
    Plan plan;
    plan.name = name;
    plan.serialString = serialString;
    plan.first = first;
    plan.last = last;
    return plan;
}

std::vector<Taker> makeTakers(int count, const std::string& host = "station-1") {
    std::vector<Taker> takers;
    for (int k = 0; k < count; ++k) {
        takers.push_back(
            {"/dev/hidraw" + std::to_string(k), "TV" + std::to_string(1000 + k), host});
    }
    return takers;
}

// The same cases on every database: each test gets a ledger of its own, a file or a
// database of the test program's one PostgreSQL server.
class SerialLedgerTest : public testing::TestWithParam<Database> {
protected:
    void SetUp() override {
        if (GetParam() == Database::Sqlite) {
            where_ = (dir_ / "ledger.db").string();
            return;
        }
        auto& server = test::PostgresServer::shared();
        if (!server.available()) {
            GTEST_SKIP() << server.missingReason();
        }
        where_ = server.createDatabase();
    }

    std::unique_ptr<SerialLedger> open() const { return SerialLedger::open(where_); }

    test::TempDir dir_;
    std::string where_;
};

TEST_P(SerialLedgerTest, APlanIsRefusedBesideOneOfTheSameNameOrOneOfTheSameStringItMeets) {
    auto ledger = open();
    ASSERT_FALSE(ledger->createPlan(makePlan("line-a", "SN-", 0x100, 0x1FF)));

    struct Case {
        const char* what;
        Plan plan;
        const char* conflict; // nullptr: added
    };
    const Case cases[] = {
        {"same name, other string and range", makePlan("line-a", "XY-", 0x1000, 0x1FFF), "line-a"},
        {"shares the last number", makePlan("b", "SN-", 0x1FF, 0x2FF), "line-a"},
        {"shares the first number", makePlan("c", "SN-", 0x0, 0x100), "line-a"},
        {"inside", makePlan("d", "SN-", 0x180, 0x180), "line-a"},
        {"around", makePlan("e", "SN-", 0x0, 0xFFFF), "line-a"},
        {"same range, other string", makePlan("f", "SN-\xE2\x84\x96", 0x100, 0x1FF), nullptr},
        {"just above", makePlan("g", "SN-", 0x200, 0x2FF), nullptr},
        {"just below", makePlan("h", "SN-", 0x0, 0xFF), nullptr},
        {"meets a plan added since", makePlan("i", "SN-", 0x2FF, 0x300), "g"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto conflict = ledger->createPlan(c.plan);
        if (c.conflict == nullptr) {
            EXPECT_FALSE(conflict);
        } else {
            ASSERT_TRUE(conflict);
            EXPECT_EQ(conflict->name, c.conflict);
        }
    }

    const auto conflict = ledger->createPlan(makePlan("line-a", "", 0, 0));
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->serialString, "SN-");
    EXPECT_EQ(conflict->first, 0x100u);
    EXPECT_EQ(conflict->last, 0x1FFu);
    EXPECT_EQ(conflict->next, 0x100u);

    // What was added is there for the next process too.
    ledger.reset();
    const auto plans = open()->plans();
    std::vector<std::string> names;
    for (const auto& plan : plans) {
        names.push_back(plan.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"f", "g", "h", "line-a"}));
    const auto f = open()->plan("f");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->serialString, "SN-\xE2\x84\x96");
    EXPECT_EQ(f->next, 0x100u);
    EXPECT_EQ(f->left(), 0x100u);
}

TEST_P(SerialLedgerTest, ReserveGivesEachTakerTheNextNumbersInOrderAsReservedBlocks) {
    auto ledger = open();
    ASSERT_FALSE(ledger->createPlan(makePlan("line", "SN-", 0x100, 0xFFF)));
    ASSERT_EQ(ledger->reserve("line", 4, makeTakers(1)).blocks.size(), 1u);

    const auto reservation = ledger->reserve("line", 16, makeTakers(3));
    ASSERT_EQ(reservation.blocks.size(), 3u);
    EXPECT_EQ(reservation.left, 0xF00u - 4 - 48);
    const std::regex isoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const Block& taken = reservation.blocks[k];
        EXPECT_EQ(taken.first, 0x104u + 16 * k);
        EXPECT_EQ(taken.count, 16u);
        EXPECT_EQ(taken.state, BlockState::Reserved);
        EXPECT_EQ(taken.adapterPath, "/dev/hidraw" + std::to_string(k));
        EXPECT_EQ(taken.adapterSerial, "TV" + std::to_string(1000 + k));
        EXPECT_EQ(taken.host, "station-1");
        EXPECT_TRUE(std::regex_match(taken.time, isoTime)) << taken.time;
        EXPECT_FALSE(taken.traceId);

        const auto stored = open()->block(taken.id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->plan, "line");
        EXPECT_EQ(stored->first, taken.first);
        EXPECT_EQ(stored->count, taken.count);
        EXPECT_EQ(stored->state, BlockState::Reserved);
        EXPECT_EQ(stored->adapterPath, taken.adapterPath);
        EXPECT_EQ(stored->adapterSerial, taken.adapterSerial);
        EXPECT_EQ(stored->host, taken.host);
        EXPECT_EQ(stored->time, taken.time);
        EXPECT_FALSE(stored->traceId);
    }
    EXPECT_EQ(open()->plan("line")->next, 0x134u);
}

TEST_P(SerialLedgerTest, ReserveTakesAllTheNumbersOrNoneAndSaysHowManyAreLeft) {
    auto ledger = open();
    ASSERT_FALSE(ledger->createPlan(makePlan("small", "SN-", 0x10, 0x37))); // 40 numbers
    ASSERT_FALSE(ledger->createPlan(makePlan("top", "TOP", 0xFFFFFFF0, 0xFFFFFFFF)));

    struct Step {
        const char* plan;
        std::uint32_t count;
        int takers;
        std::size_t blocks;
        std::uint64_t left; // after the step
    };
    const Step steps[] = {
        {"small", 16, 3, 0, 40}, {"small", 16, 2, 2, 8}, {"small", 9, 1, 0, 8},
        {"small", 8, 1, 1, 0},   {"small", 1, 1, 0, 0},  {"top", 17, 1, 0, 16},
        {"top", 16, 1, 1, 0},    {"top", 1, 1, 0, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.plan) + " " + std::to_string(step.takers) + " x " +
                     std::to_string(step.count));
        const auto reservation = ledger->reserve(step.plan, step.count, makeTakers(step.takers));
        EXPECT_EQ(reservation.blocks.size(), step.blocks);
        EXPECT_EQ(reservation.left, step.left);
        EXPECT_EQ(ledger->plan(step.plan)->left(), step.left);
    }
    EXPECT_EQ(ledger->plan("small")->next, 0x38u);
    EXPECT_EQ(ledger->plan("top")->next, 0x100000000u);
    EXPECT_EQ(ledger->blocks("small").size(), 3u);
    ASSERT_EQ(ledger->blocks("top").size(), 1u);
    EXPECT_EQ(ledger->blocks("top")[0].first, 0xFFFFFFF0u);
}

TEST_P(SerialLedgerTest, AnUnknownPlanIsNoneAndCannotBeReservedFrom) {
    auto ledger = open();
    ASSERT_FALSE(ledger->createPlan(makePlan("line", "SN-", 1, 100)));
    EXPECT_FALSE(ledger->plan("Line"));
    EXPECT_THROW(ledger->reserve("Line", 1, makeTakers(1)), LedgerError);
    EXPECT_EQ(ledger->plan("line")->next, 1u);
    EXPECT_TRUE(ledger->blocks("").empty());
    EXPECT_FALSE(ledger->block(1));
}

TEST_P(SerialLedgerTest, SettleChangesAReservedBlockOnce) {
    auto ledger = open();
    ASSERT_FALSE(ledger->createPlan(makePlan("line", "SN-", 1, 100)));
    const auto taken = ledger->reserve("line", 2, makeTakers(3)).blocks;
    ASSERT_EQ(taken.size(), 3u);

    ledger->settle(taken[0].id, BlockState::Used, 41);
    ledger->settle(taken[1].id, BlockState::Void, std::nullopt);
    // Settled blocks stay as they are; the third is still reserved.
    ledger->settle(taken[0].id, BlockState::Void, 42);
    ledger->settle(taken[1].id, BlockState::Used, 43);
    ledger->settle(taken[2].id, BlockState::Reserved, 44);

    const auto stored = open()->blocks("line");
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].state, BlockState::Used);
    EXPECT_EQ(stored[0].traceId, 41);
    EXPECT_EQ(stored[1].state, BlockState::Void);
    EXPECT_FALSE(stored[1].traceId);
    EXPECT_EQ(stored[2].state, BlockState::Reserved);
    EXPECT_FALSE(stored[2].traceId);
}

TEST_P(SerialLedgerTest, BlocksAreListedInTheOrderTakenForOnePlanOrAll) {
    auto ledger = open();
    ASSERT_FALSE(ledger->createPlan(makePlan("a", "A-", 1, 100)));
    ASSERT_FALSE(ledger->createPlan(makePlan("b", "B-", 1, 100)));
    ledger->reserve("b", 5, makeTakers(1));
    ledger->reserve("a", 3, makeTakers(2));
    ledger->reserve("b", 1, makeTakers(1));

    const auto describe = [](const std::vector<Block>& blocks) {
        std::vector<std::string> shown;
        for (const auto& block : blocks) {
            shown.push_back(block.plan + ":" + std::to_string(block.first) + "+" +
                            std::to_string(block.count));
        }
        return shown;
    };
    EXPECT_EQ(describe(ledger->blocks("")),
              (std::vector<std::string>{"b:1+5", "a:1+3", "a:4+3", "b:6+1"}));
    EXPECT_EQ(describe(ledger->blocks("a")), (std::vector<std::string>{"a:1+3", "a:4+3"}));
    EXPECT_TRUE(ledger->blocks("c").empty());
}

TEST_P(SerialLedgerTest, TraceRecordsComeBackWholeInTheOrderWrittenFromATime) {
    auto ledger = open();
    const auto entry = [](const std::string& time, bool ok, std::int64_t durationMs) {
        TraceEntry e;
        e.time = time;
        e.operation = "program";
        e.part = "RQD-1";
        e.ok = ok;
        e.message = ok ? "" : "Verify failed at 0x00000100 \xE2\x80\x94 \"bad\"";
        e.detail = ok ? "" : "expected 0x12, read 0x13";
        e.adapterPath = "/dev/hidraw2";
        e.host = "station-3";
        e.durationMs = durationMs;
        e.json = R"({"time":")" + time + R"(","ok":)" + (ok ? "true" : "false") + "}";
        return e;
    };
    const std::vector<TraceEntry> written = {
        entry("2026-12-10T09:12:00.123Z", true, 812),
        entry("2026-12-10T09:11:59.999Z", false, 4'000'000'000'000),
        entry("2026-12-10T10:00:00.000Z", true, 0),
    };
    std::vector<std::int64_t> ids;
    for (const auto& e : written) {
        ids.push_back(ledger->appendTrace(e));
    }
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]);

    const auto all = open()->traces("");
    ASSERT_EQ(all.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(all[k].id, ids[k]);
        EXPECT_EQ(all[k].time, written[k].time);
        EXPECT_EQ(all[k].operation, written[k].operation);
        EXPECT_EQ(all[k].part, written[k].part);
        EXPECT_EQ(all[k].ok, written[k].ok);
        EXPECT_EQ(all[k].message, written[k].message);
        EXPECT_EQ(all[k].detail, written[k].detail);
        EXPECT_EQ(all[k].adapterPath, written[k].adapterPath);
        EXPECT_EQ(all[k].host, written[k].host);
        EXPECT_EQ(all[k].durationMs, written[k].durationMs);
        EXPECT_EQ(all[k].json, written[k].json);
    }

    const auto idsSince = [&](const std::string& since) {
        std::vector<std::int64_t> found;
        for (const auto& e : ledger->traces(since)) {
            found.push_back(e.id);
        }
        return found;
    };
    EXPECT_EQ(idsSince("2026-12-10T09:12:00.123Z"), (std::vector<std::int64_t>{ids[0], ids[2]}));
    EXPECT_EQ(idsSince("2026-12-10T09:12:00.124Z"), (std::vector<std::int64_t>{ids[2]}));
    EXPECT_EQ(idsSince("2026-12-10"), ids);
    EXPECT_TRUE(idsSince("2026-12-11").empty());
}

// Many processes take numbers from one plan at once, as the stations of a line do; each
// settles some of its blocks used, some void, and leaves the rest reserved as a killed
// process would. The plan holds fewer numbers than they ask for, so the last requests
// find it short while others still take what is left.
constexpr int kProcesses = 8;
constexpr int kAllocationsEach = 250;

struct Allocation {
    std::uint32_t count;
    int takers;
};

Allocation allocation(int process, int index) {
    return {static_cast<std::uint32_t>(1 + (index * 7 + process) % 5), 1 + (index % 4 == 0)};
}

enum class Settlement { Used, Void, Left };

Settlement settlement(int process, int index, std::size_t block) {
    return static_cast<Settlement>((process + index + static_cast<int>(block)) % 3);
}

// Processes forked from the test, each writing lines that the test reads when all are done.
class Processes {
public:
    // In the child: one line to the test, in one write of less than PIPE_BUF bytes, so the
    // lines of the processes never mix.
    static void report(int fd, const std::string& line) {
        const std::string text = line + "\n";
        if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            _exit(3);
        }
    }

    // In the child: waits until every process is forked, so that they start their work
    // together.
    void waitForAll() const {
        char byte;
        while (read(gate_[0], &byte, 1) > 0) {
        }
    }

    // Runs work(process, fd) in count processes at once; a process that throws reports
    // "error <what>". Their lines, as written.
    std::string run(int count, const std::function<void(int, int)>& work) {
        int lines[2];
        if (pipe(lines) != 0 || pipe(gate_) != 0) {
            ADD_FAILURE() << "pipe failed";
            return {};
        }
        std::vector<pid_t> children;
        for (int process = 0; process < count; ++process) {
            const pid_t child = fork();
            if (child == 0) {
                close(lines[0]);
                close(gate_[1]);
                int code = 0;
                try {
                    work(process, lines[1]);
                } catch (const std::exception& error) {
                    report(lines[1], std::string("error ") + error.what());
                    code = 1;
                }
                _exit(code);
            }
            EXPECT_GT(child, 0) << "fork failed";
            if (child > 0) {
                children.push_back(child);
            }
        }
        close(lines[1]);
        close(gate_[1]);
        close(gate_[0]);
        std::string output;
        char buffer[4096];
        for (ssize_t got; (got = read(lines[0], buffer, sizeof buffer)) > 0;) {
            output.append(buffer, static_cast<std::size_t>(got));
        }
        close(lines[0]);
        for (const pid_t child : children) {
            int status = 0;
            EXPECT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        return output;
    }

private:
    int gate_[2] = {-1, -1};
};

void takeNumbers(const std::string& where, int process, int fd) {
    auto ledger = SerialLedger::open(where);
    const std::string host = "station-" + std::to_string(process);
    for (int index = 0; index < kAllocationsEach; ++index) {
        const auto [count, takers] = allocation(process, index);
        const auto reservation = ledger->reserve("line", count, makeTakers(takers, host));
        if (reservation.blocks.empty()) {
            Processes::report(fd, "short " + std::to_string(reservation.left) + " " +
                                      std::to_string(count * static_cast<std::uint32_t>(takers)));
            continue;
        }
        for (std::size_t k = 0; k < reservation.blocks.size(); ++k) {
            const auto id = reservation.blocks[k].id;
            std::string line = "block " + std::to_string(id) + " " + std::to_string(process);
            switch (settlement(process, index, k)) {
            case Settlement::Used: {
                TraceEntry trace;
                trace.time = "2026-12-10T09:12:00.000Z";
                trace.operation = "store";
                trace.ok = true;
                trace.host = host;
                const auto traceId = ledger->appendTrace(trace);
                ledger->settle(id, BlockState::Used, traceId);
                line += " used " + std::to_string(traceId);
                break;
            }
            case Settlement::Void:
                ledger->settle(id, BlockState::Void, std::nullopt);
                line += " void -";
                break;
            case Settlement::Left:
                line += " reserved -";
                break;
            }
            Processes::report(fd, line);
        }
    }
}

TEST_P(SerialLedgerTest, ProcessesTakingNumbersAtOnceNeverGetMeetingBlocks) {
    std::uint64_t asked = 0;
    for (int process = 0; process < kProcesses; ++process) {
        for (int index = 0; index < kAllocationsEach; ++index) {
            const auto [count, takers] = allocation(process, index);
            asked += count * static_cast<std::uint64_t>(takers);
        }
    }
    const std::uint32_t first = 0x1000;
    const auto last = static_cast<std::uint32_t>(first + asked - asked / 20 - 1);
    // The parent's connection is closed before the fork: SQLite's must never cross one.
    ASSERT_FALSE(open()->createPlan(makePlan("line", "SN-", first, last)));

    Processes processes;
    const std::string output =
        processes.run(kProcesses, [&](int process, int fd) { takeNumbers(where_, process, fd); });

    struct Reported {
        int process;
        std::string state;
        std::optional<std::int64_t> traceId;
    };
    std::map<std::int64_t, Reported> reported;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> shortages; // left, needed
    std::size_t used = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "block") {
            std::int64_t id = 0;
            Reported block;
            std::string trace;
            fields >> id >> block.process >> block.state >> trace;
            if (trace != "-") {
                block.traceId = std::stoll(trace);
                ++used;
            }
            EXPECT_TRUE(reported.emplace(id, block).second) << "block " << id << " given twice";
        } else if (kind == "short") {
            std::uint64_t left = 0, needed = 0;
            fields >> left >> needed;
            EXPECT_LT(left, needed) << line;
            shortages.emplace_back(left, needed);
        } else {
            ADD_FAILURE() << line;
        }
    }

    auto ledger = open();
    const auto plan = ledger->plan("line");
    ASSERT_TRUE(plan);
    EXPECT_FALSE(shortages.empty()) << "the plan never ran short";
    for (const auto& [left, needed] : shortages) {
        EXPECT_LE(plan->left(), left);
    }

    auto blocks = ledger->blocks("line");
    ASSERT_EQ(blocks.size(), reported.size());
    std::sort(blocks.begin(), blocks.end(),
              [](const Block& a, const Block& b) { return a.first < b.first; });
    std::uint64_t expectedFirst = first;
    for (const auto& block : blocks) {
        SCOPED_TRACE("block " + std::to_string(block.id));
        ASSERT_EQ(block.first, expectedFirst) << "blocks meet or leave a gap";
        expectedFirst += block.count;
        const auto found = reported.find(block.id);
        ASSERT_NE(found, reported.end());
        EXPECT_EQ(SerialLedger::stateName(block.state), found->second.state);
        EXPECT_EQ(block.traceId, found->second.traceId);
        EXPECT_EQ(block.host, "station-" + std::to_string(found->second.process));
    }
    EXPECT_EQ(expectedFirst, plan->next);
    EXPECT_LE(plan->next, std::uint64_t{last} + 1);
    EXPECT_EQ(ledger->traces("").size(), used);
}

// Processes that open a new ledger and create plans of one string with ranges that meet,
// all at once: in each round exactly one of them gets its plan.
TEST_P(SerialLedgerTest, OfPlansCreatedAtOnceThatMeetOnlyOneIsAdded) {
    constexpr int kRounds = 12;
    Processes processes;
    const std::string output = processes.run(kProcesses, [&](int process, int fd) {
        auto ledger = SerialLedger::open(where_);
        processes.waitForAll();
        for (int round = 0; round < kRounds; ++round) {
            const std::string name = "r" + std::to_string(round) + "-p" + std::to_string(process);
            const auto first = static_cast<std::uint32_t>(1000 * process);
            const auto conflict = ledger->createPlan(
                makePlan(name, "R" + std::to_string(round), first, first + 8000));
            Processes::report(fd, conflict ? "refused " + name : "added " + name);
        }
    });
    EXPECT_EQ(output.find("error"), std::string::npos) << output;

    std::map<std::string, int> addedInRound;
    for (const auto& plan : open()->plans()) {
        ++addedInRound[plan.name.substr(0, plan.name.find('-'))];
        EXPECT_NE(output.find("added " + plan.name), std::string::npos) << plan.name;
    }
    for (int round = 0; round < kRounds; ++round) {
        EXPECT_EQ(addedInRound["r" + std::to_string(round)], 1) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, SerialLedgerTest,
                         testing::Values(Database::Sqlite, Database::Postgres), databaseName);

TEST(SerialLedgerWhere, AServerUrlIsToldByItsScheme) {
    const std::pair<const char*, bool> cases[] = {
        {"postgresql://line-db/serials", true},
        {"postgres://user@line-db:5433/serials", true},
        {"postgresql:///serials?host=/run/postgresql", true},
        {"/var/lib/halden/ledger.db", false},
        {"ledger.db", false},
        {"postgresql:/not-a-url", false},
        {"./postgresql://folder", false},
    };
    for (const auto& [where, server] : cases) {
        EXPECT_EQ(SerialLedger::isServerUrl(where), server) << where;
    }
}

TEST(SqliteLedgerFile, IsCreatedOnFirstUseInWalMode) {
    test::TempDir dir;
    const auto file = dir / "line.db";
    ASSERT_FALSE(SerialLedger::open(file.string())->createPlan(makePlan("line", "SN-", 1, 9)));
    std::ifstream in(file, std::ios::binary);
    std::string header(100, '\0');
    ASSERT_TRUE(in.read(header.data(), 100));
    EXPECT_EQ(header.substr(0, 16), std::string("SQLite format 3\0", 16));
    // The file format's read and write versions: 2 is WAL.
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
}

TEST(SqliteLedgerFile, ThatCannotBeUsedIsNamedWithWhatSqliteSaid) {
    test::TempDir dir;
    const auto text = dir.write("notes.txt", std::string(4096, 'x'));
    const auto plainFile = dir.write("plain", "x");
    const std::pair<std::string, std::string> cases[] = {
        {text.string(), "file is not a database"},
        {(plainFile / "ledger.db").string(), "unable to open database file"},
        {(dir / "missing/ledger.db").string(), "unable to open database file"},
    };
    for (const auto& [where, said] : cases) {
        try {
            SerialLedger::open(where);
            ADD_FAILURE() << where << " opened";
        } catch (const LedgerError& error) {
            const std::string what = error.what();
            EXPECT_NE(what.find(where), std::string::npos) << what;
            EXPECT_NE(what.find(said), std::string::npos) << what;
        }
    }
    EXPECT_THROW(SerialLedger::open(""), LedgerError);
}

TEST(PostgresLedgerServer, ThatCannotBeReachedIsNamedWithoutItsPassword) {
    struct Case {
        std::string url;
        std::string shown;
    };
    const Case cases[] = {
        {"postgresql://line:s3cret@127.0.0.1:1/serials", "postgresql://line@127.0.0.1:1/serials"},
        {"postgres://127.0.0.1:1/serials?password=s3cret&connect_timeout=5",
         "postgres://127.0.0.1:1/serials?connect_timeout=5"},
        {"postgresql:///serials?host=/nonexistent/halden-socket&user=line",
         "postgresql:///serials?host=/nonexistent/halden-socket&user=line"},
    };
    for (const auto& c : cases) {
        try {
            SerialLedger::open(c.url);
            ADD_FAILURE() << c.url << " opened";
        } catch (const LedgerError& error) {
            const std::string what = error.what();
            EXPECT_TRUE(what.starts_with("cannot reach the PostgreSQL server of " + c.shown + ": "))
                << what;
            EXPECT_EQ(what.find("s3cret"), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        }
    }
}

} // namespace
} // namespace halden
