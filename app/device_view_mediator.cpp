// SPDX-License-Identifier: MIT
#include "app/device_view_mediator.h"

#include <algorithm>
#include <exception>

#include "device/sbc_data_view.h"

namespace ryvorn {

namespace {

// Each warning goes on its own line after the message, and with no warnings the message comes back
// unchanged: "Saving data finished" with warnings {"a","b"} becomes "Saving data finished, there
// were warnings:\na\nb".
std::string WithWarnings(std::string message, const std::vector<std::string>& warnings) {
    if (warnings.empty()) return message;
    message += ", there were warnings:";
    for (const std::string& warning : warnings) message += "\n" + warning;
    return message;
}

}  // namespace

void TDeviceViewMediator::AddView(TSbcDataView* view) {
    // A null view or one already listed is ignored outright, so a duplicate keeps its first place
    // and is not handed the settings a second time.
    if (!view || std::find(Views_.begin(), Views_.end(), view) != Views_.end()) return;
    Views_.push_back(view);
    // Views registered after the device and directory were set would otherwise load
    // their names from no directory and never save them. Directory first, so that the
    // device's arrival loads the names from it once.
    view->SetReportHook(Report_);
    view->SetDataDirectory(DataDirectory_);
    view->SetDevice(Device());
}

// Removes every occurrence; a view that was never listed leaves the list as it is.
void TDeviceViewMediator::RemoveView(TSbcDataView* view) { std::erase(Views_, view); }

void TDeviceViewMediator::SetDevice(TOxSbcDevice* device) {
    // Stored in the base first, so that a view added later gets this same device through Device()
    // in AddView.
    TDeviceManager::SetDevice(device);
    for (TSbcDataView* view : Views_) view->SetDevice(device);
}

void TDeviceViewMediator::SetOnline(bool online) {
    // The on-line state is not stored here, so AddView does not give it to views registered
    // afterwards.
    for (TSbcDataView* view : Views_) view->SetOnline(online);
}

void TDeviceViewMediator::SetDataDirectory(const std::string& directory) {
    DataDirectory_ = directory;
    for (TSbcDataView* view : Views_) view->SetDataDirectory(directory);
}

void TDeviceViewMediator::SetReportHook(TSbcDataView::TReportHook hook) {
    Report_ = std::move(hook);
    for (TSbcDataView* view : Views_) view->SetReportHook(Report_);
}

std::string TDeviceViewMediator::LoadAll() {
    std::vector<std::string> warnings;
    try {
        // All views fill one shared warnings list, in registration order; a throw stops the loop
        // and the warnings gathered so far are left out of the message.
        for (TSbcDataView* view : Views_) view->LoadData(warnings);
    } catch (const std::exception& e) {
        return std::string("loading data failed, error: ") + e.what();
    }
    return WithWarnings("Loading data finished", warnings);
}

std::string TDeviceViewMediator::SaveAll() {
    std::vector<std::string> warnings;
    try {
        // Same order and stopping rule as LoadAll: a throwing view leaves the views after it
        // unsaved.
        for (TSbcDataView* view : Views_) view->SaveData(warnings);
    } catch (const std::exception& e) {
        return std::string("Saving data failed, error: ") + e.what();
    }
    return WithWarnings("Saving data finished", warnings);
}

}  // namespace ryvorn
