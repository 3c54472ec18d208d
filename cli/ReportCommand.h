#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halden {

struct CliContext;

// halden report --ledger DB [--since ISO-TIME] [--json] [--html FILE]: a line's yield per
// part and operation, its failures by message, its serial plans, and passed and failed per
// hour and per adapter, from the trace records and blocks of one ledger; as text tables,
// as one JSON object, and as a self-contained HTML page written whole or not at all.
class ReportCommand {
public:
    explicit ReportCommand(CliContext& context) : context_(context) {}

    int run(const std::vector<std::string>& arguments);

    // A --since time in the ledger's own form, "2026-12-10T09:12:00.000Z", from
    // YYYY-MM-DD, YYYY-MM-DDTHH:MM, ...:SS or ...:SS.mmm, each with an optional Z (the
    // time is UTC; no other zone is taken). Nothing when the text is none of these or
    // names no real day or time of day.
    static std::optional<std::string> ledgerTime(const std::string& given);

private:
    CliContext& context_;
};

} // namespace halden
