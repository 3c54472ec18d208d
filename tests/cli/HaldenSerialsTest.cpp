#include "ledger/SerialLedger.h"
#include "tests/cli/HaldenProcess.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace halden {
namespace {

using Block = SerialLedger::Block;
using State = SerialLedger::BlockState;

using test::lines;

using test::pattern;

std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= std::uint32_t{static_cast<std::uint8_t>(bytes.at(at + i))} << (8 * i);
    }
    return value;
}

QJsonObject json(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// The stored header's serial string and first number (at offsets 41 and 53).
struct StoredSerial {
    std::string text;
    std::uint32_t number = 0;
};

StoredSerial storedSerial(const std::filesystem::path& header) {
    const std::string bytes = test::readText(header);
    if (bytes.size() < 57) {
        return {};
    }
    std::string text = bytes.substr(41, 12);
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    return {text, le32(bytes, 53)};
}

// A line of emulated adapters with their state in a folder, and a ledger beside them.
class SerialLine : public ::testing::Test {
protected:
    std::string emulator(int adapters, const std::string& more = "",
                         const std::string& state = "emu") const {
        return "target=RQD-2,adapters=" + std::to_string(adapters) +
               ",state=" + (dir / state).string() + more;
    }
    std::string image() const { return dir.write("app.bin", pattern(1000)).string(); }
    std::string ledger() const { return (dir / "line.db").string(); }
    std::filesystem::path adapterFile(int k, const std::string& name,
                                      const std::string& state = "emu") const {
        return dir / state / ("adapter-" + std::to_string(k)) / name;
    }
    std::vector<std::string> adapterPaths(const std::string& emulated) const {
        const auto listed = test::runHalden(emulated, "adapters --json");
        std::vector<std::string> paths;
        for (const auto& adapter :
             QJsonDocument::fromJson(QByteArray::fromStdString(listed.output)).array()) {
            paths.push_back(adapter.toObject()["path"].toString().toStdString());
        }
        return paths;
    }
    test::HaldenProcess halden(const std::string& emulated, const std::string& arguments) const {
        return test::runHalden(emulated, arguments);
    }
    void makePlan(const std::string& name, const std::string& first, const std::string& last,
                  const std::string& text) const {
        const auto made = halden("", "serials plan " + name + " --first " + first + " --last " +
                                         last + " --string " + text + " --ledger " + ledger());
        ASSERT_EQ(made.code, 0) << made.output;
    }
    std::vector<Block> blocks(const std::string& plan = {}) const {
        return SerialLedger::open(ledger())->blocks(plan);
    }

    test::TempDir dir;
};

TEST_F(SerialLine, AGangStoreGivesEveryAdapterItsOwnRangeFromTheGivenNumber) {
    const std::string emulated = emulator(3);
    const auto paths = adapterPaths(emulated);
    ASSERT_EQ(paths.size(), 3u);
    const auto stored = halden(emulated, "gang store --part RQD-2 " + image() +
                                             " --max-counter 100 --serial --serial-string SN- "
                                             "--serial-number 100 --auto-increment");
    ASSERT_EQ(stored.code, 0) << stored.output;
    const std::vector<std::string> ranges = {"0x00000100..0x00000163", "0x00000164..0x000001C7",
                                             "0x000001C8..0x0000022B"};
    const auto reported = lines(stored.output);
    ASSERT_EQ(reported.size(), 3u) << stored.output;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(reported[k], paths[k] + ": ok, serial " + ranges[k]);
        const auto serial = storedSerial(adapterFile(k + 1, "stored-header.bin"));
        EXPECT_EQ(serial.text, "SN-");
        EXPECT_EQ(serial.number, 0x100u + 100u * k);
    }
}

TEST_F(SerialLine, AGangStoreThatCannotSplitItsNumbersIsRefusedBeforeAnyAdapterIsWritten) {
    const std::string emulated = emulator(3);
    for (const std::string counter : {" --max-counter 0", ""}) {
        const auto refused = halden(emulated, "gang store --part RQD-2 " + image() + counter +
                                                  " --serial --auto-increment");
        EXPECT_EQ(refused.code, 2);
        EXPECT_EQ(refused.output, "halden: gang store: auto-increment serial numbers need "
                                  "--max-counter above 0, so that each adapter gets its own "
                                  "range\n");
    }
    const auto beyond = halden(emulated, "gang store --part RQD-2 " + image() +
                                             " --max-counter 100 --serial --auto-increment "
                                             "--serial-number FFFFFF00");
    EXPECT_EQ(beyond.code, 2) << beyond.output;
    for (int k = 1; k <= 3; ++k) {
        EXPECT_FALSE(std::filesystem::exists(adapterFile(k, "stored-header.bin"))) << k;
    }
    // One adapter has no other to meet.
    const auto one =
        halden(emulator(1), "gang store --part RQD-2 " + image() + " --serial --auto-increment");
    EXPECT_EQ(one.code, 0) << one.output;
}

TEST_F(SerialLine, PlansAreRefusedWhenTheirNameOrTheirNumbersWithTheSameStringAreTaken) {
    makePlan("A", "1", "100", "SN-");
    struct Case {
        std::string arguments;
        int code;
        std::string said;
    };
    const Case cases[] = {
        {"A --first 200 --last 300 --string XY-", 1, "a serial plan named A exists already"},
        {"B --first 100 --last 200 --string SN-", 1, "meet serial plan A (0x00000001..0x00000100)"},
        {"C --first 101 --last 200 --string SN-", 0, "serial plan C: 0x00000101..0x00000200"},
        {"D --first 1 --last 100 --string XY-", 0, "256 numbers"},
        {"E --first 10 --last 5", 2, "--first 0x00000010 is above --last 0x00000005"},
        {"F --first 1 --last 2 --string 1234567890123", 2, "up to 12 bytes, not 13"},
        {"G --first 1", 2, "--last HEX is required"},
    };
    for (const Case& c : cases) {
        const auto made = halden("", "serials plan " + c.arguments + " --ledger " + ledger());
        EXPECT_EQ(made.code, c.code) << c.arguments << '\n' << made.output;
        EXPECT_NE(made.output.find(c.said), std::string::npos) << c.arguments << '\n'
                                                               << made.output;
    }
    const auto listed = json(halden("", "serials list --json --ledger " + ledger()).output);
    const auto plans = listed["plans"].toArray();
    ASSERT_EQ(plans.size(), 3);
    EXPECT_EQ(plans[0].toObject()["name"].toString(), "A");
    EXPECT_EQ(plans[0].toObject()["first"].toInteger(), 1);
    EXPECT_EQ(plans[0].toObject()["last"].toInteger(), 0x100);
    EXPECT_EQ(plans[0].toObject()["next"].toInteger(), 1);
    EXPECT_EQ(plans[0].toObject()["left"].toInteger(), 0x100);
    EXPECT_EQ(plans[0].toObject()["string"].toString(), "SN-");
}

TEST_F(SerialLine, AGangStoreFromAPlanTakesABlockPerAdapterAndNothingWhenTooFewAreLeft) {
    makePlan("P", "1", "12C", "LINE-");
    const std::string emulated = emulator(3);
    const std::string store = "gang store --part RQD-2 " + image() +
                              " --serial-plan P --max-counter 100 --ledger " + ledger();
    const auto stored = halden(emulated, store);
    ASSERT_EQ(stored.code, 0) << stored.output;
    const auto taken = blocks("P");
    ASSERT_EQ(taken.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const auto serial = storedSerial(adapterFile(k + 1, "stored-header.bin"));
        EXPECT_EQ(serial.text, "LINE-");
        EXPECT_EQ(serial.number, 1u + 100u * k);
        EXPECT_EQ(taken[k].first, serial.number);
        EXPECT_EQ(taken[k].count, 100u);
        EXPECT_EQ(taken[k].state, State::Used);
        EXPECT_TRUE(taken[k].traceId.has_value());
        EXPECT_FALSE(taken[k].adapterSerial.empty());
    }
    const auto header = test::readText(adapterFile(2, "stored-header.bin"));
    const auto shortOf = halden(emulated, store);
    EXPECT_EQ(shortOf.code, 1);
    EXPECT_EQ(shortOf.output, "halden: serial plan P has 0 numbers left; 3 adapters need 300\n");
    EXPECT_EQ(test::readText(adapterFile(2, "stored-header.bin")), header);
    EXPECT_EQ(blocks("P").size(), 3u);

    const auto beside = halden(emulated, "store --part RQD-2 " + image() +
                                             " --serial-plan P --serial-number 5 --max-counter 1 "
                                             "--ledger " +
                                             ledger());
    EXPECT_EQ(beside.code, 2) << beside.output;
    const auto noCounter =
        halden(emulated, "store --part RQD-2 " + image() + " --serial-plan P --ledger " + ledger());
    EXPECT_EQ(noCounter.code, 2) << noCounter.output;
}

TEST_F(SerialLine, AGangProgramStampsEachChipAndVoidsTheNumberOfTheChipThatFailed) {
    makePlan("P", "1000", "1FFF", "CHIP-");
    // A stuck cell fails the second chip's verify.
    const std::string emulated = emulator(3, ",fault@2=stuck:0x20");
    const std::string log = (dir / "trace.jsonl").string();
    const auto programmed =
        halden(emulated, "gang --log " + log + " program --part RQD-2 " + image() +
                             " --serial-plan P --serial-address 0x3F0 --ledger " + ledger());
    EXPECT_EQ(programmed.code, 1) << programmed.output;
    const auto taken = blocks("P");
    ASSERT_EQ(taken.size(), 3u);
    const std::vector<State> states = {State::Used, State::Void, State::Used};
    const auto ledger = SerialLedger::open(this->ledger());
    const auto records = ledger->traces("");
    ASSERT_EQ(records.size(), 3u);
    const auto logged = lines(test::readText(log));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(taken[k].first, 0x1000u + k);
        EXPECT_EQ(taken[k].count, 1u);
        EXPECT_EQ(taken[k].state, states[k]) << k;
        ASSERT_TRUE(taken[k].traceId.has_value());
        // The chip got the plan's string and its number at the address, inside its image.
        const auto flash = test::readText(adapterFile(k + 1, "flash.bin"));
        if (states[k] == State::Used) {
            ASSERT_GE(flash.size(), 0x400u);
            EXPECT_EQ(flash.substr(0x3F0, 12), std::string("CHIP-") + std::string(7, '\0'));
            EXPECT_EQ(le32(flash, 0x3FC), 0x1000u + k);
            EXPECT_TRUE(flash.substr(0, 1000) == pattern(1000)) << k;
            EXPECT_EQ(flash.substr(1000, 0x3F0 - 1000), std::string(0x3F0 - 1000, '\xFF'));
        }
    }
    // The ledger's records are the log's lines, one per chip, each with its serial.
    std::set<std::string> inLedger;
    for (const auto& record : records) {
        inLedger.insert(record.json);
        EXPECT_EQ(record.operation, "program");
        EXPECT_NE(record.json.find("\"serialNumber\""), std::string::npos) << record.json;
    }
    EXPECT_EQ(inLedger, std::set<std::string>(logged.begin(), logged.end()));
}

TEST_F(SerialLine, ASerialAddressIsCheckedAndAStampInsideTheImageIsToldOnce) {
    makePlan("P", "1", "FF", "S");
    const std::string emulated = emulator(1);
    for (const std::string bad : {"0x3F2", "0x", "123456789"}) {
        const auto refused =
            halden(emulated, "program --part RQD-2 " + image() + " --serial-plan P --ledger " +
                                 ledger() + " --serial-address " + bad);
        EXPECT_EQ(refused.code, 2) << bad << '\n' << refused.output;
    }
    const auto noAddress = halden(emulated, "program --part RQD-2 " + image() +
                                                " --serial-plan P --ledger " + ledger());
    EXPECT_EQ(noAddress.code, 2) << noAddress.output;
    EXPECT_TRUE(blocks().empty());

    const auto stamped =
        halden(emulated, "program --part RQD-2 " + image() + " --serial-plan P --ledger " +
                             ledger() + " --serial-address 0x10");
    ASSERT_EQ(stamped.code, 0) << stamped.output;
    const std::string told = "the serial number's 16 bytes at 0x00000010 replace bytes";
    const auto first = stamped.output.find(told);
    EXPECT_NE(first, std::string::npos) << stamped.output;
    EXPECT_EQ(stamped.output.find(told, first + 1), std::string::npos) << stamped.output;
    EXPECT_NE(stamped.output.find("serial 0x00000001"), std::string::npos) << stamped.output;
    const auto flash = test::readText(adapterFile(1, "flash.bin"));
    EXPECT_EQ(flash.substr(0x10, 12), std::string("S") + std::string(11, '\0'));
    EXPECT_EQ(le32(flash, 0x1C), 1u);
    // Beyond the image the bytes between stay erased.
    const auto beyond =
        halden(emulated, "program --part RQD-2 " + image() + " --serial-plan P --ledger " +
                             ledger() + " --serial-address 0x800");
    ASSERT_EQ(beyond.code, 0) << beyond.output;
    EXPECT_EQ(beyond.output.find("replace bytes"), std::string::npos) << beyond.output;
    const auto after = test::readText(adapterFile(1, "flash.bin"));
    EXPECT_TRUE(after.substr(1000, 0x800 - 1000) == std::string(0x800 - 1000, '\xFF'));
    EXPECT_EQ(le32(after, 0x80C), 2u);
    // A gang says it once, as one command.
    const auto gang = halden(emulator(2, "", "gang"), "gang program --part RQD-2 " + image() +
                                                          " --serial-plan P --ledger " + ledger() +
                                                          " --serial-address 0x10");
    ASSERT_EQ(gang.code, 0) << gang.output;
    const auto once = gang.output.find(told);
    EXPECT_NE(once, std::string::npos) << gang.output;
    EXPECT_EQ(gang.output.find(told, once + 1), std::string::npos) << gang.output;
}

// The real halden, started apart so that the test can kill it.
pid_t spawnHalden(const std::string& emulated, const std::vector<std::string>& arguments,
                  const std::string& output) {
    std::vector<std::string> words = {"env", "TAVRO_EMULATOR=" + emulated,
                                      std::string(HALDEN_BIN_DIR) + "/halden"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    posix_spawnp(&pid, "env", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

TEST_F(SerialLine, AStoreKilledAtAnyPointLeavesItsBlockReservedAndTheNextContinuesAfterIt) {
    makePlan("P", "1", "FFFF", "K-");
    // Full-speed USB timing makes the store long enough to be killed in the middle of it.
    const std::string emulated = emulator(1, ",latency=usb-fs");
    const std::vector<std::string> store = {"store",         "--part", "RQD-2",         image(),
                                            "--serial-plan", "P",      "--max-counter", "10",
                                            "--ledger",      ledger()};
    const std::string output = (dir / "killed.txt").string();
    std::size_t reservedBefore = 0;
    for (const int delayMs : {0, 5, 40, 150}) {
        const pid_t pid = spawnHalden(emulated, store, output);
        ASSERT_GT(pid, 0);
        // Killed once its block is taken, a little later each time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (blocks().size() == reservedBefore && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const auto taken = blocks();
        ASSERT_EQ(taken.size(), reservedBefore + 1) << delayMs;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(taken.back().state, State::Reserved) << delayMs;
        }
        EXPECT_EQ(taken.back().first, 1u + 10u * reservedBefore) << delayMs;
        ++reservedBefore;
    }
    const auto finished =
        halden(emulator(1), "store --part RQD-2 " + image() +
                                " --serial-plan P --max-counter 10 --ledger " + ledger());
    ASSERT_EQ(finished.code, 0) << finished.output;
    const auto taken = blocks();
    EXPECT_EQ(taken.back().first, 1u + 10u * reservedBefore);
    EXPECT_EQ(taken.back().state, State::Used);
    EXPECT_EQ(storedSerial(adapterFile(1, "stored-header.bin")).number, taken.back().first);
}

TEST_F(SerialLine, ALedgerThatCannotBeReachedStopsTheOperationBeforeTheAdapterIsTouched) {
    const std::string server = "postgresql:///line?host=" + (dir / "no-server").string();
    const std::string emulated = emulator(1);
    for (const std::string& command :
         {"store --part RQD-2 " + image(), "program --part RQD-2 " + image(),
          "gang program --part RQD-2 " + image() + " --serial-plan P --serial-address 0x100"}) {
        const auto stopped = halden(emulated, command + " --ledger " + server);
        EXPECT_EQ(stopped.code, 1) << command << '\n' << stopped.output;
        EXPECT_NE(stopped.output.find("PostgreSQL server"), std::string::npos) << stopped.output;
        EXPECT_NE(stopped.output.find("no-server"), std::string::npos) << stopped.output;
        EXPECT_FALSE(std::filesystem::exists(adapterFile(1, "stored-header.bin"))) << command;
        EXPECT_FALSE(std::filesystem::exists(adapterFile(1, "flash.bin"))) << command;
    }
}

// The same line on each database: SQLite for a station, PostgreSQL for a line.
class SharedLedger : public SerialLine, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "sqlite") {
            where = SerialLine::ledger();
            return;
        }
        auto& server = test::PostgresServer::shared();
        if (!server.available()) {
            GTEST_SKIP() << server.missingReason();
        }
        where = server.createDatabase();
    }

    // The ledger as a shell word: a URL's query holds '&'.
    std::string quoted() const { return "'" + where + "'"; }

    std::string where;
};

// Every number a finished process wrote: the ranges of the stored headers, the chips' own.
std::vector<std::pair<std::uint32_t, std::uint32_t>>
numbersIn(const std::filesystem::path& state, int adapters, bool stored, std::uint32_t count) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    for (int k = 1; k <= adapters; ++k) {
        const auto folder = state / ("adapter-" + std::to_string(k));
        if (stored) {
            ranges.emplace_back(storedSerial(folder / "stored-header.bin").number, count);
        } else {
            ranges.emplace_back(le32(test::readText(folder / "flash.bin"), 0x3FC), 1);
        }
    }
    return ranges;
}

TEST_P(SharedLedger, GangsTakingFromOnePlanAtOnceNeverRepeatANumber) {
    const auto made =
        halden("", "serials plan P --first 1 --last FFFF --string L- --ledger " + quoted());
    ASSERT_EQ(made.code, 0) << made.output;
    const std::string file = image();
    const std::string store = " gang store --part RQD-2 " + file +
                              " --serial-plan P --max-counter 50 --ledger " + quoted();
    const std::string program = " gang program --part RQD-2 " + file +
                                " --serial-plan P --serial-address 0x3F0 --ledger " + quoted();
    std::vector<FILE*> running;
    for (int round = 0; round < 3; ++round) {
        running.push_back(test::startHalden(emulator(3, "", "store-a"), store));
        running.push_back(test::startHalden(emulator(2, "", "store-b"), store));
        running.push_back(test::startHalden(emulator(4, "", "program"), program));
        for (FILE* pipe : running) {
            const auto ended = test::finishHalden(pipe);
            ASSERT_EQ(ended.code, 0) << ended.output;
        }
        running.clear();
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
        for (const auto& [state, adapters, stored, count] :
             {std::tuple{"store-a", 3, true, 50u}, std::tuple{"store-b", 2, true, 50u},
              std::tuple{"program", 4, false, 1u}}) {
            const auto found = numbersIn(dir / state, adapters, stored, count);
            ranges.insert(ranges.end(), found.begin(), found.end());
        }
        std::sort(ranges.begin(), ranges.end());
        for (std::size_t i = 1; i < ranges.size(); ++i) {
            EXPECT_GE(ranges[i].first, ranges[i - 1].first + ranges[i - 1].second)
                << "round " << round << ": a number written twice";
        }
    }
    // Every number given out is in one block, and every block was used.
    const auto listed = json(halden("", "serials list --json --ledger " + quoted()).output);
    const auto plan = listed["plans"].toArray().at(0).toObject();
    std::vector<std::pair<qint64, qint64>> blocks;
    for (const auto& block : listed["blocks"].toArray()) {
        const auto object = block.toObject();
        EXPECT_EQ(object["state"].toString(), "used");
        blocks.emplace_back(object["first"].toInteger(), object["count"].toInteger());
    }
    ASSERT_EQ(blocks.size(), 3u * 9u);
    std::sort(blocks.begin(), blocks.end());
    qint64 next = plan["first"].toInteger();
    for (const auto& [first, count] : blocks) {
        EXPECT_EQ(first, next);
        next = first + count;
    }
    EXPECT_EQ(next, plan["next"].toInteger());
    EXPECT_EQ(plan["left"].toInteger(), 0x10000 - next);
}

INSTANTIATE_TEST_SUITE_P(OnEachDatabase, SharedLedger, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace halden
