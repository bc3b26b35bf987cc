// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "device/sbc_data_view.h"

namespace ryvorn {

class TOxSbcDevice;
class TSbcDataView;

// Holds the one device object the views share.
class TDeviceManager {
  public:
    explicit TDeviceManager(TOxSbcDevice* device = nullptr) : Device_(device) {}
    virtual ~TDeviceManager() = default;

    TOxSbcDevice* Device() const { return Device_; }
    virtual void SetDevice(TOxSbcDevice* device) { Device_ = device; }

  private:
    TOxSbcDevice* Device_;
};

// The views of the main window in the order they were registered: every view hears the
// same device, on-line state and project data directory, and loads and saves its files
// with the project. The views belong to the window; the mediator only lists them.
class TDeviceViewMediator : public TDeviceManager {
  public:
    using TDeviceManager::TDeviceManager;

    // A view registered twice is kept once, at its first place. A new view is given the
    // current data directory and device.
    void AddView(TSbcDataView* view);
    // A view that is going away takes itself off the list.
    void RemoveView(TSbcDataView* view);
    const std::vector<TSbcDataView*>& Views() const { return Views_; }

    // Gives every view the device (nullptr detaches them).
    void SetDevice(TOxSbcDevice* device) override;
    void SetOnline(bool online);
    void SetDataDirectory(const std::string& directory);
    const std::string& DataDirectory() const { return DataDirectory_; }
    // Given to every view, now and when added: the report of problems of automatic work.
    void SetReportHook(TSbcDataView::TReportHook hook);

    // Every view's files, in order. The message says how it went: "Loading data
    // finished", with ", there were warnings:" and one warning per line when a view had
    // any; "loading data failed, error: <what>" when a view threw (the views after it
    // are not loaded).
    std::string LoadAll();
    // "Saving data finished" (with the warnings as above) or "Saving data failed, error: <what>".
    std::string SaveAll();

  private:
    std::vector<TSbcDataView*> Views_;
    std::string DataDirectory_;
    TSbcDataView::TReportHook Report_;
};

}  // namespace ryvorn
