#include "cli/ReportCommand.h"

#include "cli/CliArguments.h"
#include "cli/CliContext.h"
#include "cli/HaldenCli.h"
#include "cli/JsonWriter.h"
#include "common/AtomicFile.h"
#include "common/Unicode.h"
#include "ledger/LedgerError.h"
#include "ledger/LedgerReport.h"
#include "ledger/ReportPage.h"
#include "ledger/SerialLedger.h"

#include <algorithm>
#include <charconv>
#include <memory>

namespace halden {

namespace {

// The longest form a --since time takes, without its Z: which character each place holds
// ('D' a digit).
constexpr std::string_view kTimeShape = "DDDD-DD-DDTDD:DD:DD.DDD";
// Where each form a --since may take ends.
constexpr std::size_t kFormLengths[] = {10, 16, 19, 23};

int digitsAt(const std::string& text, std::size_t at, std::size_t count) {
    int value = 0;
    std::from_chars(text.data() + at, text.data() + at + count, value);
    return value;
}

int daysIn(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string percent(double fraction) {
    char digits[32];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, fraction * 100, std::chars_format::fixed, 1);
    return std::string(digits, result.ptr) + " %";
}

// Text from the ledger on one table line: a control character would break the line or
// speak to the terminal, so each stands as a space.
std::string oneLine(const std::string& text) {
    std::string line = text;
    std::replace_if(
        line.begin(), line.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; }, ' ');
    return line;
}

std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        char32_t codePoint = 0;
        i += std::max<std::size_t>(1, Unicode::sequenceAt(text, i, codePoint));
    }
    return count;
}

// A table in columns two spaces apart, numbers to the right.
class TextTable {
public:
    struct Column {
        std::string heading;
        bool number = false;
    };

    explicit TextTable(std::vector<Column> columns) : columns_(std::move(columns)) {}

    void add(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

    void print(std::ostream& out, const std::string& title, const std::string& whenEmpty) const {
        out << title << '\n';
        if (rows_.empty()) {
            out << "  " << whenEmpty << "\n\n";
            return;
        }
        std::vector<std::size_t> widths;
        for (const auto& column : columns_) {
            widths.push_back(characters(column.heading));
        }
        for (const auto& row : rows_) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                widths[i] = std::max(widths[i], characters(row[i]));
            }
        }
        std::vector<std::string> headings;
        for (const auto& column : columns_) {
            headings.push_back(column.heading);
        }
        line(out, headings, widths);
        for (const auto& row : rows_) {
            line(out, row, widths);
        }
        out << '\n';
    }

private:
    void line(std::ostream& out, const std::vector<std::string>& cells,
              const std::vector<std::size_t>& widths) const {
        std::string text = " ";
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::string padding(widths[i] - characters(cells[i]), ' ');
            const bool last = i + 1 == cells.size();
            text += ' ';
            text += columns_[i].number ? padding + cells[i] : cells[i] + (last ? "" : padding);
            text += last ? "" : " ";
        }
        out << text << '\n';
    }

    std::vector<Column> columns_;
    std::vector<std::vector<std::string>> rows_;
};

std::string count(std::uint64_t value) {
    return std::to_string(value);
}

void printTallies(std::ostream& out, const std::vector<LedgerReport::Tally>& tallies,
                  const std::string& title, const std::string& keyHeading) {
    TextTable table({{keyHeading}, {"PASSED", true}, {"FAILED", true}});
    for (const auto& tally : tallies) {
        table.add({oneLine(tally.key), count(tally.passed), count(tally.failed)});
    }
    table.print(out, title, "no records");
}

void printText(std::ostream& out, const LedgerReport& report, const std::string& since) {
    const std::uint64_t records = report.passed + report.failed;
    out << (since.empty() ? "All records" : "Records since " + since) << ": " << records << " ("
        << report.passed << " passed, " << report.failed << " failed)\n\n";

    TextTable operations({{"PART"},
                          {"OPERATION"},
                          {"COUNT", true},
                          {"PASSED", true},
                          {"FAILED", true},
                          {"YIELD", true}});
    for (const auto& operation : report.operations) {
        operations.add({operation.part.empty() ? "-" : oneLine(operation.part),
                        oneLine(operation.operation), count(operation.count),
                        count(operation.passed), count(operation.failed),
                        percent(operation.yield())});
    }
    operations.print(out, "Operations", "no records");

    TextTable failures({{"COUNT", true}, {"MESSAGE"}});
    for (const auto& failure : report.failures) {
        failures.add({count(failure.count), oneLine(failure.message)});
    }
    failures.print(out, "Failures", "no failures");

    TextTable plans({{"PLAN"}, {"USED", true}, {"VOID", true}, {"RESERVED", true}, {"LEFT", true}});
    for (const auto& plan : report.plans) {
        plans.add({oneLine(plan.name), count(plan.used), count(plan.voided), count(plan.reserved),
                   count(plan.left)});
    }
    plans.print(out, "Serial plans", "no serial plans");

    printTallies(out, report.hours, "Per hour (UTC)", "HOUR");
    printTallies(out, report.adapters, "Per adapter", "ADAPTER");
}

void tallyJson(JsonWriter& json, const char* name, const char* keyName,
               const std::vector<LedgerReport::Tally>& tallies) {
    json.key(name).beginArray();
    for (const auto& tally : tallies) {
        json.beginObject()
            .key(keyName)
            .value(tally.key)
            .key("passed")
            .value(static_cast<std::int64_t>(tally.passed))
            .key("failed")
            .value(static_cast<std::int64_t>(tally.failed))
            .endObject();
    }
    json.endArray();
}

std::string reportJson(const LedgerReport& report, const std::string& since) {
    JsonWriter json;
    json.beginObject().key("since").valueOrNull(since).key("operations").beginArray();
    for (const auto& operation : report.operations) {
        json.beginObject()
            .key("part")
            .valueOrNull(operation.part)
            .key("operation")
            .value(operation.operation)
            .key("count")
            .value(static_cast<std::int64_t>(operation.count))
            .key("passed")
            .value(static_cast<std::int64_t>(operation.passed))
            .key("failed")
            .value(static_cast<std::int64_t>(operation.failed))
            .key("yield")
            .value(operation.yield())
            .endObject();
    }
    json.endArray().key("failures").beginArray();
    for (const auto& failure : report.failures) {
        json.beginObject()
            .key("message")
            .value(failure.message)
            .key("count")
            .value(static_cast<std::int64_t>(failure.count))
            .endObject();
    }
    json.endArray().key("plans").beginArray();
    for (const auto& plan : report.plans) {
        json.beginObject()
            .key("name")
            .value(plan.name)
            .key("used")
            .value(static_cast<std::int64_t>(plan.used))
            .key("void")
            .value(static_cast<std::int64_t>(plan.voided))
            .key("reserved")
            .value(static_cast<std::int64_t>(plan.reserved))
            .key("left")
            .value(static_cast<std::int64_t>(plan.left))
            .endObject();
    }
    json.endArray();
    tallyJson(json, "hours", "hour", report.hours);
    tallyJson(json, "adapters", "adapter", report.adapters);
    return json.endObject().text();
}

} // namespace

std::optional<std::string> ReportCommand::ledgerTime(const std::string& given) {
    const bool zulu = !given.empty() && given.back() == 'Z';
    const std::size_t length = given.size() - (zulu ? 1 : 0);
    if (std::find(std::begin(kFormLengths), std::end(kFormLengths), length) ==
        std::end(kFormLengths)) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const char c = given[i];
        const bool fits = kTimeShape[i] == 'D' ? c >= '0' && c <= '9' : c == kTimeShape[i];
        if (!fits) {
            return std::nullopt;
        }
    }
    // What the form leaves out is the start of that day, hour or second.
    std::string full = given.substr(0, length) + std::string("T00:00:00.000").substr(length - 10);
    const int year = digitsAt(full, 0, 4);
    const int month = digitsAt(full, 5, 2);
    const int day = digitsAt(full, 8, 2);
    const bool dayFits = month >= 1 && month <= 12 && day >= 1 && day <= daysIn(year, month);
    const bool timeFits =
        digitsAt(full, 11, 2) < 24 && digitsAt(full, 14, 2) < 60 && digitsAt(full, 17, 2) < 60;
    if (!dayFits || !timeFits) {
        return std::nullopt;
    }
    return full + 'Z';
}

int ReportCommand::run(const std::vector<std::string>& arguments) {
    std::string error;
    const auto args =
        CliArguments::parse(arguments, {{"--json"}, {"--ledger", "--since", "--html"}}, error);
    if (args && !args->positional().empty()) {
        error = "unexpected argument " + args->positional().front();
    } else if (args && !args->option("--ledger")) {
        error = "--ledger DB is required";
    }
    if (!error.empty()) {
        return context_.usageError("report", error);
    }
    std::string since;
    if (const auto given = args->option("--since")) {
        const auto time = ledgerTime(*given);
        if (!time) {
            return context_.usageError(
                "report", "--since takes a UTC time as YYYY-MM-DD, YYYY-MM-DDTHH:MM, "
                          "YYYY-MM-DDTHH:MM:SS or YYYY-MM-DDTHH:MM:SS.mmm (with an optional Z), "
                          "not " +
                              *given);
        }
        since = *time;
    }
    LedgerReport report;
    try {
        const auto ledger = SerialLedger::open(*args->option("--ledger"));
        report = LedgerReport::compute(ledger->traces(since), ledger->plans(), ledger->blocks(""));
    } catch (const LedgerError& failure) {
        context_.err << "halden: report: " << failure.what() << '\n';
        return HaldenCli::kFailed;
    }
    if (const auto html = args->option("--html")) {
        const std::string page = ReportPage::render(report, since);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(page.data());
        if (const std::string failure = AtomicFile::write(*html, {bytes, page.size()});
            !failure.empty()) {
            context_.err << "halden: report: " << failure << '\n';
            return HaldenCli::kFailed;
        }
    }
    if (args->flag("--json")) {
        context_.out << reportJson(report, since) << '\n';
    } else {
        printText(context_.out, report, since);
    }
    return HaldenCli::kSuccess;
}

} // namespace halden
