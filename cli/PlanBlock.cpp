#include "cli/PlanBlock.h"

#include "cli/AdapterContext.h"
#include "cli/OfflineOptions.h"
#include "ledger/LedgerError.h"

namespace halden {

namespace {

// The adapter a process will open: the one --adapter names, else the first listed.
SerialLedger::Taker takerOf(AdapterContext& context) {
    SerialLedger::Taker taker;
    taker.adapterPath = context.options().adapterPath;
    taker.host = context.trace().host;
    for (const auto& device : context.directory().devices()) {
        if (taker.adapterPath.empty() || device.path == taker.adapterPath) {
            taker.adapterPath = device.path;
            taker.adapterSerial = device.serialNumber;
            break;
        }
    }
    return taker;
}

} // namespace

std::string PlanBlock::shortage(const std::string& planName, std::uint64_t left,
                                std::size_t adapters, std::uint64_t needed) {
    return "serial plan " + planName + " has " + std::to_string(left) + " numbers left; " +
           std::to_string(adapters) + (adapters == 1 ? " adapter needs " : " adapters need ") +
           std::to_string(needed);
}

std::string PlanBlock::range(const SerialLedger::Block& block) {
    if (block.count == 1) {
        return OfflineOptions::hex(block.first);
    }
    return OfflineOptions::hex(block.first) + ".." +
           OfflineOptions::hex(std::uint64_t{block.first} + block.count - 1);
}

std::optional<PlanBlock> PlanBlock::take(AdapterContext& context, const std::string& planName,
                                         std::uint32_t count, std::optional<std::int64_t> given,
                                         std::string& failure) {
    SerialLedger& ledger = *context.ledger();
    try {
        const auto plan = ledger.plan(planName);
        if (!plan) {
            failure = "no serial plan is named " + planName;
            return std::nullopt;
        }
        if (given) {
            auto block = ledger.block(*given);
            if (!block || block->plan != planName || block->count != count ||
                block->state != SerialLedger::BlockState::Reserved) {
                failure = "block " + std::to_string(*given) + " is not a reserved block of " +
                          std::to_string(count) + " of serial plan " + planName;
                return std::nullopt;
            }
            return PlanBlock(*plan, std::move(*block));
        }
        auto reservation = ledger.reserve(planName, count, {takerOf(context)});
        if (reservation.blocks.empty()) {
            failure = shortage(planName, reservation.left, 1, count);
            return std::nullopt;
        }
        return PlanBlock(*plan, std::move(reservation.blocks.front()));
    } catch (const LedgerError& error) {
        failure = error.what();
        return std::nullopt;
    }
}

std::string PlanBlock::settle(AdapterContext& context, bool ok) const {
    try {
        context.ledger()->settle(
            block_.id, ok ? SerialLedger::BlockState::Used : SerialLedger::BlockState::Void,
            context.traceId());
    } catch (const LedgerError& error) {
        return error.what();
    }
    return {};
}

} // namespace halden
