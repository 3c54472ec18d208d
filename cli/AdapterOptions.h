#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halden {

// The options every adapter command takes besides its own: --adapter PATH (the adapter
// to open, as halden adapters lists it; without it the first one), --log FILE (the
// trace log to append one line to) and --ledger DB (the serial ledger that keeps the
// same record).
struct AdapterOptions {
    static constexpr const char* kAdapter = "--adapter";
    static constexpr const char* kLog = "--log";
    static constexpr const char* kLedger = "--ledger";

    std::string adapterPath;
    std::string logPath;
    std::string ledgerPath;

    // Takes the three options out of arguments (up to "--"); nothing, with the reason in
    // error, when one lacks its value or is given twice.
    static std::optional<AdapterOptions> take(std::vector<std::string>& arguments,
                                              std::string& error);
    // Tells the link library which adapter to open at its next connects.
    void chooseAdapter() const;
};

} // namespace halden
