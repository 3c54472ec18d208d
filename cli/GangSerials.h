#pragma once

#include "ledger/SerialLedger.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace halden {

// The serial numbers of a gang's store or program, planned before any adapter is
// written so that no two adapters count through the same numbers: a store with
// auto-increment gives adapter k the numbers from given + k x max counter; a serial plan
// gives each adapter a block of the ledger (max counter numbers for a store, one for a
// program), taken for all of them in one transaction.
class GangSerials {
public:
    // Who takes part, in the order the processes run.
    struct Member {
        std::string path;
        std::string serialNumber; // the adapter's own, as the directory lists it
    };
    GangSerials(std::string command, std::ostream& err);
    ~GangSerials();
    GangSerials(const GangSerials&) = delete;
    GangSerials& operator=(const GangSerials&) = delete;

    // Reads the serial options among the command's arguments; false, with the message on
    // err and the exit status in code, when the ledger they name cannot be opened.
    // Arguments the command itself refuses are left for each process to refuse.
    bool read(const std::vector<std::string>& arguments, int& code);
    // Plans the members' numbers; false, with the message on err and the exit status in
    // code, when they cannot all get theirs.
    bool plan(const std::vector<Member>& members, const std::string& host, int& code);

    // The arguments every process takes: those given, without a serial number of their own
    // when each gets one.
    const std::vector<std::string>& sharedArguments() const { return shared_; }
    // What the member's process takes besides them, and what its result line tells.
    std::vector<std::string> argumentsFor(std::size_t member) const;
    std::string resultOf(std::size_t member) const;
    // After the processes ended: a block whose process ended without settling it is void;
    // one whose process was killed (ended < 0) stays reserved. exitCodes by member.
    void settleAfter(const std::vector<int>& exitCodes);

private:
    bool planCounts(std::size_t members, int& code);
    bool planBlocks(const std::vector<Member>& members, const std::string& host, int& code);

    std::string command_;
    std::ostream& err_;
    std::vector<std::string> shared_;
    std::optional<std::uint32_t> firstNumber_; // counting up from here, max counter each
    std::uint32_t perAdapter_ = 0;
    std::optional<std::string> planName_;
    std::unique_ptr<SerialLedger> ledger_;
    std::vector<SerialLedger::Block> blocks_;
};

} // namespace halden
