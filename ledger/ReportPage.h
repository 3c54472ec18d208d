#pragma once

#include "ledger/LedgerReport.h"

#include <string>

namespace halden {

// A ledger report as one self-contained HTML page: its styles inline, its charts inline
// SVG, no scripts and nothing fetched from anywhere, so the page can be mailed, archived
// and opened on a station without a network.
class ReportPage {
public:
    // since: the ISO time the records were counted from; empty: all of them.
    static std::string render(const LedgerReport& report, const std::string& since);
};

} // namespace halden
