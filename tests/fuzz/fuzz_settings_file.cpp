// SPDX-License-Identifier: MIT
// A settings file of arbitrary bytes: the INI reader, its writer on what it read, and the
// application settings taken from it, which must stay within what each setting can hold.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/main_config.h"
#include "base/ini_file.h"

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
    config.ReadFrom(ini, "fuzz.ini");
    const auto& protocol = config.Protocol();
    Check(protocol.CommunicationLayer() >= 0 && protocol.CommunicationLayer() <= 2);
    Check(protocol.SerialSettings().Baudrate() > 0);
    for (int port : {protocol.SerialSettings().ComPort(), protocol.UdpSettings().RemotePort(),
                     protocol.UdpSettings().LocalPort(), protocol.UsbSettings().UsbPort()}) {
        Check(port >= 0 && port <= 65535);
    }
    in_addr address{};
    Check(::inet_pton(AF_INET, config.Devices().IpAddress().c_str(), &address) == 1);
    TIniFile written;
    config.WriteTo(written);
    Check(!written.SaveToText().empty());
    return 0;
}
