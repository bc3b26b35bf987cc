// SPDX-License-Identifier: MIT
// A settings file of arbitrary bytes: the INI reader, its writer on what it read, and the
// application settings taken from it, which must stay within what each setting can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/main_config.h"
#include "base/ini_file.h"
#include "base/ipv4_text.h"

namespace {

using namespace ryvorn;

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TIniFile ini;
    ini.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    // Whatever is listed can be found again by its name.
    for (const std::string& section : ini.ReadSections()) {
        Check(ini.SectionExists(section));
        for (const std::string& key : ini.ReadSection(section)) Check(ini.ValueExists(section, key));
    }
    TIniFile again;
    again.LoadFromText(ini.SaveToText());

    TMainConfig config;
    bool addressReported = false;
    config.OnMessage = [&](const std::string& message) {
        addressReported = addressReported || message.find("IP Address: \"") != std::string::npos;
    };
    config.ReadFrom(ini, "fuzz.ini");
    const auto& protocol = config.Protocol();
    Check(protocol.CommunicationLayer() >= 0 && protocol.CommunicationLayer() <= 2);
    Check(protocol.SerialSettings().Baudrate() > 0);
    for (int port : {protocol.SerialSettings().ComPort(), protocol.UdpSettings().RemotePort(),
                     protocol.UdpSettings().LocalPort(), protocol.UsbSettings().UsbPort()}) {
        Check(port >= 0 && port <= 65535);
    }
    // An address that is none is kept for the user to mend, and said so, never replaced.
    Check(ParseIpv4(config.Devices().IpAddress()).has_value() != addressReported);
    TIniFile written;
    config.WriteTo(written);
    Check(!written.SaveToText().empty());
    return 0;
}
