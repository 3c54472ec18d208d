#include "cli/GangSerials.h"

#include "cli/AdapterArguments.h"
#include "cli/HaldenCli.h"
#include "cli/OfflineOptions.h"
#include "cli/PlanBlock.h"
#include "ledger/LedgerError.h"
#include "programmer/programming/OfflineSettings.h"

#include <algorithm>

namespace halden {

namespace {

constexpr const char* kSerialNumber = "--serial-number";
constexpr const char* kSerialAddress = "--serial-address";

// The arguments without the option and its value (before "--" only).
std::vector<std::string> without(const std::vector<std::string>& arguments,
                                 const std::string& option) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--") {
            rest.insert(rest.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i),
                        arguments.end());
            break;
        }
        if (arguments[i] == option && i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        rest.push_back(arguments[i]);
    }
    return rest;
}

CliArguments::Spec specOf(const std::string& command) {
    if (command == "store") {
        return OfflineOptions::storeSpec();
    }
    CliArguments::Spec spec = CliImage::spec();
    spec.options.insert(spec.options.end(), {OfflineOptions::kSerialPlan, kSerialAddress,
                                             OfflineOptions::kSerialBlock});
    return spec;
}

} // namespace

GangSerials::GangSerials(std::string command, std::ostream& err)
    : command_(std::move(command)), err_(err) {}

GangSerials::~GangSerials() = default;

bool GangSerials::read(const std::vector<std::string>& arguments, int& code) {
    shared_ = arguments;
    if (command_ != "store" && command_ != "program") {
        return true;
    }
    std::string error;
    const auto args = AdapterArguments::parse(arguments, specOf(command_), error);
    if (!args) {
        return true;
    }
    OfflineOptions options;
    if (command_ == "store" && !OfflineOptions::read(args->parsed, options).empty()) {
        return true;
    }
    const auto plan = args->parsed.option(OfflineOptions::kSerialPlan);
    if (plan) {
        perAdapter_ = command_ == "store" ? options.storedMaxCounter() : 1;
        const bool complete = !args->adapter.ledgerPath.empty() && perAdapter_ > 0 &&
                              (command_ == "store" || args->parsed.option(kSerialAddress));
        if (!complete) {
            return true; // each process says what is missing
        }
        planName_ = plan;
        try {
            ledger_ = SerialLedger::open(args->adapter.ledgerPath);
        } catch (const LedgerError& failure) {
            err_ << "halden gang: " << failure.what() << '\n';
            code = HaldenCli::kFailed;
            return false;
        }
        return true;
    }
    if (command_ == "store" && options.countsUp()) {
        firstNumber_ = OfflineOptions::hexValue(options.serialNumber.value_or("0"));
        perAdapter_ = options.storedMaxCounter();
        shared_ = without(arguments, kSerialNumber);
    }
    return true;
}

bool GangSerials::plan(const std::vector<Member>& members, const std::string& host, int& code) {
    if (firstNumber_) {
        return planCounts(members.size(), code);
    }
    if (planName_) {
        return planBlocks(members, host, code);
    }
    return true;
}

bool GangSerials::planCounts(std::size_t members, int& code) {
    if (members > 1 && perAdapter_ == 0) {
        err_ << "halden: gang store: auto-increment serial numbers need --max-counter above 0, "
                "so that each adapter gets its own range\n";
        code = HaldenCli::kUsage;
        return false;
    }
    const std::uint64_t end = std::uint64_t{*firstNumber_} + std::uint64_t{perAdapter_} * members;
    if (end > std::uint64_t{0xFFFFFFFF} + 1) {
        err_ << "halden: gang store: " << members << " adapters counting " << perAdapter_
             << " serial numbers each from " << OfflineOptions::hex(*firstNumber_)
             << " would go beyond 0xFFFFFFFF\n";
        code = HaldenCli::kUsage;
        return false;
    }
    return true;
}

bool GangSerials::planBlocks(const std::vector<Member>& members, const std::string& host,
                             int& code) {
    std::vector<SerialLedger::Taker> takers;
    for (const auto& member : members) {
        takers.push_back({member.path, member.serialNumber, host});
    }
    try {
        auto reservation = ledger_->reserve(*planName_, perAdapter_, takers);
        if (reservation.blocks.empty() && !takers.empty()) {
            err_ << "halden: "
                 << PlanBlock::shortage(*planName_, reservation.left, takers.size(),
                                        std::uint64_t{perAdapter_} * takers.size())
                 << '\n';
            code = HaldenCli::kFailed;
            return false;
        }
        blocks_ = std::move(reservation.blocks);
    } catch (const LedgerError& failure) {
        err_ << "halden gang: " << failure.what() << '\n';
        code = HaldenCli::kFailed;
        return false;
    }
    return true;
}

std::vector<std::string> GangSerials::argumentsFor(std::size_t member) const {
    if (firstNumber_) {
        return {kSerialNumber, OfflineSettings::hex8(static_cast<std::uint32_t>(
                                   *firstNumber_ + std::uint64_t{perAdapter_} * member))};
    }
    if (member < blocks_.size()) {
        return {OfflineOptions::kSerialBlock, std::to_string(blocks_[member].id)};
    }
    return {};
}

std::string GangSerials::resultOf(std::size_t member) const {
    if (firstNumber_ && perAdapter_ > 0) {
        SerialLedger::Block range;
        range.first =
            static_cast<std::uint32_t>(*firstNumber_ + std::uint64_t{perAdapter_} * member);
        range.count = perAdapter_;
        return ", serial " + PlanBlock::range(range);
    }
    if (member < blocks_.size()) {
        return ", serial " + PlanBlock::range(blocks_[member]);
    }
    return {};
}

void GangSerials::settleAfter(const std::vector<int>& exitCodes) {
    for (std::size_t i = 0; i < blocks_.size() && i < exitCodes.size(); ++i) {
        if (exitCodes[i] < 0) {
            continue;
        }
        try {
            ledger_->settle(blocks_[i].id, SerialLedger::BlockState::Void, std::nullopt);
        } catch (const LedgerError& failure) {
            err_ << "halden gang: " << failure.what() << '\n';
        }
    }
}

} // namespace halden
