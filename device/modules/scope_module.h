// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>

#include "device/modules/scope_data.h"
#include "device/ox_module.h"

namespace ryvorn {

// Interface 50: the controller's sampling scope. The controller samples up to ten of its
// values into a buffer at an interval; the module writes the set-up, starts and stops the
// sampling, and streams the buffer out in records of Sample Size bytes.
//
// The records are the module's own (the device's data record stays as it is); a view
// copies them with Snapshot and sets what the writes send with the Store calls.
class TOxSbcScopeModule : public TOxSbcModule {
  public:
    // Function codes of the operations that have none of the common ones.
    enum : uint8_t { ofReadSettings = 24, ofWriteSettings = 25, ofReadChannels = 26, ofWriteChannels = 27 };

    TOxSbcScopeModule(int32_t address, TOXProt* protocol);

    void AssignData(TSbcDeviceData& record) override;
    // The availability alone when flagged; otherwise read settings, write settings, read
    // channels, write channels, write control, read buffer, read information. Every flag
    // but the buffer read's is cleared when its operation runs; the buffer read stays
    // raised until its owner stops the reading.
    void Process() override;
    void CancelRequests() override;

    // 50 0 → "U": Available. Any other reply is status 5. Code 1.
    bool Availability();
    // 50 1 → at least 18 bytes: the six settings. Code 24.
    bool ReadSettings();
    // 50 1 and the six settings → "U". Code 25.
    bool WriteSettings();
    // 50 2 → at least 22 bytes: the ten descriptors. Code 26.
    bool ReadChannels();
    // 50 2 and the ten descriptors → "U". Code 27.
    bool WriteChannels();
    // 50 3 and the control pair → "U". Code 11.
    bool WriteControl();
    // 50 4 position count → position, count, then exactly count records of Sample Size
    // bytes after the status word and the further word; another length is status 3 and
    // the read state stays where it was. Code 4.
    bool ReadBuffer();
    // 50 5 → exactly 18 bytes, or 22 with the samples per second (the short form keeps
    // the last known rate). Code 2.
    bool ReadInformation();

    TScopeData Snapshot() const;
    bool Available() const;
    void StoreSettings(const TScopeSettings& settings);
    void StoreChannels(const TScopeDescriptors& channels);
    void StoreControl(uint16_t word);
    // Position and count 0: the next read starts the buffer afresh.
    void ResetBufferState();
    // The records of the last buffer read, taken out (the next read fills them anew).
    TScopeBufferState TakeBuffer();

    TRequestFlag AvailabilityRequest{false};
    TRequestFlag ReadSettingsRequest{false};
    TRequestFlag WriteSettingsRequest{false};
    TRequestFlag ReadChannelsRequest{false};
    TRequestFlag WriteChannelsRequest{false};
    TRequestFlag WriteControlRequest{false};
    TRequestFlag ReadBufferRequest{false};
    TRequestFlag ReadInformationRequest{false};

  private:
    mutable std::mutex DataMutex_;
    TScopeData Data_;
};

class TOxSbcDevice;
// The device's Scope module.
TOxSbcScopeModule& ScopeModule(const TOxSbcDevice& device);

}  // namespace ryvorn
