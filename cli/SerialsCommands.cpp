#include "cli/SerialsCommands.h"

#include "cli/CliArguments.h"
#include "cli/CliContext.h"
#include "cli/HaldenCli.h"
#include "cli/JsonWriter.h"
#include "cli/OfflineOptions.h"
#include "cli/PlanBlock.h"
#include "common/Unicode.h"
#include "ledger/LedgerError.h"
#include "ledger/LedgerReport.h"
#include "ledger/SerialLedger.h"
#include "programmer/programming/OfflineSettings.h"

#include <algorithm>

namespace halden {

namespace {

std::string rangeText(const SerialLedger::Plan& plan) {
    return OfflineOptions::hex(plan.first) + ".." + OfflineOptions::hex(plan.last);
}

void planJson(JsonWriter& json, const SerialLedger::Plan& plan) {
    json.beginObject()
        .key("name")
        .value(plan.name)
        .key("string")
        .value(plan.serialString)
        .key("first")
        .value(std::int64_t{plan.first})
        .key("last")
        .value(std::int64_t{plan.last})
        .key("next")
        .value(static_cast<std::int64_t>(plan.next))
        .key("left")
        .value(static_cast<std::int64_t>(plan.left()))
        .endObject();
}

void blockJson(JsonWriter& json, const SerialLedger::Block& block) {
    json.beginObject()
        .key("plan")
        .value(block.plan)
        .key("first")
        .value(std::int64_t{block.first})
        .key("count")
        .value(std::int64_t{block.count})
        .key("state")
        .value(SerialLedger::stateName(block.state))
        .key("adapter")
        .value(block.adapterPath)
        .key("adapterSerial")
        .value(block.adapterSerial)
        .key("host")
        .value(block.host)
        .key("time")
        .value(block.time)
        .endObject();
}

// What is wrong with serials plan's arguments; empty when nothing.
std::string planArgumentsError(const CliArguments& parsed) {
    if (parsed.positional().empty()) {
        return "a plan NAME is required";
    }
    if (parsed.positional().size() > 1) {
        return "unexpected argument " + parsed.positional()[1];
    }
    for (const auto& [option, value] :
         {std::pair{"--first", "HEX"}, std::pair{"--last", "HEX"}, std::pair{"--ledger", "DB"}}) {
        if (!parsed.option(option)) {
            return std::string(option) + " " + value + " is required";
        }
    }
    for (const char* option : {"--first", "--last"}) {
        if (!OfflineOptions::hexValue(*parsed.option(option))) {
            return std::string(option) + " takes up to 8 hex digits, not " + *parsed.option(option);
        }
    }
    if (const auto text = parsed.option("--string");
        text && Unicode::toUtf16(*text).size() > OfflineSettings::kSerialStringSize) {
        return "--string takes up to " + std::to_string(OfflineSettings::kSerialStringSize) +
               " bytes, not " + std::to_string(Unicode::toUtf16(*text).size());
    }
    const auto first = *OfflineOptions::hexValue(*parsed.option("--first"));
    const auto last = *OfflineOptions::hexValue(*parsed.option("--last"));
    if (first > last) {
        return "--first " + OfflineOptions::hex(first) + " is above --last " +
               OfflineOptions::hex(last);
    }
    return {};
}

} // namespace

int SerialsCommands::plan(const std::vector<std::string>& given) {
    std::string error;
    const auto parsed = CliArguments::parse(
        given, {{"--json"}, {"--first", "--last", "--string", "--ledger"}}, error);
    if (parsed) {
        error = planArgumentsError(*parsed);
    }
    if (!error.empty()) {
        return context_.usageError("serials plan", error);
    }
    SerialLedger::Plan plan;
    plan.name = parsed->positional().front();
    plan.serialString =
        parsed->option("--string").value_or(std::string(OfflineSettings::kSerialStringSize, ' '));
    plan.first = *OfflineOptions::hexValue(*parsed->option("--first"));
    plan.last = *OfflineOptions::hexValue(*parsed->option("--last"));
    plan.next = plan.first;
    try {
        const auto ledger = SerialLedger::open(*parsed->option("--ledger"));
        if (const auto other = ledger->createPlan(plan)) {
            context_.err << "halden: serials plan: ";
            if (other->name == plan.name) {
                context_.err << "a serial plan named " << plan.name << " exists already ("
                             << rangeText(*other) << ")\n";
            } else {
                context_.err << "the numbers " << rangeText(plan) << " meet serial plan "
                             << other->name << " (" << rangeText(*other)
                             << "), which has the same string \"" << other->serialString << "\"\n";
            }
            return HaldenCli::kFailed;
        }
    } catch (const LedgerError& failure) {
        context_.err << "halden: serials plan: " << failure.what() << '\n';
        return HaldenCli::kFailed;
    }
    if (parsed->flag("--json")) {
        JsonWriter json;
        planJson(json, plan);
        context_.out << json.text() << '\n';
    } else {
        context_.out << "serial plan " << plan.name << ": " << rangeText(plan) << ", "
                     << plan.left() << " numbers, string \"" << plan.serialString << "\"\n";
    }
    return HaldenCli::kSuccess;
}

int SerialsCommands::list(const std::vector<std::string>& given) {
    std::string error;
    const auto parsed = CliArguments::parse(given, {{"--json"}, {"--ledger", "--plan"}}, error);
    if (parsed && !parsed->positional().empty()) {
        error = "unexpected argument " + parsed->positional().front();
    } else if (parsed && !parsed->option("--ledger")) {
        error = "--ledger DB is required";
    }
    if (!error.empty()) {
        return context_.usageError("serials list", error);
    }
    const std::string only = parsed->option("--plan").value_or("");
    std::vector<SerialLedger::Plan> plans;
    std::vector<SerialLedger::Block> blocks;
    try {
        const auto ledger = SerialLedger::open(*parsed->option("--ledger"));
        plans = ledger->plans();
        blocks = ledger->blocks(only);
    } catch (const LedgerError& failure) {
        context_.err << "halden: serials list: " << failure.what() << '\n';
        return HaldenCli::kFailed;
    }
    if (!only.empty()) {
        std::erase_if(plans, [&only](const auto& plan) { return plan.name != only; });
        if (plans.empty()) {
            context_.err << "halden: serials list: no serial plan is named " << only << '\n';
            return HaldenCli::kFailed;
        }
    }
    if (parsed->flag("--json")) {
        JsonWriter json;
        json.beginObject().key("plans").beginArray();
        for (const auto& plan : plans) {
            planJson(json, plan);
        }
        json.endArray().key("blocks").beginArray();
        for (const auto& block : blocks) {
            blockJson(json, block);
        }
        json.endArray().endObject();
        context_.out << json.text() << '\n';
        return HaldenCli::kSuccess;
    }
    const auto use = LedgerReport::compute({}, plans, blocks).plans;
    for (const auto& plan : plans) {
        const auto found = std::find_if(use.begin(), use.end(),
                                        [&plan](const auto& one) { return one.name == plan.name; });
        const LedgerReport::PlanUse planUse = found == use.end() ? LedgerReport::PlanUse{} : *found;
        context_.out << "plan " << plan.name << " \"" << plan.serialString << "\" "
                     << rangeText(plan) << ": used " << planUse.used << ", void " << planUse.voided
                     << ", reserved " << planUse.reserved << ", left " << plan.left() << '\n';
    }
    for (const auto& block : blocks) {
        context_.out << "  " << block.plan << ' ' << PlanBlock::range(block) << ' '
                     << SerialLedger::stateName(block.state) << ' '
                     << (block.adapterPath.empty() ? "-" : block.adapterPath) << ' '
                     << (block.adapterSerial.empty() ? "-" : block.adapterSerial) << ' '
                     << (block.host.empty() ? "-" : block.host) << ' ' << block.time << '\n';
    }
    return HaldenCli::kSuccess;
}

} // namespace halden
