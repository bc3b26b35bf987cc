// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>

#include "device/guarded_area.h"
#include "device/modules/config_data.h"
#include "device/ox_module.h"

namespace ryvorn {

// Interface 180: the controller's configuration tree, discovered node by node and
// property by property, its values read and written one at a time.
//
// The worker asks for the availability during the module discovery while the
// configuration thread runs the other operations directly; one lock serialises every
// operation, so their exchanges never interleave on the module's request buffer.
class TOxSbcConfigModule : public TOxSbcModule {
  public:
    static constexpr uint16_t DiscoverTimeout = 500;  // ms, node and property descriptions
    static inline const std::string WriteErrorText = "Unspecified write error";
    static inline const std::string CommunicationErrorText = "Unspecified communication error";

    TOxSbcConfigModule(int32_t address, TOXProt* protocol);

    // Names the module; its records are its own (TConfigData).
    void AssignData(TSbcDeviceData& record) override;
    // The availability alone when flagged (its flag is cleared once answered); otherwise
    // discover node, discover property, read value, discover property (second flag), on
    // the records of the data area.
    void Process() override;
    void CancelRequests() override;

    // 180 0 → exactly "U": Available := the reply was "U". True when a reply came.
    bool Availability();
    bool Available() const;

    // 180 1 path → the path echoed, child count, property count, name. A failure leaves
    // both counts 0 and the name "ERROR".
    TConfigOutcome DiscoverNode(TSbcConfigDiscover& record);
    // 180 2 path number → path and number echoed, class, Min, Max, attribute, format, name,
    // then the unit (class 1) or Max + 1 choice texts (class 2, the first 32 kept). The
    // output fields are cleared first.
    TConfigOutcome DiscoverProperty(TSbcConfigPropertyInfo& record);
    // 180 3 path → path echoed, status byte, then a zero-terminated text or exactly a
    // 32-bit value.
    TConfigOutcome ReadValue(TSbcConfigPropertyGet& record);
    // 180 4 (plain) or 180 5 (acknowledged) path 0 value → the request echoed, the accepted
    // byte (1 accepted, else refused; the acknowledged form also takes 0) and an optional
    // message. Message takes the controller's text, or the failure text when it gave none.
    TConfigOutcome WriteValue(TSbcConfigPropertySet& record, bool acknowledged);

    TConfigData Snapshot() const { return Area_.Copy(); }
    void SetDiscoverPath(const TConfigPath& path);
    void SetPropertyInfoRequest(const TConfigPath& path, uint8_t number);
    void SetReadRequest(const TConfigPath& path, bool isText);

    TRequestFlag AvailabilityRequest{false};
    TRequestFlag DiscoverNodeRequest{false};
    TRequestFlag DiscoverPropertyRequest{false};
    TRequestFlag DiscoverPropertySecondRequest{false};
    TRequestFlag ReadValueRequest{false};

  private:
    TConfigOutcome Outcome(bool answered) const;

    std::mutex OperationMutex_;
    // The module keeps its records itself: only the configuration exchange uses them.
    TConfigData Data_;
    TGuardedArea<TConfigData> Area_;
};

class TOxSbcDevice;
// The device's Config module.
TOxSbcConfigModule& ConfigModule(const TOxSbcDevice& device);

}  // namespace ryvorn
