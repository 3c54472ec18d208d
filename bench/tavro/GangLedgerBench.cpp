// What the serial ledger adds to halden gang program: four emulated adapters at full-speed
// USB timing, each programming a 64 KiB image, without a ledger, with the trace written to
// an SQLite or a PostgreSQL ledger, and with each chip's serial number taken from a plan
// there as well. The goal: under 5 % more wall time than the gang without a ledger
// ("overhead" in each ledger row, against the plain run measured first).
#include "bench/tavro/ImageWorkspace.h"
#include "tests/support/PostgresServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kImageSize = 64 * 1024;
constexpr int kGangSize = 4;

double plainSeconds = 0;

int runHalden(const std::string& emulator, const std::string& arguments) {
    const std::string command = "TAVRO_EMULATOR='" + emulator + "' " + HALDEN_BIN_DIR + "/halden " +
                                arguments + " >/dev/null 2>&1";
    return std::system(command.c_str());
}

enum class Ledger { None, Sqlite, Postgres };
enum class Serials { None, Plan };

// The ledger's place: a file in the workspace, or a fresh database of the bench's server.
std::string ledgerFor(Ledger ledger, const halden::bench::ImageWorkspace& work, std::string& skip) {
    if (ledger == Ledger::Sqlite) {
        return (work.dir / "line.db").string();
    }
    if (ledger == Ledger::Postgres) {
        static halden::test::PostgresServer& server = halden::test::PostgresServer::shared();
        if (!server.available()) {
            skip = server.missingReason();
            return {};
        }
        return server.createDatabase();
    }
    return {};
}

void GangProgram(benchmark::State& state, Ledger ledger, Serials serials) {
    const halden::bench::ImageWorkspace work(kImageSize, 29);
    std::string skip;
    const std::string where = ledgerFor(ledger, work, skip);
    if (!skip.empty()) {
        state.SkipWithError(skip.c_str());
        return;
    }
    std::string options;
    if (ledger != Ledger::None) {
        options = " --ledger '" + where + "'"; // a URL's query holds &
    }
    if (serials == Serials::Plan) {
        if (runHalden("", "serials plan P --first 1 --last FFFFFF" + options) != 0) {
            state.SkipWithError("the plan could not be made");
            return;
        }
        options += " --serial-plan P --serial-address 0xFFF0";
    }
    const std::string emulator =
        "target=RQD-4,latency=usb-fs,adapters=" + std::to_string(kGangSize) +
        ",state=" + (work.dir / "emu").string();
    const std::string arguments =
        "gang program --part RQD-4 " + (work.dir / "image.bin").string() + options;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int code = runHalden(emulator, arguments);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        if (code != 0) {
            state.SkipWithError("halden gang program failed");
            return;
        }
    }
    const double mean = total / static_cast<double>(state.iterations());
    if (ledger == Ledger::None) {
        plainSeconds = mean;
    } else if (plainSeconds > 0) {
        state.counters["overhead"] = mean / plainSeconds - 1;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kGangSize * kImageSize);
}

} // namespace

#define GANG_CASE(name, ledger, serials)                                                           \
    BENCHMARK_CAPTURE(GangProgram, name, ledger, serials)                                          \
        ->UseManualTime()                                                                          \
        ->Iterations(5)                                                                            \
        ->Unit(benchmark::kMillisecond)

GANG_CASE(no_ledger, Ledger::None, Serials::None);
GANG_CASE(sqlite_trace, Ledger::Sqlite, Serials::None);
GANG_CASE(sqlite_trace_and_serials, Ledger::Sqlite, Serials::Plan);
GANG_CASE(postgresql_trace, Ledger::Postgres, Serials::None);
GANG_CASE(postgresql_trace_and_serials, Ledger::Postgres, Serials::Plan);

BENCHMARK_MAIN();
