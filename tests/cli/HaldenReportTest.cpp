#include "cli/HaldenCli.h"
#include "cli/ReportCommand.h"
#include "ledger/SerialLedger.h"
#include "tests/cli/HaldenProcess.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace halden {
namespace {

using BlockState = SerialLedger::BlockState;

// "time|operation|part|ok or fail|message|adapter", one trace record a line.
const char* kRecords = R"(2026-12-10T08:59:59.999Z|program|RQD-1|ok|Programmed OK|/dev/hidraw1
2026-12-10T09:00:00.000Z|program|RQD-1|fail|Chip ID mismatch|/dev/hidraw2
2026-12-10T09:12:00.000Z|program|RQD-1|ok|Programmed OK|/dev/hidraw1
2026-12-10T09:12:00.000Z|verify|RQD-1|ok|Verify OK|/dev/hidraw1
2026-12-10T09:30:15.250Z|program|RQD-1|fail|Target not found|/dev/hidraw3
2026-12-10T09:30:15.250Z|program|RQB-4|fail|Chip ID mismatch|
2026-12-10T10:00:00.000Z|store|RQD-1|ok|Stored|/dev/hidraw2
2026-12-11T00:00:00.000Z|program|RQD-1|ok|Programmed OK|/dev/hidraw2
)";

SerialLedger::TraceEntry entryOf(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '|');) {
        fields.push_back(field);
    }
    fields.resize(6);
    SerialLedger::TraceEntry entry;
    entry.time = fields[0];
    entry.operation = fields[1];
    entry.part = fields[2];
    entry.ok = fields[3] == "ok";
    entry.message = fields[4];
    entry.adapterPath = fields[5];
    entry.host = "station-1";
    entry.json = "{\"time\":\"" + entry.time + "\",\"operation\":\"" + entry.operation +
                 "\",\"ok\":" + (entry.ok ? "true" : "false") + "}";
    return entry;
}

QJsonObject parseObject(const std::string& text) {
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// A line's ledger, filled through the ledger's own interface as stores and programs fill it.
class ReportOfALine : public ::testing::Test {
protected:
    void SetUp() override {
        const auto ledger = SerialLedger::open(ledgerPath());
        std::int64_t lastTrace = 0;
        std::istringstream lines(kRecords);
        for (std::string line; std::getline(lines, line);) {
            lastTrace = ledger->appendTrace(entryOf(line));
        }
        ASSERT_FALSE(ledger->createPlan({"line", "SN-", 0x100, 0x1FF, 0}));
        ASSERT_FALSE(ledger->createPlan({"spare", "SP-", 1, 50, 0}));
        const std::vector<SerialLedger::Taker> three = {{"/dev/hidraw1", "EMU-1", "station-1"},
                                                        {"/dev/hidraw2", "EMU-2", "station-1"},
                                                        {"/dev/hidraw3", "EMU-3", "station-1"}};
        const auto gang = ledger->reserve("line", 10, three);
        ASSERT_EQ(gang.blocks.size(), 3u);
        ledger->settle(gang.blocks[0].id, BlockState::Used, lastTrace);
        ledger->settle(gang.blocks[1].id, BlockState::Void, lastTrace);
        // The third stays reserved, as a store killed before it ended leaves it.
        const auto single = ledger->reserve("line", 5, {three[0]});
        ASSERT_EQ(single.blocks.size(), 1u);
        ledger->settle(single.blocks[0].id, BlockState::Used, std::nullopt);
    }

    std::string ledgerPath() const { return (dir / "line.db").string(); }
    test::CliResult report(std::vector<std::string> more = {}) const {
        std::vector<std::string> arguments = {"report", "--ledger", ledgerPath()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return test::runCli(arguments);
    }

    test::TempDir dir;
};

TEST_F(ReportOfALine, JsonCountsEveryRecordAndNumber) {
    const auto run = test::runHalden("", "report --json --ledger " + ledgerPath());
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(run.output, "{\"since\":null,\"operations\":["
                          "{\"part\":\"RQB-4\",\"operation\":\"program\",\"count\":1,\"passed\":0,"
                          "\"failed\":1,\"yield\":0},"
                          "{\"part\":\"RQD-1\",\"operation\":\"program\",\"count\":5,\"passed\":3,"
                          "\"failed\":2,\"yield\":0.6},"
                          "{\"part\":\"RQD-1\",\"operation\":\"store\",\"count\":1,\"passed\":1,"
                          "\"failed\":0,\"yield\":1},"
                          "{\"part\":\"RQD-1\",\"operation\":\"verify\",\"count\":1,\"passed\":1,"
                          "\"failed\":0,\"yield\":1}],"
                          "\"failures\":[{\"message\":\"Chip ID mismatch\",\"count\":2},"
                          "{\"message\":\"Target not found\",\"count\":1}],"
                          "\"plans\":[{\"name\":\"line\",\"used\":15,\"void\":10,\"reserved\":10,"
                          "\"left\":221},"
                          "{\"name\":\"spare\",\"used\":0,\"void\":0,\"reserved\":0,\"left\":50}],"
                          "\"hours\":[{\"hour\":\"2026-12-10T08\",\"passed\":1,\"failed\":0},"
                          "{\"hour\":\"2026-12-10T09\",\"passed\":2,\"failed\":3},"
                          "{\"hour\":\"2026-12-10T10\",\"passed\":1,\"failed\":0},"
                          "{\"hour\":\"2026-12-11T00\",\"passed\":1,\"failed\":0}],"
                          "\"adapters\":[{\"adapter\":\"/dev/hidraw1\",\"passed\":3,\"failed\":0},"
                          "{\"adapter\":\"/dev/hidraw2\",\"passed\":2,\"failed\":1},"
                          "{\"adapter\":\"/dev/hidraw3\",\"passed\":0,\"failed\":1},"
                          "{\"adapter\":\"(unknown)\",\"passed\":0,\"failed\":1}]}\n");
}

TEST_F(ReportOfALine, TextShowsTheSameInTables) {
    const auto run = report();
    ASSERT_EQ(run.code, HaldenCli::kSuccess) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, R"(All records: 8 (5 passed, 3 failed)

Operations
  PART   OPERATION  COUNT  PASSED  FAILED    YIELD
  RQB-4  program        1       0       1    0.0 %
  RQD-1  program        5       3       2   60.0 %
  RQD-1  store          1       1       0  100.0 %
  RQD-1  verify         1       1       0  100.0 %

Failures
  COUNT  MESSAGE
      2  Chip ID mismatch
      1  Target not found

Serial plans
  PLAN   USED  VOID  RESERVED  LEFT
  line     15    10        10   221
  spare     0     0         0    50

Per hour (UTC)
  HOUR           PASSED  FAILED
  2026-12-10T08       1       0
  2026-12-10T09       2       3
  2026-12-10T10       1       0
  2026-12-11T00       1       0

Per adapter
  ADAPTER       PASSED  FAILED
  /dev/hidraw1       3       0
  /dev/hidraw2       2       1
  /dev/hidraw3       0       1
  (unknown)          0       1

)");
}

TEST_F(ReportOfALine, SinceCountsFromTheGivenTimeInTheLedgersForm) {
    struct Case {
        const char* given;
        const char* since;
        int records;
    };
    const std::vector<Case> cases = {
        {"2026-12-10", "2026-12-10T00:00:00.000Z", 8},
        {"2026-12-10T09:00:00", "2026-12-10T09:00:00.000Z", 7},
        {"2026-12-10T09:12", "2026-12-10T09:12:00.000Z", 6},
        {"2026-12-10T09:30:15.250Z", "2026-12-10T09:30:15.250Z", 4},
        {"2026-12-10T09:30:15.251", "2026-12-10T09:30:15.251Z", 2},
        {"2026-12-11Z", "2026-12-11T00:00:00.000Z", 1},
        {"2027-01-01", "2027-01-01T00:00:00.000Z", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const auto run = report({"--since", c.given, "--json"});
        ASSERT_EQ(run.code, HaldenCli::kSuccess) << run.err;
        const QJsonObject json = parseObject(run.out);
        EXPECT_EQ(json["since"].toString().toStdString(), c.since);
        int records = 0;
        for (const auto& operation : json["operations"].toArray()) {
            records += operation.toObject()["count"].toInt();
            const double yield = operation.toObject()["yield"].toDouble(-1);
            EXPECT_GE(yield, 0.0);
            EXPECT_LE(yield, 1.0);
        }
        EXPECT_EQ(records, c.records);
        // The plans do not depend on the time.
        EXPECT_EQ(json["plans"].toArray().size(), 2);
    }
}

TEST(ReportSince, TakesOnlyTheGivenFormsOfARealUtcTime) {
    const std::vector<std::pair<std::string, std::string>> taken = {
        {"2026-12-10", "2026-12-10T00:00:00.000Z"},
        {"2026-12-10Z", "2026-12-10T00:00:00.000Z"},
        {"2026-12-10T23:59", "2026-12-10T23:59:00.000Z"},
        {"2026-12-10T23:59:59Z", "2026-12-10T23:59:59.000Z"},
        {"2026-12-10T23:59:59.999", "2026-12-10T23:59:59.999Z"},
        {"2028-02-29", "2028-02-29T00:00:00.000Z"},
        {"2000-02-29", "2000-02-29T00:00:00.000Z"},
    };
    for (const auto& [given, ledger] : taken) {
        EXPECT_EQ(ReportCommand::ledgerTime(given), ledger) << given;
    }
    const std::vector<std::string> refused = {
        "",
        "Z",
        "2026-12-1",
        "2026-1-10",
        "20261210",
        "2026-12-10T09",
        "2026-12-10T9:12",
        "2026-12-10 09:12",
        "2026-12-10t09:12",
        "2026-12-10T09:12z",
        "2026-12-10ZZ",
        "2026-12-10T09:12+01:00",
        "2026-12-10T09:12:00.12",
        "2026-12-10T09:12:00.1234",
        "2026-12-10T09:12:00,123",
        "+2026-12-10",
        "2026-00-10",
        "2026-13-10",
        "2026-12-00",
        "2026-12-32",
        "2026-04-31",
        "2026-02-29",
        "1900-02-29",
        "2026-12-10T24:00",
        "2026-12-10T23:60",
        "2026-12-10T23:59:60",
    };
    for (const auto& given : refused) {
        EXPECT_EQ(ReportCommand::ledgerTime(given), std::nullopt) << given;
    }
}

TEST_F(ReportOfALine, WrongUsageAndALedgerThatCannotBeOpenedStopBeforeAnythingIsPrinted) {
    const auto noLedger = test::runCli({"report", "--json"});
    EXPECT_EQ(noLedger.code, HaldenCli::kUsage);
    EXPECT_EQ(noLedger.out, "");
    EXPECT_EQ(
        noLedger.err.rfind("halden report: --ledger DB is required\nUsage: halden report ", 0), 0u)
        << noLedger.err;

    const auto badSince = report({"--since", "2026-12-10T09:12+01:00", "--json"});
    EXPECT_EQ(badSince.code, HaldenCli::kUsage);
    EXPECT_EQ(badSince.out, "");
    EXPECT_NE(badSince.err.find("not 2026-12-10T09:12+01:00\n"), std::string::npos) << badSince.err;

    const std::string nowhere = (dir / "no-such-folder" / "line.db").string();
    const auto unopened = test::runHalden("", "report --ledger " + nowhere);
    EXPECT_EQ(unopened.code, HaldenCli::kFailed);
    EXPECT_EQ(unopened.output.rfind("halden: report: ", 0), 0u) << unopened.output;
    EXPECT_NE(unopened.output.find(nowhere), std::string::npos) << unopened.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
}

TEST_F(ReportOfALine, HtmlIsWrittenWholeBesideTheJsonOrNotAtAll) {
    const auto page = dir / "report.html";
    const auto run =
        test::runHalden("", "report --ledger " + ledgerPath() + " --json --html " + page.string());
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(parseObject(run.output)["failures"].toArray().size(), 2);
    const std::string html = test::readText(page);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("<td class=\"message\">Chip ID mismatch</td><td class=\"number\">2</td>"),
              std::string::npos);
    EXPECT_EQ(html.substr(html.size() - 8), "</html>\n");
    // Nothing beside the page is left in its folder.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "report.html" || name.rfind("line.db", 0) == 0) << name;
    }

    const auto missing = dir / "missing" / "report.html";
    const auto failed =
        test::runHalden("", "report --ledger " + ledgerPath() + " --html " + missing.string());
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(failed.output.rfind("halden: report: ", 0), 0u) << failed.output;
    EXPECT_NE(failed.output.find(missing.parent_path().string()), std::string::npos)
        << failed.output;
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

TEST(ReportOfAnEmptyLedger, GivesEmptyListsAndAPage) {
    test::TempDir dir;
    const auto page = dir / "empty.html";
    const auto run = test::runCli(
        {"report", "--ledger", (dir / "new.db").string(), "--json", "--html", page.string()});
    ASSERT_EQ(run.code, HaldenCli::kSuccess) << run.err;
    EXPECT_EQ(run.out, "{\"since\":null,\"operations\":[],\"failures\":[],\"plans\":[],"
                       "\"hours\":[],\"adapters\":[]}\n");
    EXPECT_NE(test::readText(page).find(">No records</text>"), std::string::npos);
}

} // namespace
} // namespace halden
