// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "device/modules/ethernet_data.h"
#include "device/modules/presence_module.h"

namespace ryvorn {

// Interface 97: the controller's Ethernet settings. Served only while the device
// identifies the controller; the settings dialog and the command line use the
// operations directly.
class TOxEthernet : public TOxPresenceModule {
  public:
    // The controller takes this long to apply new IP settings or a new name; nothing is
    // sent to it meanwhile.
    static constexpr std::chrono::milliseconds SettlePause{250};

    TOxEthernet(int32_t address, TOXProt* protocol);

    void AssignData(TSbcDeviceData& record) override;
    // The presence check first (one request per cycle while it lasts); once it ended
    // without the function every flag is cleared, and with it the flagged operations run
    // in the order below. Without an OnUpdate handler a flag is cleared once its
    // operation got a reply.
    void Process() override;

    // 97 1 → exactly 6 bytes: application id, version.
    bool Information();
    // 97 2 → exactly 30 bytes: address, mask, gateway, four port and four data parameters.
    bool ReadIpSettings();
    // 97 2 and the same fields → "U", then the settle pause.
    bool WriteIpSettings();
    // 97 3 → exactly 8 bytes: the six address bytes.
    bool ReadMacAddress();
    // 97 3 and six address bytes → "U".
    bool WriteMacAddress();
    // 97 4 → exactly 34 bytes: 32 name characters, zero-padded.
    bool ReadName();
    // 97 4 and 32 name characters → "U", then the settle pause.
    bool WriteName();

    // The whole record, for the settings dialog: copy out to show it, copy in what to write.
    TEthernetData CopyOut() const;
    void CopyIn(const TEthernetData& data);

    TRequestFlag InformationRequest{false};
    TRequestFlag ReadNameRequest{false};
    TRequestFlag WriteNameRequest{false};
    TRequestFlag ReadMacRequest{false};
    TRequestFlag WriteMacRequest{false};
    TRequestFlag ReadIpRequest{false};
    TRequestFlag WriteIpRequest{false};

  private:
    void ClearRequests();
    void Settle();

    mutable std::mutex DataMutex_;  // the worker parses while the dialog copies
    TEthernetData* Data_ = nullptr;
};

}  // namespace ryvorn
