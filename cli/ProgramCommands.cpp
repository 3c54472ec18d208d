#include "cli/ProgramCommands.h"
#include "cli/BoundLink.h"

#include "adapter/AdapterLink.h"
#include "adapter/LinkLibraryFile.h"
#include "adapter/LinkLibraryLoader.h"
#include "cli/AdapterArguments.h"
#include "cli/AdapterContext.h"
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
#include "common/SystemError.h"
#include "common/Unicode.h"
#include "programmer/programming/AdapterDetection.h"
#include "programmer/programming/OfflineSettings.h"
#include "programmer/programming/UpdateTarget.h"
#include "programmer/text/TextMessage.h"

#include <filesystem>

namespace halden {

namespace {

constexpr const char* kSerialAddress = "--serial-address";

// What is wrong with the serial options beside the rest; empty when nothing.
std::string serialOptionsError(const AdapterArguments& args) {
    const auto plan = args.parsed.option(OfflineOptions::kSerialPlan);
    const auto address = args.parsed.option(kSerialAddress);
    if (!plan) {
        return address ? std::string(kSerialAddress) + " goes with --serial-plan"
               : args.parsed.option(OfflineOptions::kSerialBlock)
                   ? std::string(OfflineOptions::kSerialBlock) + " goes with --serial-plan"
                   : "";
    }
    if (args.adapter.ledgerPath.empty()) {
        return "--serial-plan needs --ledger DB";
    }
    if (!address) {
        return "--serial-plan needs --serial-address HEX";
    }
    const auto value = OfflineOptions::hexValue(*address);
    if (!value) {
        return std::string(kSerialAddress) + " takes up to 8 hex digits, not " + *address;
    }
    if (*value % 4 != 0) {
        return std::string(kSerialAddress) + " " + *address + " is not a multiple of 4";
    }
    if (const auto block = args.parsed.option(OfflineOptions::kSerialBlock);
        block && !OfflineOptions::blockId(*block)) {
        return std::string(OfflineOptions::kSerialBlock) + " takes a block's id";
    }
    return {};
}

// The serial number's 16 bytes as the adapter writes them from the off-line header: the
// 12-byte serial string, then the number, little-endian.
std::array<std::uint8_t, OfflineSettings::kSerialSpan> serialBytes(const std::string& text,
                                                                   std::uint32_t number) {
    OfflineSettings settings;
    settings.setSerialString(Unicode::toUtf16(text));
    std::array<std::uint8_t, OfflineSettings::kSerialSpan> bytes{};
    std::copy(settings.serialString.begin(), settings.serialString.end(), bytes.begin());
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[OfflineSettings::kSerialStringSize + i] =
            static_cast<std::uint8_t>(number >> (8 * i));
    }
    return bytes;
}

// Writes the bytes into the image at address, padding it with erased flash up to there;
// whether they replaced bytes the image held.
bool stamp(std::vector<std::uint8_t>& code, std::uint32_t address,
           std::span<const std::uint8_t> bytes) {
    const bool replaces = address < code.size();
    if (code.size() < address + bytes.size()) {
        code.resize(address + bytes.size(), 0xFF);
    }
    std::copy(bytes.begin(), bytes.end(), code.begin() + address);
    return replaces;
}

} // namespace

std::uint32_t ProgramCommands::serialAddress(const std::string& digits) {
    const std::uint32_t flashSize = context_.session().part().record().flashSize;
    const std::uint32_t limit = OfflineSettings::startAddressLimit(flashSize);
    std::uint32_t address = OfflineOptions::hexValue(digits).value_or(0);
    if (address > limit) {
        context_.err << "halden: warning: serial address " << OfflineOptions::hex(address)
                     << " is above " << OfflineOptions::hex(limit) << " (flash size - 16); "
                     << OfflineOptions::hex(limit) << " is used\n";
        address = limit;
    }
    return address;
}

int ProgramCommands::program(const std::vector<std::string>& given) {
    CliSession& session = context_.session();
    std::string error;
    CliArguments::Spec spec = CliImage::spec();
    spec.options.insert(spec.options.end(), {OfflineOptions::kSerialPlan, kSerialAddress,
                                             OfflineOptions::kSerialBlock});
    const auto args = AdapterArguments::parseImage(given, spec, error);
    if (args) {
        error = serialOptionsError(*args);
    }
    if (!error.empty()) {
        return context_.usageError("program", error);
    }
    AdapterContext context(context_, args->adapter, "program");
    // Without --part the project file names the part; any part serves until it is read.
    CliImage image(session, context_.err);
    if (const int built =
            image.build(args->image.part.empty() ? "RQD-1" : args->image.part, args->image);
        built != HaldenCli::kSuccess) {
        return built;
    }
    if (!context.start()) {
        return HaldenCli::kFailed;
    }
    std::vector<std::uint8_t> code = image.bytes();
    const auto plan = args->parsed.option(OfflineOptions::kSerialPlan);
    std::optional<PlanBlock> block;
    if (plan) {
        const auto gangBlock = args->parsed.option(OfflineOptions::kSerialBlock);
        block =
            PlanBlock::take(context, *plan, 1,
                            gangBlock ? OfflineOptions::blockId(*gangBlock) : std::nullopt, error);
        if (!block) {
            context.trace().image = TraceRecord::imageOf(CliImage::fileNames(args->image), code);
            return context.finish(false, error);
        }
        stampSerial(context, code, *block, serialAddress(*args->parsed.option(kSerialAddress)));
    }
    context.trace().image = TraceRecord::imageOf(CliImage::fileNames(args->image), code);
    UpdateTarget update(
        context.link(), session.part(), [&code] { return code; }, context.ui(), context.messages(),
        context.progress(), session.core().busy());
    const auto result = update.run();
    context.progress().progress(-1);
    context.tracePart(session.part().record());
    const int programmed = context.finish(result == UpdateTarget::Result::Ok);
    if (!block) {
        return programmed;
    }
    if (const std::string problem = block->settle(context, programmed == HaldenCli::kSuccess);
        !problem.empty()) {
        context_.err << "halden program: " << problem << '\n';
        return HaldenCli::kFailed;
    }
    if (programmed == HaldenCli::kSuccess) {
        context_.out << "serial " << PlanBlock::range(block->block()) << '\n';
    }
    return programmed;
}

void ProgramCommands::stampSerial(AdapterContext& context, std::vector<std::uint8_t>& code,
                                  const PlanBlock& block, std::uint32_t address) {
    const auto bytes = serialBytes(block.plan().serialString, block.block().first);
    if (stamp(code, address, bytes)) {
        context_.err << kStampNotice << OfflineOptions::hex(address)
                     << " replace bytes of the loaded image\n";
    }
    const auto quoted = [](const std::string& text) { return TraceRecord::text(text); };
    context.trace().serial = std::vector<TraceRecord::Field>{
        {"plan", quoted(block.plan().name)},
        {"serialNumber", quoted(OfflineOptions::hex(block.block().first))},
        {"serialString", quoted(block.plan().serialString)},
        {"serialAddress", quoted(OfflineOptions::hex(address))}};
}

int ProgramCommands::adapter(const std::vector<std::string>& given) {
    std::string error;
    const auto args = AdapterArguments::parse(given, {{"--json"}, {}}, error);
    if (args) {
        error = args->unexpectedOrMissing();
    }
    if (!error.empty()) {
        return context_.usageError("adapter", error);
    }
    const bool json = args->parsed.flag("--json");
    args->adapter.chooseAdapter();
    const auto bound = BoundLink::load(context_.err);
    if (!bound) {
        return HaldenCli::kFailed;
    }
    AdapterLink& link = bound->link();
    LinkReport report(context_.session().messages(), context_.err, context_.verbose);
    report.attach(link);
    // The start-up probe's order: an adapter that needs new firmware first.
    std::string mode = "none";
    bool checked = false;
    int mismatch = 0;
    if (link.openRecovery() == 0) {
        mode = "needs-firmware";
    } else {
        // No adapter needing firmware is the usual case, not a failure worth telling.
        link.clearFailure();
        if (link.openProgrammer() == 0) {
            mode = "programmer";
            checked = link.checkFirmware(mismatch) == 0;
        }
    }
    const bool offline = checked && link.offlineCapable();
    link.close();
    const char* firmware = !checked ? "unknown" : mismatch != 0 ? "mismatch" : "match";
    if (json) {
        JsonWriter writer;
        writer.beginObject()
            .key("mode")
            .value(mode)
            .key("firmware")
            .value(firmware)
            .key("offlineCapable")
            .value(offline)
            .endObject();
        context_.out << writer.text() << '\n';
    } else {
        context_.out << "adapter: " << mode << "\nfirmware: " << firmware
                     << "\noff-line capable: " << (offline ? "yes" : "no") << '\n';
    }
    if (mode == "none") {
        report.failed(link);
        return HaldenCli::kFailed;
    }
    return HaldenCli::kSuccess;
}

} // namespace halden
