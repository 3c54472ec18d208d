#include "cli/StoreCommands.h"

#include "adapter/AdapterLink.h"
#include "adapter/LinkLibrary.h"
#include "cli/AdapterArguments.h"
#include "cli/AdapterContext.h"
#include "cli/AdapterOptions.h"
#include "cli/CliArguments.h"
#include "cli/CliContext.h"
#include "cli/CliImage.h"
#include "cli/CliSession.h"
#include "cli/ConsoleAdapterUi.h"
#include "cli/ConsoleProgress.h"
#include "cli/HaldenCli.h"
#include "cli/JsonWriter.h"
#include "cli/LinkReport.h"
#include "cli/OfflineOptions.h"
#include "cli/PlanBlock.h"
#include "cli/ProgramCommands.h"
#include "common/ByteOrder.h"
#include "common/Unicode.h"
#include "programmer/buffer/CodeChecksum.h"
#include "programmer/programming/OfflineProjectHeader.h"
#include "programmer/programming/OfflineSettingsEditor.h"
#include "programmer/programming/UpdateProgrammer.h"
#include "programmer/text/TextMessage.h"

#include <optional>

namespace halden {

namespace {

// Applies the options to the settings by the dialog's rules, telling each change.
class CliOfflineEditor : public OfflineSettingsEditor {
public:
    CliOfflineEditor(const OfflineOptions& options, std::ostream& err)
        : options_(options), err_(err) {}

    bool editOfflineSettings(OfflineSettings& settings, std::uint32_t flashSize) override {
        if (options_.maxCounter && settings.setMaxCounter(*options_.maxCounter)) {
            err_ << "halden: warning: max counter " << *options_.maxCounter << " is above "
                 << OfflineSettings::kMaxCounterLimit << "; " << OfflineSettings::kMaxCounterLimit
                 << " is stored\n";
        }
        settings.setSerialEnabled(options_.serial);
        settings.setAutoIncrement(options_.autoIncrement);
        if (options_.serialString) {
            settings.setSerialString(*options_.serialString); // its length is checked
        }
        if (options_.serialNumber) {
            settings.setSerialNumber(*options_.serialNumber);
        }
        if (options_.serialAddress) {
            address(settings, *options_.serialAddress, flashSize);
        }
        return true;
    }

private:
    void address(OfflineSettings& settings, const std::string& digits, std::uint32_t flashSize) {
        const auto edit = settings.setStartAddress(digits, flashSize);
        if (edit.change == OfflineSettings::AddressChange::Clamped) {
            err_ << "halden: warning: start address 0x" << digits << " is above "
                 << OfflineOptions::hex(OfflineSettings::startAddressLimit(flashSize))
                 << " (flash size - 16); " << OfflineOptions::hex(settings.startAddress)
                 << " is stored\n";
        } else if (edit.change == OfflineSettings::AddressChange::Rounded) {
            err_ << "halden: warning: start address 0x" << digits
                 << " is not a multiple of 4; rounded down to "
                 << OfflineOptions::hex(settings.startAddress) << '\n';
        }
        const std::uint32_t typed = settings.startAddress;
        if (settings.roundStartAddressForOk()) {
            err_ << "halden: warning: start address " << OfflineOptions::hex(typed)
                 << " is not a multiple of 4; rounded down to "
                 << OfflineOptions::hex(settings.startAddress) << '\n';
        }
    }

    const OfflineOptions& options_;
    std::ostream& err_;
};

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

std::string hexBytes(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// The serial string's bytes as text: up to the zero byte that ends a shorter string,
// each byte as the Latin-1 character it is in the ANSI code page's lower half.
std::string serialText(const std::array<std::uint8_t, OfflineSettings::kSerialStringSize>& bytes) {
    std::u16string text;
    for (const std::uint8_t byte : bytes) {
        if (byte == 0) {
            break;
        }
        text += static_cast<char16_t>(byte);
    }
    return Unicode::toUtf8(text);
}

// The off-line settings as the trace log's serial object.
std::vector<TraceRecord::Field> serialFields(const OfflineSettings& settings) {
    const auto quoted = [](const std::string& text) {
        JsonWriter json;
        json.value(text);
        return json.text();
    };
    return {{"enabled", settings.serialEnabled() ? "true" : "false"},
            {"autoIncrement", settings.autoIncrement() ? "true" : "false"},
            {"startAddress", quoted(OfflineOptions::hex(settings.startAddress))},
            {"serialNumber", quoted(OfflineOptions::hex(settings.serialNumber))},
            {"serialString", quoted(serialText(settings.serialString))},
            {"maxCounter", std::to_string(settings.maxCounter)}};
}

std::string headerJson(const std::vector<std::uint8_t>& bytes,
                       const std::vector<std::uint8_t>& code) {
    JsonWriter json;
    json.beginObject().key("header").beginObject();
    const auto header = OfflineProjectHeader::parse(bytes);
    if (!header) { // never for a header the adapter took; its bytes then say it all
        json.key("bytes").value(hexBytes(bytes)).endObject().endObject();
        return json.text();
    }
    json.key("checksum").value(std::int64_t{ByteOrder::readLe16(bytes, 0)});
    json.key("length").value(static_cast<std::int64_t>(bytes.size()));
    json.key("version").value(std::int64_t{bytes[4]});
    json.key("partIndex").value(std::int64_t{header->partIndex});
    json.key("chipId").value(OfflineOptions::hex(header->chipId));
    json.key("codeLength").value(std::int64_t{header->codeLength});
    json.key("codeChecksum").value(std::int64_t{header->codeChecksum});
    const OfflineSettings& settings = header->settings;
    json.key("serialFlags").value(std::int64_t{settings.serialFlags});
    json.key("serialEnabled").value(settings.serialEnabled());
    json.key("autoIncrement").value(settings.autoIncrement());
    json.key("startAddress").value(OfflineOptions::hex(settings.startAddress));
    json.key("endAddress").value(OfflineOptions::hex(settings.endAddress()));
    json.key("serialString").value(serialText(settings.serialString));
    json.key("serialStringBytes").value(hexBytes(settings.serialString));
    json.key("serialNumber").value(OfflineOptions::hex(settings.serialNumber));
    json.key("maxCounter").value(std::int64_t{settings.maxCounter});
    json.key("parameterBytes").beginArray();
    for (const std::uint8_t byte : header->parameterBytes) {
        json.value(std::int64_t{byte});
    }
    json.endArray();
    json.key("optionCount").value(static_cast<std::int64_t>(header->optionBytes.size()));
    json.key("optionBytes").value(hexBytes(header->optionBytes));
    json.key("bytes").value(hexBytes(bytes));
    json.endObject();
    json.key("code").beginObject();
    json.key("size").value(static_cast<std::int64_t>(code.size()));
    json.key("checksum").value(std::int64_t{CodeChecksum::compute(code)});
    json.key("crc32").value(OfflineOptions::hex(crc32(code)));
    json.endObject().endObject();
    return json.text();
}

} // namespace

int StoreCommands::store(const std::vector<std::string>& given) {
    CliSession& session = context_.session();
    std::string error;
    const auto args = AdapterArguments::parseImage(given, OfflineOptions::storeSpec(), error);
    OfflineOptions options;
    if (args) {
        error = OfflineOptions::read(args->parsed, options);
    }
    if (error.empty() && options.serialPlan) {
        error = args->adapter.ledgerPath.empty() ? "--serial-plan needs --ledger DB"
                : options.storedMaxCounter() == 0
                    ? "--serial-plan needs --max-counter above 0: the adapter's numbers are a "
                      "block of the plan"
                    : "";
    }
    if (!error.empty()) {
        return context_.usageError("store", error);
    }
    const CliImage::Arguments& image = args->image;
    json_ = image.json;
    AdapterContext context(context_, args->adapter, "store");
    CliImage code(session, context_.err);
    if (const int built = code.build(image.part.empty() ? "RQD-1" : image.part, image);
        built != HaldenCli::kSuccess) {
        return built;
    }
    if (!context.start()) {
        return HaldenCli::kFailed;
    }
    const std::vector<std::uint8_t>& bytes = code.bytes();
    context.trace().image = TraceRecord::imageOf(CliImage::fileNames(image), bytes);
    std::optional<PlanBlock> block;
    if (options.serialPlan) {
        block = PlanBlock::take(context, *options.serialPlan, options.storedMaxCounter(),
                                options.serialBlock, error);
        if (!block) {
            return context.finish(false, error);
        }
        options.serialString = Unicode::toUtf16(block->plan().serialString);
        options.serialNumber = OfflineSettings::hex8(block->block().first);
    }
    const int stored = run(context, code, options);
    if (block) {
        if (const std::string problem = block->settle(context, stored == HaldenCli::kSuccess);
            !problem.empty()) {
            context_.err << "halden store: " << problem << '\n';
            return HaldenCli::kFailed;
        }
    }
    return stored;
}

int StoreCommands::run(AdapterContext& context, const CliImage& code,
                       const OfflineOptions& options) {
    CliSession& session = context_.session();
    CliOfflineEditor editor(options, context_.err);
    const std::vector<std::uint8_t>& bytes = code.bytes();
    UpdateProgrammer update(
        context.link(), session.part(), [&bytes] { return bytes; }, editor, context.ui(),
        context.messages(), context.progress(), session.core().busy());
    const auto result = update.run();
    context.progress().progress(-1);
    context.tracePart(session.part().record());
    context.trace().serial = serialFields(update.settings());
    if (result == UpdateProgrammer::Result::NotCapable) {
        return context.finish(false, "the adapter has no off-line capability, so it cannot hold "
                                     "a project; nothing was stored");
    }
    if (result != UpdateProgrammer::Result::Ok) {
        const int failed = context.finish(false);
        context.link().close();
        return failed;
    }
    const int finished = context.finish(true);
    if (finished == HaldenCli::kSuccess && json_) {
        context_.out << headerJson(update.header(), update.code()) << '\n';
    }
    return finished;
}

} // namespace halden
