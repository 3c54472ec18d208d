#include "ledger/ReportPage.h"

#include "ledger/HtmlText.h"
#include "ledger/TallyChart.h"

#include <charconv>
#include <initializer_list>

namespace halden {

namespace {

constexpr const char* kStyle = R"(
body { font-family: system-ui, sans-serif; color: #1c2430; background: #f6f7f9;
  margin: 0 auto; max-width: 1200px; padding: 24px 32px; }
h1 { font-size: 26px; margin: 0 0 4px; }
h2 { font-size: 18px; margin: 32px 0 10px; }
p.scope { color: #5a6473; margin: 0 0 16px; }
.summary { display: flex; gap: 12px; flex-wrap: wrap; }
.figure { background: #fff; border: 1px solid #d9dde3; border-radius: 6px; padding: 10px 16px;
  min-width: 120px; }
.figure .value { font-size: 24px; font-weight: 600; }
.figure .name { color: #5a6473; font-size: 13px; }
.figure.passed .value { color: #2e7d32; }
.figure.failed .value { color: #c62828; }
.chart-box { background: #fff; border: 1px solid #d9dde3; border-radius: 6px; overflow-x: auto; }
svg.chart { display: block; font-size: 12px; }
svg.chart .grid { stroke: #e3e6ea; }
svg.chart .axis { stroke: #5a6473; }
svg.chart .count { text-anchor: end; fill: #5a6473; }
svg.chart .key { text-anchor: middle; fill: #1c2430; }
svg.chart .key.turned { text-anchor: end; }
svg.chart .axis-title { text-anchor: middle; fill: #5a6473; font-size: 13px; }
svg.chart .empty { text-anchor: middle; fill: #5a6473; font-size: 16px; }
svg.chart rect.passed { fill: #2e7d32; }
svg.chart rect.failed { fill: #c62828; }
table { border-collapse: collapse; background: #fff; border: 1px solid #d9dde3; min-width: 420px; }
th, td { padding: 5px 12px; border-bottom: 1px solid #e3e6ea; text-align: left; }
th { background: #eef0f3; font-weight: 600; }
td.number, th.number { text-align: right; font-variant-numeric: tabular-nums; }
td.message { max-width: 720px; overflow-wrap: anywhere; }
td.none { color: #5a6473; font-style: italic; }
.columns { display: flex; gap: 24px; flex-wrap: wrap; align-items: flex-start; }
)";

// "97.5 %", with a point whatever the locale.
std::string percent(double fraction) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, fraction * 100, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr) + " %";
}

struct Cell {
    std::string text;
    bool number = false;
};

class Table {
public:
    Table(std::string& page, std::initializer_list<Cell> headings) : page_(page) {
        page_ += "<table><thead><tr>";
        for (const Cell& heading : headings) {
            page_ += heading.number ? "<th class=\"number\">" : "<th>";
            page_ += HtmlText::escape(heading.text) + "</th>";
            ++columns_;
        }
        page_ += "</tr></thead><tbody>";
    }

    void row(std::initializer_list<Cell> cells, const char* firstClass = nullptr) {
        page_ += "<tr>";
        bool first = true;
        for (const Cell& cell : cells) {
            const std::string kind = cell.number ? "number" : first && firstClass ? firstClass : "";
            page_ += kind.empty() ? "<td>" : "<td class=\"" + kind + "\">";
            page_ += HtmlText::escape(cell.text) + "</td>";
            first = false;
        }
        page_ += "</tr>";
        ++rows_;
    }

    // Closes the table; one that got no row says what it lacks.
    void end(const std::string& whenEmpty) {
        if (rows_ == 0) {
            page_ += "<tr><td class=\"none\" colspan=\"" + std::to_string(columns_) + "\">" +
                     HtmlText::escape(whenEmpty) + "</td></tr>";
        }
        page_ += "</tbody></table>";
    }

private:
    std::string& page_;
    std::size_t columns_ = 0;
    std::size_t rows_ = 0;
};

Cell count(std::uint64_t value) {
    return {std::to_string(value), true};
}

void figure(std::string& page, const char* kind, const std::string& value, const char* name) {
    page += std::string("<div class=\"figure ") + kind + "\"><div class=\"value\">" +
            HtmlText::escape(value) + "</div><div class=\"name\">" + name + "</div></div>";
}

void summary(std::string& page, const LedgerReport& report, const std::string& since) {
    page += "<p class=\"scope\">";
    page += since.empty() ? std::string("All records of the ledger")
                          : "Records since " + HtmlText::escape(since);
    if (!report.firstTime.empty()) {
        page += ": the first at " + HtmlText::escape(report.firstTime) + ", the last at " +
                HtmlText::escape(report.lastTime);
    }
    page += ".</p><div class=\"summary\">";
    const std::uint64_t records = report.passed + report.failed;
    figure(page, "", std::to_string(records), "records");
    figure(page, "passed", std::to_string(report.passed), "passed");
    figure(page, "failed", std::to_string(report.failed), "failed");
    const double yield =
        records == 0 ? 0.0 : static_cast<double>(report.passed) / static_cast<double>(records);
    figure(page, "", records == 0 ? "\xE2\x80\x94" : percent(yield), "yield");
    page += "</div>";
}

void operations(std::string& page, const LedgerReport& report) {
    page += "<h2>Operations</h2>";
    Table table(page, {{"Part"},
                       {"Operation"},
                       {"Count", true},
                       {"Passed", true},
                       {"Failed", true},
                       {"Yield", true}});
    for (const auto& operation : report.operations) {
        table.row({{operation.part.empty() ? "(none)" : operation.part},
                   {operation.operation},
                   count(operation.count),
                   count(operation.passed),
                   count(operation.failed),
                   {percent(operation.yield()), true}});
    }
    table.end("No records.");
}

void failures(std::string& page, const LedgerReport& report) {
    page += "<h2>Failures by message</h2>";
    Table table(page, {{"Message"}, {"Count", true}});
    for (const auto& failure : report.failures) {
        table.row(
            {{failure.message.empty() ? "(no message)" : failure.message}, count(failure.count)},
            "message");
    }
    table.end("No failures.");
}

void plans(std::string& page, const LedgerReport& report) {
    page += "<h2>Serial plans</h2>";
    Table table(page,
                {{"Plan"}, {"Used", true}, {"Void", true}, {"Reserved", true}, {"Left", true}});
    for (const auto& plan : report.plans) {
        table.row({{plan.name},
                   count(plan.used),
                   count(plan.voided),
                   count(plan.reserved),
                   count(plan.left)});
    }
    table.end("No serial plans.");
}

void tallies(std::string& page, const std::vector<LedgerReport::Tally>& list, const char* heading,
             const char* keyHeading) {
    page += std::string("<div><h2>") + heading + "</h2>";
    Table table(page, {{keyHeading}, {"Passed", true}, {"Failed", true}});
    for (const auto& tally : list) {
        table.row({{tally.key}, count(tally.passed), count(tally.failed)});
    }
    table.end("No records.");
    page += "</div>";
}

void chart(std::string& page, const std::vector<LedgerReport::Tally>& list, const char* heading,
           const char* axis) {
    page += std::string("<h2>") + heading + "</h2><div class=\"chart-box\">";
    page += TallyChart::svg(list, heading, axis);
    page += "</div>";
}

} // namespace

std::string ReportPage::render(const LedgerReport& report, const std::string& since) {
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                       "<title>Line report</title><style>";
    page += kStyle;
    page += "</style></head><body><h1>Line report</h1>";
    summary(page, report, since);
    chart(page, report.hours, "Passed and failed per hour", "hour (UTC)");
    chart(page, report.adapters, "Passed and failed per adapter", "adapter");
    operations(page, report);
    failures(page, report);
    plans(page, report);
    page += "<div class=\"columns\">";
    tallies(page, report.hours, "Per hour", "Hour (UTC)");
    tallies(page, report.adapters, "Per adapter", "Adapter");
    page += "</div></body></html>\n";
    return page;
}

} // namespace halden
