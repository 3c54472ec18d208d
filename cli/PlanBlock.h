#pragma once

#include "ledger/SerialLedger.h"

#include <cstdint>
#include <optional>
#include <string>

namespace halden {

class AdapterContext;

// The numbers of a serial plan one adapter's store or program works with: taken from the
// ledger before the adapter is written (or the block a gang took for this process), and
// settled once the work ended, used when it succeeded and void when not. A process that
// never gets to settle leaves its block reserved: its numbers are lost, never repeated.
class PlanBlock {
public:
    // Takes count numbers of the plan for the adapter the context will open, or finds the
    // gang's block by its id. Nothing, with the reason in failure, when the ledger cannot
    // give them; the adapter was not touched then.
    static std::optional<PlanBlock> take(AdapterContext& context, const std::string& planName,
                                         std::uint32_t count, std::optional<std::int64_t> given,
                                         std::string& failure);

    // "serial plan NAME has N numbers left; K adapters need M"
    static std::string shortage(const std::string& planName, std::uint64_t left,
                                std::size_t adapters, std::uint64_t needed);
    // "0x00000100..0x00000131", or one number for a block of one.
    static std::string range(const SerialLedger::Block& block);

    const SerialLedger::Plan& plan() const { return plan_; }
    const SerialLedger::Block& block() const { return block_; }

    // Marks the block used or void, with the trace record the context wrote. Empty, or
    // why it could not.
    std::string settle(AdapterContext& context, bool ok) const;

private:
    PlanBlock(SerialLedger::Plan plan, SerialLedger::Block block)
        : plan_(std::move(plan)), block_(std::move(block)) {}

    SerialLedger::Plan plan_;
    SerialLedger::Block block_;
};

} // namespace halden
