#pragma once

#include "cli/CliArguments.h"

#include <cstdint>
#include <optional>
#include <string>

namespace halden {

// The off-line options of halden store as the command line gives them; each one not
// given keeps its reset value. A serial plan (--serial-plan NAME with --ledger) gives the
// serial string and number instead, and implies --serial and --auto-increment.
struct OfflineOptions {
    static constexpr const char* kSerialPlan = "--serial-plan";
    // The block a gang took for this process, by its id in the ledger; the gang's own.
    static constexpr const char* kSerialBlock = "--serial-block";

    std::optional<std::string> maxCounter;
    std::optional<std::u16string> serialString;
    std::optional<std::string> serialNumber;
    std::optional<std::string> serialAddress;
    std::optional<std::string> serialPlan;
    std::optional<std::int64_t> serialBlock;
    bool serial = false;
    bool autoIncrement = false;

    // The store command's spec: the image's options and the off-line ones.
    static CliArguments::Spec storeSpec();
    // The options from the command line; what is wrong with them, or empty. What the
    // dialog's edits would silently cut (a longer serial string, a ninth digit) is refused.
    static std::string read(const CliArguments& parsed, OfflineOptions& options);
    // Up to 8 hex digits, "0x" allowed before them, as a number.
    static std::optional<std::uint32_t> hexValue(const std::string& text);
    // "0x0000ABCD": a serial number or an address as the command line shows it, in its
    // 32 bits.
    static std::string hex(std::uint64_t value);
    // A --serial-block value: a decimal id.
    static std::optional<std::int64_t> blockId(const std::string& text);
    // Up to 8 hex digits, "0x" allowed before them; what the edits would hold, without it.
    static std::optional<std::string> hexDigits(std::string text);

    // The counter the header will hold: the given one, the limit above it.
    std::uint16_t storedMaxCounter() const;
    // Serial numbers that count up from one adapter's first: each adapter then needs a
    // range of its own.
    bool countsUp() const { return serialPlan || (serial && autoIncrement); }
};

} // namespace halden
