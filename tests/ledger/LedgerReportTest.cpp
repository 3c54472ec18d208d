#include "ledger/LedgerReport.h"
#include "ledger/HtmlText.h"
#include "ledger/ReportPage.h"
#include "ledger/TallyChart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace halden {
namespace {

using TraceEntry = SerialLedger::TraceEntry;
using Plan = SerialLedger::Plan;
using Block = SerialLedger::Block;
using BlockState = SerialLedger::BlockState;

// "time|operation|part|ok or fail|message|adapter", one record a line.
std::vector<TraceEntry> entriesOf(const std::string& table) {
    std::vector<TraceEntry> entries;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        if (line.find_first_not_of(' ') == std::string::npos) {
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream in(line.substr(line.find_first_not_of(' ')));
        for (std::string field; std::getline(in, field, '|');) {
            fields.push_back(field);
        }
        fields.resize(6);
        TraceEntry entry;
        entry.time = fields[0];
        entry.operation = fields[1];
        entry.part = fields[2];
        entry.ok = fields[3] == "ok";
        entry.message = fields[4];
        entry.adapterPath = fields[5];
        entries.push_back(entry);
    }
    return entries;
}

Block blockOf(const std::string& plan, std::uint32_t count, BlockState state) {
    Block block;
    block.plan = plan;
    block.count = count;
    block.state = state;
    return block;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

const char* kLine = R"(
    2026-12-10T09:12:00.123Z|program|RQD-1|ok|Programmed OK|/dev/hidraw1
    2026-12-10T09:40:00.000Z|program|RQD-1|fail|Chip ID mismatch|/dev/hidraw2
    2026-12-10T09:59:59.999Z|program|RQD-1|fail|Target not found|/dev/hidraw2
    2026-12-10T10:00:00.000Z|program|RQD-1|fail|Chip ID mismatch|
    2026-12-10T10:05:00.000Z|verify|RQD-1|ok|Verify OK|/dev/hidraw1
    2026-12-10T08:30:00.000Z|program|RQB-4|ok|Programmed OK|/dev/hidraw1
    2026-12-10T11:00:00.000Z|firmware upgrade||fail|Boot loader did not answer|/dev/hidraw1
    garbage|store|RQD-1|fail|Boot loader did not answer|/dev/hidraw1
)";

TEST(LedgerReportTest, SumsTheRecordsByOperationMessageHourAndAdapter) {
    const auto report = LedgerReport::compute(entriesOf(kLine), {}, {});

    struct Row {
        const char* part;
        const char* operation;
        std::uint64_t count, passed, failed;
    };
    const std::vector<Row> expected = {{"", "firmware upgrade", 1, 0, 1},
                                       {"RQB-4", "program", 1, 1, 0},
                                       {"RQD-1", "program", 4, 1, 3},
                                       {"RQD-1", "store", 1, 0, 1},
                                       {"RQD-1", "verify", 1, 1, 0}};
    ASSERT_EQ(report.operations.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& got = report.operations[i];
        EXPECT_EQ(got.part, expected[i].part);
        EXPECT_EQ(got.operation, expected[i].operation);
        EXPECT_EQ(got.count, expected[i].count);
        EXPECT_EQ(got.passed, expected[i].passed);
        EXPECT_EQ(got.failed, expected[i].failed);
    }
    EXPECT_DOUBLE_EQ(report.operations[2].yield(), 0.25);
    EXPECT_EQ(report.passed, 3u);
    EXPECT_EQ(report.failed, 5u);

    // Most first; equal counts by message.
    ASSERT_EQ(report.failures.size(), 3u);
    EXPECT_EQ(report.failures[0].message, "Boot loader did not answer");
    EXPECT_EQ(report.failures[0].count, 2u);
    EXPECT_EQ(report.failures[1].message, "Chip ID mismatch");
    EXPECT_EQ(report.failures[1].count, 2u);
    EXPECT_EQ(report.failures[2].message, "Target not found");

    // A time without an hour and an entry without an adapter count under "(unknown)", last.
    const std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> hours = {
        {"2026-12-10T08", 1, 0},
        {"2026-12-10T09", 1, 2},
        {"2026-12-10T10", 1, 1},
        {"2026-12-10T11", 0, 1},
        {"(unknown)", 0, 1}};
    ASSERT_EQ(report.hours.size(), hours.size());
    for (std::size_t i = 0; i < hours.size(); ++i) {
        EXPECT_EQ(report.hours[i].key, std::get<0>(hours[i]));
        EXPECT_EQ(report.hours[i].passed, std::get<1>(hours[i]));
        EXPECT_EQ(report.hours[i].failed, std::get<2>(hours[i]));
    }
    ASSERT_EQ(report.adapters.size(), 3u);
    EXPECT_EQ(report.adapters[0].key, "/dev/hidraw1");
    EXPECT_EQ(report.adapters[0].passed, 3u);
    EXPECT_EQ(report.adapters[0].failed, 2u);
    EXPECT_EQ(report.adapters[1].key, "/dev/hidraw2");
    EXPECT_EQ(report.adapters[1].failed, 2u);
    EXPECT_EQ(report.adapters[2].key, "(unknown)");
    EXPECT_EQ(report.adapters[2].failed, 1u);
}

TEST(LedgerReportTest, HourOfTakesOnlyADateAndAnHour) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2026-12-10T09:12:00.123Z", "2026-12-10T09"},
        {"2026-12-10T09", "2026-12-10T09"},
        {"2026-12-10T0", "(unknown)"},
        {"2026-12-10 09:12:00", "(unknown)"},
        {"2026/12/10T09:12", "(unknown)"},
        {"2026-1a-10T09:12", "(unknown)"},
        {"", "(unknown)"},
    };
    for (const auto& [time, hour] : cases) {
        EXPECT_EQ(LedgerReport::hourOf(time), hour) << time;
    }
}

TEST(LedgerReportTest, PlansSumTheirBlocksByState) {
    Plan line{"line", "SN-", 0x100, 0x1FF, 0x100 + 40};
    Plan spare{"spare", "SP-", 1, 10, 1};
    const std::vector<Block> blocks = {
        blockOf("line", 10, BlockState::Used),    blockOf("line", 10, BlockState::Void),
        blockOf("line", 5, BlockState::Reserved), blockOf("line", 15, BlockState::Used),
        blockOf("other", 99, BlockState::Used),
    };
    // Given out of name order: the report lists them by name.
    const auto report = LedgerReport::compute({}, {spare, line}, blocks);
    ASSERT_EQ(report.plans.size(), 2u);
    const auto& use = report.plans[0];
    EXPECT_EQ(use.name, "line");
    EXPECT_EQ(use.used, 25u);
    EXPECT_EQ(use.voided, 10u);
    EXPECT_EQ(use.reserved, 5u);
    EXPECT_EQ(use.left, 0x100u - 40u);
    EXPECT_EQ(report.plans[1].name, "spare");
    EXPECT_EQ(report.plans[1].used + report.plans[1].voided + report.plans[1].reserved, 0u);
    EXPECT_EQ(report.plans[1].left, 10u);
}

// The page's tags nest and close: void elements and "/>" stand alone, style is raw text.
std::string unbalancedTag(const std::string& page) {
    static const std::set<std::string> voidElements = {"meta", "br", "hr", "img", "link", "input"};
    std::vector<std::string> open;
    const std::regex tag(R"(<(/?)([a-zA-Z][a-zA-Z0-9]*)[^>]*?(/?)>)");
    std::size_t scanFrom = page.find("<html");
    for (auto it =
             std::sregex_iterator(page.begin() + static_cast<long>(scanFrom), page.end(), tag);
         it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[2];
        if ((*it)[1] == "/") {
            if (open.empty() || open.back() != name) {
                return "</" + name + "> closes " + (open.empty() ? "nothing" : open.back());
            }
            open.pop_back();
        } else if ((*it)[3] != "/" && voidElements.count(name) == 0) {
            open.push_back(name);
        }
    }
    return open.empty() ? "" : "<" + open.back() + "> left open";
}

TEST(LedgerReportTest, PageIsSelfContainedEscapedAndClosesWhatItOpens) {
    const std::string hostile = "<script>alert('x')</script> & \"<img src=http://x/y.png>\"";
    auto entries = entriesOf(kLine);
    entries[1].message = hostile;
    entries[2].part = "<b>part</b>";
    entries[3].adapterPath = "<b>adapter</b>";
    entries[4].operation = "<b>operation</b>";
    const Plan plan{"<b>plan</b>", "SN-", 1, 100, 1};
    const auto report = LedgerReport::compute(entries, {plan}, {});
    const std::string page = ReportPage::render(report, "<b>since</b>");

    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    // No element fetches anything or links anywhere (the hostile text holds "src=http:",
    // escaped, so the tags are looked at, not the whole text), and the styles load nothing.
    const std::regex tag("<[a-zA-Z][^>]*>");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), tag);
         it != std::sregex_iterator(); ++it) {
        for (const char* outside : {"src", "href", "http", "//"}) {
            EXPECT_EQ(it->str().find(outside), std::string::npos) << it->str();
        }
    }
    EXPECT_EQ(page.find("url("), std::string::npos);
    EXPECT_EQ(page.find("@import"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;&lt;img "
                        "src=http://x/y.png&gt;&quot;"),
              std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;plan&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(unbalancedTag(page), "");
    // Both charts and all five tables are there.
    EXPECT_EQ(occurrences(page, "<svg"), 2u);
    EXPECT_EQ(occurrences(page, "<table"), 5u);
}

TEST(LedgerReportTest, EmptyReportPageSaysSoInEveryChartAndTable) {
    const std::string page = ReportPage::render(LedgerReport::compute({}, {}, {}), "");
    EXPECT_EQ(unbalancedTag(page), "");
    EXPECT_NE(page.find("All records"), std::string::npos);
    EXPECT_EQ(occurrences(page, ">No records</text>"), 2u);
    EXPECT_EQ(occurrences(page, "<rect class=\"passed\""), 2u) << "no bars but the legends'";
    EXPECT_NE(page.find("No failures."), std::string::npos);
    EXPECT_NE(page.find("No serial plans."), std::string::npos);
}

TEST(LedgerReportTest, ChartLayoutKeepsBarsAndLabelsApart) {
    struct Case {
        std::size_t bars;
        std::size_t longestLabel;
        bool turned;
    };
    const std::vector<Case> cases = {{0, 0, false},  {1, 13, false},  {3, 22, false},
                                     {40, 13, true}, {500, 13, true}, {2000, 60, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bars);
        const auto layout = TallyChart::layout(c.bars, c.longestLabel);
        EXPECT_EQ(layout.turnedLabels, c.turned);
        EXPECT_GT(layout.barWidth, 0.0);
        EXPECT_LE(layout.barWidth, 48.0);
        EXPECT_LT(layout.barWidth, layout.slot);
        EXPECT_GE(layout.plotWidth, TallyChart::kLeastPlotWidth);
        EXPECT_NEAR(layout.slot * static_cast<double>(std::max<std::size_t>(c.bars, 1)),
                    layout.plotWidth, 1e-6);
        // Labels never closer than a turned label's height, and they fit under the plot.
        EXPECT_GE(static_cast<double>(layout.labelEvery) * layout.slot,
                  layout.turnedLabels ? TallyChart::kTurnedPitch : 0.0);
        EXPECT_GE(layout.height - 240 - 44,
                  layout.turnedLabels ? 0.7 * 7 * std::min<std::size_t>(c.longestLabel, 22) : 0);
        EXPECT_GE(layout.width, layout.left + layout.plotWidth);
    }
}

TEST(LedgerReportTest, ChartDrawsEveryBarAndThinsItsLabels) {
    std::vector<LedgerReport::Tally> tallies;
    for (int i = 0; i < 500; ++i) {
        tallies.push_back({"2026-12-" + std::to_string(10 + i / 24) + "T" + std::to_string(i % 24),
                           static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(i % 3)});
    }
    const std::string svg = TallyChart::svg(tallies, "per hour", "hour (UTC)");
    const auto layout = TallyChart::layout(500, 13);
    // The first hour passed none; the legend draws one of each.
    EXPECT_EQ(occurrences(svg, "<rect class=\"passed\""), 499u + 1u);
    EXPECT_EQ(occurrences(svg, "<rect class=\"failed\""), 333u + 1u);
    EXPECT_EQ(occurrences(svg, "<title>"), 500u + 1u);
    EXPECT_EQ(occurrences(svg, "class=\"key turned\""),
              (500 + layout.labelEvery - 1) / layout.labelEvery);
    // The grid's top line is the least round number at or above the highest bar (499 + 1).
    EXPECT_NE(svg.find(">500</text>"), std::string::npos);
    EXPECT_EQ(svg.find(">600</text>"), std::string::npos);
}

TEST(LedgerReportTest, LabelsShowWhatTellsTheKeysApart) {
    const std::string emulated = "\\\\?\\HID#Vid_2e7b&Pid_0325#7&7a5e0&";
    const std::string tail = "&0#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    const std::string utf8 = "/sys/devices/pci0000:00/usb1/1-2/\xC3\xA9t\xC3\xA9/hidraw7";
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {"short keys stand as they are",
         {"/dev/hidraw1", "/dev/hidraw12", "(unknown)"},
         {"/dev/hidraw1", "/dev/hidraw12", "(unknown)"}},
        {"long keys lose what they share, cut at separators",
         {emulated + "1" + tail, emulated + "12" + tail, "(unknown)"},
         {"\xE2\x80\xA6"
          "1\xE2\x80\xA6",
          "\xE2\x80\xA6"
          "12\xE2\x80\xA6",
          "(unknown)"}},
        {"a shared run inside a word or number is kept",
         {"/very/long/folder/name/hidraw17", "/very/long/folder/name/hidraw18"},
         {"\xE2\x80\xA6"
          "hidraw17",
          "\xE2\x80\xA6"
          "hidraw18"}},
        // 22 characters: the ellipsis and the key's last 21, two of them two bytes long.
        {"one long key shows its end, whole characters",
         {utf8},
         {"\xE2\x80\xA6/usb1/1-2/\xC3\xA9t\xC3\xA9/hidraw7"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TallyChart::labels(c.keys), c.labels) << c.name;
    }
}

TEST(LedgerReportTest, EscapeReplacesWhatAPageMayNotHold) {
    EXPECT_EQ(HtmlText::escape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
    EXPECT_EQ(HtmlText::escape("ok\xFFz\x01\tn\xC2\x85"),
              "ok\xEF\xBF\xBDz\xEF\xBF\xBD\tn\xEF\xBF\xBD");
    EXPECT_EQ(HtmlText::escape("\xE5\x8F\xAF"), "\xE5\x8F\xAF");
}

} // namespace
} // namespace halden
