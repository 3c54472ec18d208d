#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace halden {

class AdapterContext;
struct CliContext;
class PlanBlock;

// halden program and halden adapter: work through the adapter (a real one, or the
// emulator when TAVRO_EMULATOR is set). With a serial plan each chip gets the plan's next
// number, written into its image as the adapter writes an off-line serial number.
class ProgramCommands {
public:
    // How program tells that the serial number's 16 bytes replace bytes of the image.
    static constexpr const char* kStampNotice = "halden: the serial number's 16 bytes at ";

    explicit ProgramCommands(CliContext& context) : context_(context) {}

    int program(const std::vector<std::string>& arguments);
    int adapter(const std::vector<std::string>& arguments);

private:
    // The serial number's address by the Off-Line Mode dialog's rule for the part: above
    // flash size - 16 the highest one, with a warning.
    std::uint32_t serialAddress(const std::string& digits);
    // The block's number and the plan's string into the image at address, and into the
    // trace record.
    void stampSerial(AdapterContext& context, std::vector<std::uint8_t>& code,
                     const PlanBlock& block, std::uint32_t address);

    CliContext& context_;
};

} // namespace halden
