#pragma once

#include <string>
#include <vector>

namespace halden {

struct CliContext;

// halden serials plan and halden serials list: the serial plans of a ledger, and the
// blocks of numbers taken from them.
class SerialsCommands {
public:
    explicit SerialsCommands(CliContext& context) : context_(context) {}

    int plan(const std::vector<std::string>& arguments);
    int list(const std::vector<std::string>& arguments);

private:
    CliContext& context_;
};

} // namespace halden
