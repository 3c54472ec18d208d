#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace halden {

class AdapterLink;
struct AdapterOptions;
struct CliContext;
class LinkLibrary;
class LinkReport;

// halden firmware: the adapter's mode and firmware against the image the link library
// carries; halden firmware upgrade: the programmer's upgrade worker on that adapter.
class FirmwareCommands {
public:
    explicit FirmwareCommands(CliContext& context) : context_(context) {}

    // upgrading: halden firmware upgrade; arguments: those after its words.
    int run(const std::vector<std::string>& arguments, bool upgrading);

private:
    struct Found {
        std::string mode = "none";        // programmer, needs-firmware, recovery, boot-loader
        std::string firmware = "unknown"; // match, mismatch, unknown
        bool forced = false;
    };

    Found find(AdapterLink& link);
    int show(bool json);
    // options: the trace log and the ledger to write the operation's record to.
    int upgrade(bool json, const AdapterOptions& options);
    void noAdapter(const AdapterLink& link, LinkReport& report);
    std::string carriedVersion(const LinkLibrary& library) const;

    CliContext& context_;
};

} // namespace halden
