#include "cli/OfflineOptions.h"

#include "cli/CliImage.h"
#include "common/Unicode.h"
#include "programmer/programming/OfflineSettings.h"

#include <charconv>

namespace halden {

CliArguments::Spec OfflineOptions::storeSpec() {
    CliArguments::Spec spec = CliImage::spec();
    spec.flags.insert(spec.flags.end(), {"--serial", "--auto-increment"});
    spec.options.insert(spec.options.end(), {"--max-counter", "--serial-string", "--serial-number",
                                             "--serial-address", kSerialPlan, kSerialBlock});
    return spec;
}

std::optional<std::string> OfflineOptions::hexDigits(std::string text) {
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) {
        text.erase(0, 2);
    }
    if (text.empty() || text.size() > OfflineSettings::kHexDigits ||
        text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::uint32_t> OfflineOptions::hexValue(const std::string& text) {
    const auto digits = hexDigits(text);
    if (!digits) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    std::from_chars(digits->data(), digits->data() + digits->size(), value, 16);
    return value;
}

std::string OfflineOptions::hex(std::uint64_t value) {
    return "0x" + OfflineSettings::hex8(static_cast<std::uint32_t>(value));
}

std::optional<std::int64_t> OfflineOptions::blockId(const std::string& text) {
    std::int64_t id = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, id);
    if (text.empty() || failure != std::errc() || stop != end || id <= 0) {
        return std::nullopt;
    }
    return id;
}

std::string OfflineOptions::read(const CliArguments& parsed, OfflineOptions& options) {
    options.serialPlan = parsed.option(kSerialPlan);
    options.serial = parsed.flag("--serial") || options.serialPlan.has_value();
    options.autoIncrement = parsed.flag("--auto-increment") || options.serialPlan.has_value();
    options.maxCounter = parsed.option("--max-counter");
    if (options.maxCounter &&
        (options.maxCounter->empty() ||
         options.maxCounter->find_first_not_of("0123456789") != std::string::npos)) {
        return "--max-counter takes a decimal number";
    }
    if (const auto text = parsed.option("--serial-string")) {
        options.serialString = Unicode::toUtf16(*text);
        // One byte for each character in the ANSI code page.
        if (options.serialString->size() > OfflineSettings::kSerialStringSize) {
            return "--serial-string takes up to " +
                   std::to_string(OfflineSettings::kSerialStringSize) + " bytes, not " +
                   std::to_string(options.serialString->size());
        }
    }
    for (const auto& [name, field] : {std::pair{"--serial-number", &options.serialNumber},
                                      std::pair{"--serial-address", &options.serialAddress}}) {
        if (const auto text = parsed.option(name)) {
            *field = hexDigits(*text);
            if (!*field) {
                return std::string(name) + " takes up to " +
                       std::to_string(OfflineSettings::kHexDigits) + " hex digits, not " + *text;
            }
        }
    }
    if (options.serialPlan && (options.serialNumber || options.serialString)) {
        return "--serial-number and --serial-string are the plan's to give beside --serial-plan";
    }
    if (const auto block = parsed.option(kSerialBlock)) {
        options.serialBlock = blockId(*block);
        if (!options.serialPlan || !options.serialBlock) {
            return std::string(kSerialBlock) + " takes a block's id, beside --serial-plan";
        }
    }
    return {};
}

std::uint16_t OfflineOptions::storedMaxCounter() const {
    OfflineSettings settings;
    settings.setMaxCounter(maxCounter.value_or(""));
    return settings.maxCounter;
}

} // namespace halden
