// Serial numbers taken per second from one plan, by one process and by eight at once, on
// an SQLite file and on a PostgreSQL server of the bench's own: each take is one reserve()
// of one number for one adapter, committed to the disk as a store or program takes it. The
// processes open their ledger before the clock starts; the time is from their common
// start until the last one is done ("numbers/s" in each row).
#include "ledger/SerialLedger.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <string>
#include <vector>

namespace {

using halden::SerialLedger;

constexpr int kTakesEach = 200;

enum class Database { Sqlite, Postgres };

// One process's takes; false when any failed.
bool takeNumbers(const std::string& where, int readyFd, int gateFd) {
    try {
        auto ledger = SerialLedger::open(where);
        const std::vector<SerialLedger::Taker> taker = {
            {"/dev/hidraw0", "TV1000", "station-" + std::to_string(getpid())}};
        if (write(readyFd, "r", 1) != 1) {
            return false;
        }
        char byte;
        while (read(gateFd, &byte, 1) > 0) {
        }
        for (int take = 0; take < kTakesEach; ++take) {
            if (ledger->reserve("line", 1, taker).blocks.size() != 1) {
                return false;
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The seconds that processes taking numbers at once need; negative when one failed.
double timeTakes(const std::string& where, int processes) {
    int ready[2];
    int gate[2];
    if (pipe(ready) != 0 || pipe(gate) != 0) {
        return -1;
    }
    std::vector<pid_t> children;
    for (int process = 0; process < processes; ++process) {
        const pid_t child = fork();
        if (child == 0) {
            close(ready[0]);
            close(gate[1]);
            _exit(takeNumbers(where, ready[1], gate[0]) ? 0 : 1);
        }
        if (child > 0) {
            children.push_back(child);
        }
    }
    close(ready[1]);
    close(gate[0]);
    int readyCount = 0;
    char byte;
    while (readyCount < processes && read(ready[0], &byte, 1) == 1) {
        ++readyCount;
    }
    close(ready[0]);
    const auto start = std::chrono::steady_clock::now();
    close(gate[1]);
    bool ok = readyCount == processes && static_cast<int>(children.size()) == processes;
    for (const pid_t child : children) {
        int status = 0;
        ok = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
             ok;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok ? seconds : -1;
}

void Take(benchmark::State& state, Database database, int processes) {
    halden::test::TempDir dir;
    std::string where = (dir / "ledger.db").string();
    if (database == Database::Postgres) {
        try {
            auto& server = halden::test::PostgresServer::shared();
            if (!server.available()) {
                state.SkipWithError(server.missingReason().c_str());
                return;
            }
            where = server.createDatabase();
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    try {
        SerialLedger::Plan plan;
        plan.name = "line";
        plan.serialString = "SN-";
        plan.first = 0;
        plan.last = 0xFFFFFFFF;
        SerialLedger::open(where)->createPlan(plan);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }

    std::int64_t taken = 0;
    for (auto _ : state) {
        const double seconds = timeTakes(where, processes);
        if (seconds < 0) {
            state.SkipWithError("a process failed to take its numbers");
            return;
        }
        state.SetIterationTime(seconds);
        taken += std::int64_t{kTakesEach} * processes;
    }
    state.counters["numbers/s"] =
        benchmark::Counter(static_cast<double>(taken), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(Take, sqlite_1_process, Database::Sqlite, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Take, sqlite_8_processes, Database::Sqlite, 8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Take, postgres_1_process, Database::Postgres, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Take, postgres_8_processes, Database::Postgres, 8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
