// SPDX-License-Identifier: MIT
// The "ethernet" subcommand: the controller's network settings, read and written through
// its Ethernet interface.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <optional>

#include "base/hex_text.h"
#include "base/ipv4_text.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/field_output.h"
#include "cli/module_report.h"
#include "device/device_family.h"
#include "device/sbc_device.h"
#include "link/ip_address.h"

namespace ryvorn::cli {

namespace {

// Reads and writes the controller's Ethernet settings. The parsed options go to RunEthernet, which
// validates them without the link, then reads the current IP settings when any IP field is to be
// written and merges the options into that record. It then writes each changed group and finally
// reads every group back and prints it. Validation runs in stages: CheckGivenValues checks each
// address on its own, the full record is checked for a gateway inside the subnet before the link
// opens when all three addresses are given, and again after merging with the controller's values.
// Value errors fail with status 2 before anything is sent.
struct EthernetOptions {
    bool Json = false;
    std::string Ip, Mask, Gateway, Mac, Name;
    std::vector<uint16_t> Ports, Data;
    bool NameGiven = false;
    bool Force = false;

    // Ports and data count as IP settings because they are sent in the same WriteIpSettings call.
    bool IpSettings() const {
        return !Ip.empty() || !Mask.empty() || !Gateway.empty() || !Ports.empty() || !Data.empty();
    }
};

// Six hexadecimal pairs separated by ':' or '-'.
std::optional<std::array<uint8_t, 6>> ParseMac(const std::string& text) {
    std::array<uint8_t, 6> mac{};
    unsigned v[6];
    char s[5];
    int used = 0;
    // %n records how many characters were consumed, which is not counted in the 11 conversions
    // (six pairs, five separators). With the 17-character rule this rejects trailing text and
    // one-digit pairs, e.g. "0:1A:2B:3C:4D:5E" is 16 long and fails.
    if (std::sscanf(text.c_str(), "%2x%c%2x%c%2x%c%2x%c%2x%c%2x%n", &v[0], &s[0], &v[1], &s[1], &v[2], &s[2],
                    &v[3], &s[3], &v[4], &s[4], &v[5], &used) != 11 ||
        static_cast<size_t>(used) != text.size() || text.size() != 17) {
        return std::nullopt;
    }
    // Separators are checked one by one, so mixed forms such as 00:1A-2B:3C-4D:5E are accepted.
    for (char c : s) {
        if (c != ':' && c != '-') return std::nullopt;
    }
    for (size_t i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(v[i]);
    return mac;
}

std::string MacText(const std::array<uint8_t, 6>& mac) {
    std::string text;
    // The pairs are always joined with ':', whichever separator was typed.
    for (size_t i = 0; i < mac.size(); ++i) text += (i ? ":" : "") + HexDigits(mac[i], 2);
    return text;
}

// The text form is space-separated and the JSON form is a bracketed list, e.g. 6768 0 0 0 and
// [6768, 0, 0, 0].
OutputField NumberList(const char* label, const char* key, const std::array<uint16_t, 4>& values) {
    OutputField f{label, key, "", "["};
    for (size_t i = 0; i < values.size(); ++i) {
        f.Text += (i ? " " : "") + std::to_string(values[i]);
        f.Json += (i ? ", " : "") + std::to_string(values[i]);
    }
    f.Json += "]";
    return f;
}

// A subnet mask is a run of ones from the top bit: 255.255.254.0, never 255.0.255.0. The
// empty mask leaves no network at all.
bool IsContiguousMask(uint32_t mask) { return mask != 0 && (~mask & (~mask + 1)) == 0; }

// The values that cannot work whatever the controller holds; false (and the command failed,
// nothing sent) for one.
bool CheckGivenValues(CliContext& ctx, const EthernetOptions& o) {
    const auto refuse = [&](const std::string& why) {
        // Every refusal here fails with exit status 2.
        ctx.Fail("ethernet: " + why, 2);
        return false;
    };
    // Every address given is read before the link opens, so that a typing error never
    // costs the controller a request.
    for (const auto& [text, option] :
         {std::pair{&o.Ip, "--ip"}, {&o.Mask, "--mask"}, {&o.Gateway, "--gateway"}}) {
        if (!text->empty() && !ParseIpv4(*text))
            return refuse(std::string("not an IPv4 address for ") + option + ": " + *text);
    }
    if (!o.Ip.empty()) {
        // Parse errors were already reported above, so only the two reserved values remain to
        // refuse.
        const auto ip = ParseIpv4(o.Ip);
        if (ip && (*ip == 0 || *ip == 0xFFFFFFFF))
            return refuse("--ip " + o.Ip + " is no address for a controller");
    }
    if (!o.Mask.empty()) {
        const auto mask = ParseIpv4(o.Mask);
        if (mask && !IsContiguousMask(*mask)) {
            return refuse("--mask " + o.Mask +
                          " is not a subnet mask (ones from the top bit, e.g. 255.255.255.0)");
        }
    }
    if (!o.Gateway.empty()) {
        const auto gateway = ParseIpv4(o.Gateway);
        if (gateway && *gateway == 0xFFFFFFFF)
            return refuse("--gateway " + o.Gateway + " is no address for a gateway");
    }
    return true;
}

// A gateway the controller cannot reach directly is a mistake unless the user insists.
// 0.0.0.0 stands for "no gateway".
bool CheckGatewayInSubnet(CliContext& ctx, const EthernetOptions& o, const TEthernetData& data) {
    // The check is skipped with --force, when no address is being written, or when there is no
    // gateway (0).
    if (o.Force || (o.Ip.empty() && o.Mask.empty() && o.Gateway.empty()) || data.Gateway == 0) return true;
    if ((data.Gateway & data.SubnetMask) == (data.IpAddress & data.SubnetMask)) return true;
    ctx.Fail("ethernet: the gateway " + AddressToString(data.Gateway) + " is outside the subnet " +
                 AddressToString(data.IpAddress & data.SubnetMask) + " mask " +
                 AddressToString(data.SubnetMask) + " (--force writes it anyway)",
             2);
    return false;
}

// Applies the options to the record; false (and the command failed) for a bad value.
bool ApplyOptions(CliContext& ctx, const EthernetOptions& o, TEthernetData& data) {
    const auto address = [&](const std::string& text, uint32_t& field, const char* what) {
        // An option left empty keeps the field as the record already holds it.
        if (text.empty()) return true;
        const auto value = ParseIpv4(text);
        if (!value) {
            ctx.Fail(std::string("ethernet: not an IPv4 address for ") + what + ": " + text, 2);
            return false;
        }
        field = *value;
        return true;
    };
    if (!address(o.Ip, data.IpAddress, "--ip") || !address(o.Mask, data.SubnetMask, "--mask") ||
        !address(o.Gateway, data.Gateway, "--gateway")) {
        return false;
    }
    // The given values replace the array entries in order from the first.
    if (!o.Ports.empty()) std::copy(o.Ports.begin(), o.Ports.end(), data.PortParameters.begin());
    if (!o.Data.empty()) std::copy(o.Data.begin(), o.Data.end(), data.DataParameters.begin());
    if (!o.Mac.empty()) {
        const auto mac = ParseMac(o.Mac);
        if (!mac) {
            ctx.Fail("ethernet: not a MAC address (six hexadecimal pairs, e.g. 00:1A:2B:3C:4D:5E): " + o.Mac,
                     2);
            return false;
        }
        data.MacAddress = *mac;
    }
    // NameGiven is used rather than emptiness, so --name "" writes an empty name.
    if (o.NameGiven) data.Name = o.Name;
    return true;
}

void RunEthernet(CliContext& ctx, const EthernetOptions& o) {
    if (o.Name.size() > TEthernetData::NameLength) {
        return ctx.Fail("ethernet: the name has more than 32 characters", 2);
    }
    // Value checks come before the link is requested, so a typing error costs no request to the
    // controller.
    if (!CheckGivenValues(ctx, o)) return;
    // With every IP field given, the whole record is checked before anything is sent.
    TEthernetData given{};
    // given starts zeroed. With all three addresses set, the subnet check sees only values from
    // the options, so it can refuse before the link opens.
    if (!o.Ip.empty() && !o.Mask.empty() && !o.Gateway.empty() &&
        (!ApplyOptions(ctx, o, given) || !CheckGatewayInSubnet(ctx, o, given))) {
        return;
    }
    TLink* link = ctx.Link();
    if (!link) return;
    TOxSbcDevice device(link->Address(), link->Prot());
    TOxEthernet& ethernet = device.Ethernet();
    // run calls one member operation of the Ethernet object and reports its failure under
    // "ethernet".
    const auto run = [&](bool (TOxEthernet::*operation)()) {
        return RunOperation(ctx, "ethernet", ethernet, operation);
    };
    if (!RequirePresent(ctx, "ethernet", ethernet, "Ethernet")) return;

    // Unchanged IP fields are written back as the controller has them.
    if (o.IpSettings() && !run(&TOxEthernet::ReadIpSettings)) return;
    // Without IP options nothing is read first; the copied IP fields are then never written,
    // because WriteIpSettings runs only with IP options.
    TEthernetData data = ethernet.CopyOut();
    // Checked again with the controller's own values filled in, which catches, for example, a new
    // gateway outside the existing subnet.
    if (!ApplyOptions(ctx, o, data) || !CheckGatewayInSubnet(ctx, o, data)) return;
    ethernet.CopyIn(data);
    if (o.IpSettings() && !run(&TOxEthernet::WriteIpSettings)) return;
    if (!o.Mac.empty() && !run(&TOxEthernet::WriteMacAddress)) return;
    // The writes go in a fixed order, and the first failure stops the later ones.
    if (o.NameGiven && !run(&TOxEthernet::WriteName)) return;

    // Every group is read back, also after writes, so the printout shows what the controller holds
    // afterwards.
    for (auto read : {&TOxEthernet::Information, &TOxEthernet::ReadIpSettings, &TOxEthernet::ReadMacAddress,
                      &TOxEthernet::ReadName}) {
        if (!run(read)) return;
    }
    data = ethernet.CopyOut();
    PrintFields({{"Application id", "application_id", HexDigits(data.ApplicationId, 4)},
                 {"Application version", "application_version", VersionText(data.ApplicationVersion)},
                 {"IP address", "ip_address", AddressToString(data.IpAddress)},
                 {"Subnet mask", "subnet_mask", AddressToString(data.SubnetMask)},
                 {"Gateway", "gateway", AddressToString(data.Gateway)},
                 NumberList("Port parameters", "port_parameters", data.PortParameters),
                 NumberList("Data parameters", "data_parameters", data.DataParameters),
                 {"MAC address", "mac_address", MacText(data.MacAddress)},
                 {"Name", "name", data.Name}},
                o.Json);
}

}  // namespace

void AddEthernetCommand(CLI::App& app, CliContext& ctx) {
    // The options object is shared with the callback so the parsed values still exist when it
    // runs.
    auto o = std::make_shared<EthernetOptions>();
    auto* ethernet = app.add_subcommand("ethernet", "Read or write the controller's Ethernet settings");
    ethernet->footer(
        "Without options, reads the settings and prints one field per line:\n"
        "  Application id, Application version, IP address, Subnet mask, Gateway,\n"
        "  Port parameters, Data parameters (four numbers each), MAC address, Name.\n"
        "With options, writes what they give first (the other IP fields as the controller has\n"
        "them), then reads everything back and prints it. Refused before anything is written: a\n"
        "mask that is not a run of ones, 0.0.0.0 or 255.255.255.255 as --ip, 255.255.255.255 as\n"
        "--gateway, and a gateway outside the subnet unless --force (0.0.0.0: no gateway).\n"
        "Example: ryvorn-cli --serial /dev/ttyUSB0 ethernet --ip 192.168.1.20 --mask 255.255.255.0");
    ethernet->add_flag("--json", o->Json, "Print the fields as one JSON object");
    ethernet->add_option("--ip", o->Ip, "Write this IPv4 address");
    ethernet->add_option("--mask", o->Mask, "Write this subnet mask");
    ethernet->add_option("--gateway", o->Gateway, "Write this gateway address");
    // The ',' delimiter splits --ports 6768,0,0,0 into the four expected values.
    ethernet->add_option("--ports", o->Ports, "Write the four port parameters, e.g. 6768,0,0,0")
        ->delimiter(',')
        ->expected(4);
    ethernet->add_option("--data", o->Data, "Write the four data parameters, e.g. 0,0,0,0")
        ->delimiter(',')
        ->expected(4);
    ethernet->add_flag("--force", o->Force, "Write a gateway outside the controller's subnet all the same");
    ethernet->add_option("--mac", o->Mac, "Write this MAC address, e.g. 00:1A:2B:3C:4D:5E");
    auto* name = ethernet->add_option("--name", o->Name, "Write this name (up to 32 characters)");
    ethernet->callback([&ctx, o, name] {
        // count() is read after parsing, which separates --name "" from no --name at all.
        o->NameGiven = name->count() > 0;
        RunEthernet(ctx, *o);
    });
}

}  // namespace ryvorn::cli
