#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace halden {

class AdapterContext;
class CliImage;
struct CliContext;
struct OfflineOptions;

// halden store: Update Programmer from the command line. The off-line options edit the
// freshly reset settings by the Off-Line Mode dialog's rules; what a rule changes is
// told on err as a "halden: warning:" line. With a serial plan the adapter's numbers are
// a block of the plan, taken from the ledger before the adapter is written.
class StoreCommands {
public:
    explicit StoreCommands(CliContext& context) : context_(context) {}

    int store(const std::vector<std::string>& arguments);

private:
    // Update Programmer with the code and the options; the exit status.
    int run(AdapterContext& context, const CliImage& code, const OfflineOptions& options);

    CliContext& context_;
    bool json_ = false;
};

} // namespace halden
